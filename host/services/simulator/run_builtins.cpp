// Running the simulator: run, Connect, Resume, Reset, RestartTran and what a
// script reads of it (GetSimulatorStatus, GetSimulationInfo, GetAnalysisInfo,
// GetSimulatorOption).  docs/simulator.md describes the model.
#include <algorithm>

#include "../../lang/errors.h"
#include "../../lang/interp.h"
#include "../menus/menus.h"
#include "simulator_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

std::string replaceExtension(const std::string& path, const std::string& ext) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

// The group's name: the one the result asks for, else the analysis's short
// name numbered from 1 (tran1, ac2...), the first not open.
std::string groupName(const DataGroups& data, const RunOutcome& o, const std::vector<Analysis>& analyses) {
    if (!o.results.name.empty()) return data.freeName(o.results.name);
    std::string base = "run";
    if (!analyses.empty()) {
        static const std::vector<std::pair<const char*, const char*>> bases = {
            {"TRAN", "tran"}, {"AC", "ac"}, {"DC", "dc"}, {"NOISE", "noise"}, {"OP", "op"}, {"TF", "tf"}, {"SENS", "sens"}, {"PZ", "pz"}};
        for (const auto& [k, b] : bases)
            if (analyses[0].kind == k) base = b;
    }
    for (int n = 1;; ++n)
        if (!data.find(base + std::to_string(n))) return base + std::to_string(n);
}

std::string defaultListText(const RunRequest& r, const RunOutcome& o) {
    std::string t = "Veldrane simulation of " + r.netlistPath + "\nWorking folder: " + r.workDir + "\n";
    if (!o.analysis.empty()) t += "Analysis: " + o.analysis + "\n";
    if (!o.message.empty()) t += o.message + "\n";
    return t + "Status: " + o.status + "\n";
}

// What a run's outcome makes: the list file, the status, and for a finished
// run a new group (or further divisions of `appendTo`); a failed run is an
// error; a paused one waits for Resume or Reset.
void finishRun(Interpreter& in, Workbench& wb, Simulator& sim, DataGroups& data, MenuModel& menus, const RunRequest& req,
               RunOutcome out, const std::string& label, bool labelled, const std::string& appendToName) {
    const std::vector<Analysis> analyses = readAnalyses(req.netlist);
    if (out.analysis.empty() && !analyses.empty()) out.analysis = analysisTitle(analyses[0].kind);
    sim.netlist = req.netlistPath;
    sim.listFile = replaceExtension(req.netlistPath, ".out");
    wb.files.write(wb.files.key(sim.listFile), out.listText.empty() ? defaultListText(req, out) : out.listText);
    sim.status = out.status;
    if (out.status == "Paused") {
        sim.paused = PausedRun{req, label, labelled, appendToName};
        menus.runPending();
        return;
    }
    sim.paused.reset();
    if (out.failed()) {
        sim.analyses.clear();
        sim.group.clear();
        menus.runPending();
        throw ScriptError("run: " + (out.message.empty() ? out.status : out.message) + " (see " + sim.listFile + ")");
    }
    if (req.check) {
        menus.runPending();
        return;
    }
    sim.analyses = analyses;
    sim.stats = out.stats;
    ++sim.runs;
    if (DataGroup* appendTo = appendToName.empty() ? nullptr : data.find(appendToName)) {
        // A further run of a stepped analysis: new divisions of that group.
        appendTo->appendRun(out.results);
        if (labelled) appendTo->runLabels.push_back(label);
        data.setCurrent(appendTo->name);
        sim.group = appendTo->name;
    } else {
        DataGroup g = std::move(out.results);
        if (out.operatingPoint && !g.vector("DCopGroup")) {
            // The operating point the engine found beside the analysis: its own
            // group, opened first so that the run's group is the newest.
            DataGroup op = std::move(*out.operatingPoint);
            op.name = groupName(data, RunOutcome(), {Analysis{"OP", {}}});
            op.title = analysisTitle("OP") + " of " + req.netlistPath;
            if (!op.vector("Analysis")) op.set("Analysis", Value::text(analysisTitle("OP")));
            op.set("DCopGroup", Value::text(op.name));
            g.set("DCopGroup", Value::text(data.add(std::move(op)).name));
        }
        if (labelled) g.runLabels = {label};
        g.name = groupName(data, out, analyses);
        if (g.title.empty()) g.title = out.analysis + " of " + req.netlistPath;
        if (!g.vector("Analysis")) g.set("Analysis", Value::text(out.analysis));
        const std::string runId = wb.system.count("runid_vector_name") ? wb.system["runid_vector_name"] : "RunId";
        if (!g.vector(runId)) g.set(runId, Value::number(sim.runs));
        DataGroup& added = data.add(std::move(g));
        // An operating point is its own bias group (the group that bias markers
        // read through DCopGroup); other runs name one when their results do.
        if (!analyses.empty() && analyses[0].kind == "OP" && !added.vector("DCopGroup"))
            added.set("DCopGroup", Value::text(added.name));
        sim.group = added.name;
    }
    if (in.isScript("on_run_complete")) in.runNested("on_run_complete");
    menus.runPending();
}

}  // namespace

void registerRunBuiltins(Registry& r, Workbench& wb, Simulator& sim, DataGroups& data, MenuModel& menus) {
    // run [/file NETLIST | NETLIST] [DATAFILE] [/cd DIR] [/check]: netlists are
    // run by the engine; a finished run makes a new current data group.
    r.add(CommandDef{"run", 0, 2,
                     {{"file", true}, {"cd", true}, {"check"}, {"e"}, {"force"}, {"nofocus"}, {"nostatus"},
                      {"label", true}, {"append", true}, {"sweep", true}},
                     [&wb, &sim, &data, &menus](Interpreter& in, const CommandArgs& c) {
                         std::vector<std::string> words = c.words;
                         std::string netlistWord;
                         if (c.has("file")) netlistWord = c.arg("file");
                         else if (!words.empty()) netlistWord = words.front(), words.erase(words.begin());
                         if (netlistWord.empty()) throw HostFault("run: name the netlist (run /file NETLIST or run NETLIST)");
                         if (words.size() > 1) throw HostFault("run: one data file at most after the netlist");
                         if (c.has("sweep")) {
                             const std::string& m = c.arg("sweep");
                             if (!iequals(m, "start") && !iequals(m, "continue") && !iequals(m, "finish"))
                                 throw HostFault("run: /sweep takes start, continue or finish, not '" + m + "'");
                         }
                         DataGroup* appendTo = nullptr;
                         if (c.has("append")) {
                             appendTo = data.find(c.arg("append"));
                             if (!appendTo) throw ScriptError("run: there is no data group '" + c.arg("append") + "' to add the run to");
                         }
                         const std::string key = wb.files.key(wb.translate(netlistWord));
                         const std::string* text = wb.files.read(key);
                         if (!text) throw ScriptError("run: cannot open netlist '" + netlistWord + "'");
                         if (!words.empty() && !wb.files.isFile(wb.files.key(wb.translate(words[0]))))
                             throw ScriptError("run: cannot open data file '" + words[0] + "'");
                         RunRequest req;
                         req.netlistPath = wb.files.full(key);
                         // Parameters the netlist leaves to global variables (stepped runs).
                         req.netlist = withGlobalParameters(*text, [&in](const std::string& name) -> std::optional<double> {
                             const Value* v = in.global(name);
                             double d;
                             if (v && v->isNumber() && v->size() == 1 && v->numberAt(0, d)) return d;
                             return std::nullopt;
                         });
                         if (sim.engine->wantsFilesInline()) {
                             auto folderOf = [](const std::string& full) { return full.substr(0, full.find_last_of("\\/")); };
                             req.netlist = inlineIncludes(req.netlist, folderOf(req.netlistPath),
                                                          [&wb, &folderOf](const std::string& path, const std::string& folder,
                                                                           std::string& fileFolder) -> const std::string* {
                                                              std::string t = wb.translate(path);
                                                              bool absolute = t.size() > 1 && t[1] == ':';
                                                              std::string k = wb.files.key(absolute ? t : folder + "\\" + t);
                                                              fileFolder = folderOf(wb.files.full(k));
                                                              return wb.files.read(k);
                                                          });
                         }
                         if (sim.engine->wantsFilesInline() && sim.libraryDefinitions)
                             req.netlist = withLibraryModels(req.netlist, sim.libraryDefinitions());
                         req.workDir = c.has("cd") ? wb.files.full(wb.files.key(wb.translate(c.arg("cd")))) : wb.files.cwd();
                         req.check = c.has("check");
                         // Bounds from the options: seconds a run may take, points it may make.
                         for (auto [name, field] : {std::pair<const char*, double*>{"SimTimeLimit", &req.timeLimit},
                                                    std::pair<const char*, double*>{"SimPointLimit", &req.pointLimit}}) {
                             const std::string v = wb.option(name);
                             if (!v.empty() && (!parseNumber(v, *field) || *field < 0))
                                 throw ScriptError(std::string("run: the option ") + name + " is '" + v + "', not a number of " +
                                                   (field == &req.timeLimit ? "seconds" : "points"));
                         }
                         if (sim.status.empty()) sim.status = "Ready";  // a run starts the simulator
                         menus.setState("SimRunning", true);
                         RunOutcome out;
                         try {
                             out = sim.engine->run(req);
                         } catch (...) {
                             menus.setState("SimRunning", false);
                             throw;
                         }
                         menus.setState("SimRunning", false);
                         finishRun(in, wb, sim, data, menus, req, std::move(out), c.has("label") ? c.arg("label") : std::string(),
                                   c.has("label"), appendTo ? appendTo->name : std::string());
                     }});

    // Connect /init: starts a new simulator process.
    r.add(CommandDef{"Connect", 0, 0, {{"init"}}, [&sim](Interpreter&, const CommandArgs& c) {
        if (!c.has("init")) throw HostFault("Connect: only Connect /init is modelled");
        sim.status = "Ready";
        sim.analyses.clear();
    }});
    // Resume: a paused run goes on to its end: with an engine that paused it
    // (ngspice), the engine continues it and the run finishes as any run does;
    // a pause a scenario prepared just completes.
    r.add(CommandDef{"Resume", 0, 0, {}, [&wb, &sim, &data, &menus](Interpreter& in, const CommandArgs&) {
        if (sim.status != "Paused") throw ScriptError("Resume: no run is paused");
        if (!sim.paused) {
            sim.status = "Complete";
            return;
        }
        PausedRun p = *sim.paused;
        menus.setState("SimRunning", true);
        RunOutcome out;
        try {
            out = sim.engine->resume(p.request);
        } catch (...) {
            menus.setState("SimRunning", false);
            throw;
        }
        menus.setState("SimRunning", false);
        finishRun(in, wb, sim, data, menus, p.request, std::move(out), p.label, p.labelled, p.appendTo);
    }});
    // Reset: the loaded or paused simulation is let go.
    r.add(CommandDef{"Reset", 0, 0, {}, [&sim](Interpreter&, const CommandArgs&) {
        if (sim.status.empty()) throw ScriptError("Reset: no simulator is running");
        if (sim.paused) sim.engine->reset();
        sim.paused.reset();
        sim.status = "Ready";
        sim.analyses.clear();
        sim.stats.clear();
    }});
    // RestartTran STOP: the loaded transient goes on to a new stop time.
    r.add(CommandDef{"RestartTran", 1, 1, {}, [&sim](Interpreter&, const CommandArgs& c) {
        if (sim.analyses.empty() || sim.analyses[0].kind != "TRAN") throw ScriptError("RestartTran: no transient analysis is loaded");
        double stop = 0;
        if (!parseNumber(c.words[0], stop)) throw ScriptError("RestartTran: '" + c.words[0] + "' is not a stop time");
        auto& params = sim.analyses[0].params;
        auto it = std::find_if(params.begin(), params.end(), [](const auto& p) { return p.first == "tstop"; });
        if (it == params.end()) throw ScriptError("RestartTran: the loaded transient has no stop time");
        it->second = c.words[0];
    }});

    r.add(FunctionDef{"GetSimulatorStatus", 0, 0, [&sim](Interpreter&, const Args&) {
        return sim.status.empty() ? Value() : Value::text(sim.status);
    }});
    // GetSimulationInfo(): [netlist, list file] of the last run; empty before one.
    r.add(FunctionDef{"GetSimulationInfo", 0, 0, [&sim](Interpreter&, const Args&) {
        if (sim.netlist.empty()) return Value();
        return Value::texts({sim.netlist, sim.listFile});
    }});
    // GetAnalysisInfo(): [TYPE, GROUP, parameters...] of the loaded simulation;
    // GetAnalysisInfo('name'): the names of those elements.
    r.add(FunctionDef{"GetAnalysisInfo", 0, 1, [&sim](Interpreter&, const Args& a) {
        bool names = false;
        if (!a.empty()) {
            if (!iequals(argText(a, 0, "GetAnalysisInfo"), "name")) throw HostFault("GetAnalysisInfo: the only argument is 'name'");
            names = true;
        }
        if (sim.analyses.empty()) return Value();
        const Analysis& an = sim.analyses[0];
        std::vector<std::string> out{names ? "type" : an.kind, names ? "group" : sim.group};
        for (const auto& [n, v] : an.params) out.push_back(names ? n : v);
        return Value::texts(out);
    }});
    // GetSimulatorStats(): the statistics of the loaded simulation (as the engine
    // gives them); empty when none is loaded.
    r.add(FunctionDef{"GetSimulatorStats", 0, 0, [&sim](Interpreter&, const Args&) {
        return sim.analyses.empty() || sim.stats.empty() ? Value() : Value::numbers(sim.stats);
    }});
    // GetSimulatorOption(NAME): the simulator option's value, '' when unset.
    r.add(FunctionDef{"GetSimulatorOption", 1, 1, [&sim](Interpreter&, const Args& a) {
        auto it = sim.options.find(lower(argText(a, 0, "GetSimulatorOption")));
        return Value::text(it == sim.options.end() ? std::string() : it->second);
    }});
}

}  // namespace vh
