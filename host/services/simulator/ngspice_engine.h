// A real simulation engine behind `run`: the netlist is simulated by ngspice
// through its shared library (libngspice.so.0), loaded at the first run.  The
// vectors of the plot the run made become the run's data group; ngspice's
// output is the list file.  docs/simulator.md ("The ngspice engine") says
// what is mapped and what is not.
#pragma once

#include "simulator.h"

namespace vh {

class NgspiceEngine : public SimulationEngine {
public:
    // timeLimitSeconds: a run still going after this long is halted and fails.
    explicit NgspiceEngine(double timeLimitSeconds = 120) : timeLimit_(timeLimitSeconds) {}
    RunOutcome run(const RunRequest& request) override;
    // ngspice reads no files here: the host puts included files in place.
    bool wantsFilesInline() const override { return true; }

private:
    double timeLimit_;
};

}  // namespace vh
