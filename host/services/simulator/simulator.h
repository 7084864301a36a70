// The simulator as the workbench drives it: the process's status, the last
// run's files and analysis, and the engine that runs a netlist.  A run hands
// the netlist to a SimulationEngine; the reference host's own engine gives
// back results a scenario prepared (PreparedEngine), and a real engine plugs
// in behind the same interface.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../lang/errors.h"
#include "../../lang/value.h"
#include "../groups/groups.h"

namespace vh {

// What a run is asked to do.
struct RunRequest {
    std::string netlistPath;  // full path in the sandbox
    std::string netlist;      // its text
    std::string workDir;      // the run's working directory
    bool check = false;       // check the design only, simulate nothing
    double timeLimit = 0;     // seconds a run may take (0: the engine's own)
    double pointLimit = 0;    // points a run may make (0: no limit)
};

// What a run gave back.  status: "Complete", "Warnings", "SimErrors" or
// "ConvergenceFail".  A run that failed makes no group.
struct RunOutcome {
    std::string status = "Complete";
    std::string message;   // the engine's message when it failed
    std::string listText;  // the engine's output, kept as the run's list file
    std::string analysis;  // "Transient", "AC", "DC", "Noise", "Operating point"...
    DataGroup results;     // the vectors; its name, when given, names the new group
    std::vector<double> stats;  // the engine's statistics of the run (GetSimulatorStats)
    // The circuit's operating point, when the engine found it beside the
    // analysis (an AC run): a group of its own that the run's group names as
    // its DCopGroup.
    std::optional<DataGroup> operatingPoint;
    bool failed() const { return status == "SimErrors" || status == "ConvergenceFail"; }
};

class SimulationEngine {
public:
    virtual ~SimulationEngine() = default;
    virtual RunOutcome run(const RunRequest& request) = 0;
    // Whether the netlist must come with the files its .inc, .include and .lib
    // lines name already put in its place (an engine that reads no files).
    virtual bool wantsFilesInline() const { return false; }
    // A run the engine paused (status "Paused", its circuit kept) goes on to
    // its end, or is let go.
    virtual RunOutcome resume(const RunRequest&) { throw ScriptError("Resume: this engine cannot continue a paused run"); }
    virtual void reset() {}
};

// The netlist with each `.inc FILE`, `.include FILE` and `.lib FILE` line
// replaced by that file's text, and `.lib FILE SECTION` by the section's
// lines (between `.lib SECTION` and `.endl`); files are read through `read`
// (a path as the line gives it, relative to `folder`, and the folder that
// file's own lines are relative to), recursively.  A file that cannot be read
// or a loop is a ScriptError naming the line.
using IncludeReader = std::function<const std::string*(const std::string& path, const std::string& folder, std::string& fileFolder)>;
std::string inlineIncludes(const std::string& netlist, const std::string& folder, const IncludeReader& read);

// A netlist's lines, without their line ends (a carriage return too).
std::vector<std::string> netlistTextLines(const std::string& text);

// The netlist with the definitions of the models and subcircuits its element
// lines name but it does not define (`definitions`: by name in lower case,
// each the definition's lines), added before its `.end`, and theirs in turn.
std::string withLibraryModels(const std::string& netlist, const std::map<std::string, std::vector<std::string>>& definitions);

// The netlist with `.param NAME=VALUE` after its title for each parameter its
// braces use (`{gain}`, `{2*gain}`) that no `.param` line defines and for
// which `value` gives a number (the global variable of that name).
using ParameterValue = std::function<std::optional<double>(const std::string& name)>;
std::string withGlobalParameters(const std::string& netlist, const ParameterValue& value);

// The results a scenario prepared, one per run in order; each netlist
// received is kept so that a scenario can see it.
class PreparedEngine : public SimulationEngine {
public:
    std::deque<RunOutcome> runs;
    std::vector<std::string> received;
    RunOutcome run(const RunRequest& request) override;
};

// One analysis as the simulator reads it from the netlist: its kind
// ("TRAN", "AC", "DC", "NOISE", "OP", "TF", "SENS", "PZ") and its parameters
// by name, in order.
struct Analysis {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> params;
};
// The analyses of a netlist, in order.  Unknown dot commands are not analyses.
std::vector<Analysis> readAnalyses(const std::string& netlist);
// The word an analysis kind goes by in a data group's Analysis vector.
std::string analysisTitle(const std::string& kind);

// A run paused half way: what Resume needs to finish it.
struct PausedRun {
    RunRequest request;
    std::string label;
    bool labelled = false;
    std::string appendTo;
};

struct Simulator {
    // "" while no simulator process is attached; then "Ready", a run's
    // status ("Complete", "Warnings", "SimErrors", "ConvergenceFail") or
    // "Paused" for a run stopped half way (scenarios prepare one).
    std::string status;
    std::string netlist;   // full path of the last netlist run
    std::string listFile;  // full path of its list file
    std::string group;     // the group the last run wrote
    std::vector<Analysis> analyses;       // of the last run
    std::vector<double> stats;            // of the last run
    std::optional<PausedRun> paused;      // a run an engine paused
    std::map<std::string, std::string> options;  // simulator options (mclogfile...)
    int runs = 0;          // runs made, for the run id
    // The installed model libraries' definitions, by name in lower case
    // (definitions.h): what an engine that reads no libraries is given.
    std::function<const std::map<std::string, std::vector<std::string>>&()> libraryDefinitions;
    std::unique_ptr<SimulationEngine> engine = std::make_unique<PreparedEngine>();
    PreparedEngine* prepared() { return dynamic_cast<PreparedEngine*>(engine.get()); }
};

}  // namespace vh
