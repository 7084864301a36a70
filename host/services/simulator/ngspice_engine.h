// A real simulation engine behind `run`: the netlist is simulated by ngspice
// through its shared library (libngspice.so.0), loaded at the first run.  The
// vectors of the plot the run made become the run's data group; ngspice's
// output is the list file.  docs/simulator.md ("The ngspice engine") says
// what is mapped and what is not.
#pragma once

#include <map>
#include <string>

#include "simulator.h"

namespace vh {

class NgspiceEngine : public SimulationEngine {
public:
    // timeLimitSeconds: a run still going after this long is halted and fails.
    explicit NgspiceEngine(double timeLimitSeconds = 120) : timeLimit_(timeLimitSeconds) {}
    RunOutcome run(const RunRequest& request) override;
    // ngspice reads no files here: the host puts included files in place.
    bool wantsFilesInline() const override { return true; }
    // A run interrupted while it ran (Ctrl-C at the shell) is paused: its
    // circuit stays loaded until Resume continues it or Reset lets it go.
    RunOutcome resume(const RunRequest& request) override;
    void reset() override;

private:
    double timeLimit_;
    bool paused_ = false;
    std::map<std::string, std::string> spelled_;
};

}  // namespace vh
