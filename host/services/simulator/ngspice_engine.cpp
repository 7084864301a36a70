// The ngspice engine: libngspice's shared-library interface (ngSpice_Init,
// ngSpice_Circ, ngSpice_Command, ngSpice_CurPlot, ngSpice_AllVecs,
// ngGet_Vec_Info), loaded with dlopen so that the host builds and runs
// without it; only a run on this engine needs it.
#include "ngspice_engine.h"

#include "../../lang/interp.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "../../lang/errors.h"
#include "ngspice_dialect.h"

namespace vh {

namespace {

// The types of the interface, as sharedspice.h declares them.
struct NgComplex {
    double real;
    double imag;
};
struct VectorInfo {
    char* name;
    int type;
    short flags;
    double* realData;
    NgComplex* complexData;
    int length;
};
using SendCharFn = int(char*, int, void*);
using SendStatFn = int(char*, int, void*);
using ControlledExitFn = int(int, bool, bool, int, void*);
using BgThreadRunningFn = int(bool, int, void*);
using InitFn = int (*)(SendCharFn*, SendStatFn*, ControlledExitFn*, void*, void*, BgThreadRunningFn*, void*);
using CircFn = int (*)(char**);
using CommandFn = int (*)(char*);
using CurPlotFn = char* (*)();
using AllVecsFn = char** (*)(char*);
using VecInfoFn = VectorInfo* (*)(char*);
using RunningFn = bool (*)();

// ngspice's vector types (so_vtype) that the host gives units.
enum { kTime = 1, kFrequency = 2, kVoltage = 3, kCurrent = 4 };

const char* const kMissing = "run: the ngspice engine is not installed (libngspice)";

// The library, loaded and initialised once per process.  ngspice keeps one
// circuit and one background thread per process, so runs take turns
// (runLock); the callbacks come from ngspice's thread and take `lock`.
struct Library {
    void* handle = nullptr;
    InitFn init = nullptr;
    CircFn circ = nullptr;
    CommandFn command = nullptr;
    CurPlotFn curPlot = nullptr;
    AllVecsFn allVecs = nullptr;
    VecInfoFn vecInfo = nullptr;
    RunningFn running = nullptr;

    std::mutex runLock;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> output;  // lines, each "stdout ..." or "stderr ..."
    int runsEnded = 0;                // background runs that have ended
    bool exited = false;              // ngspice asked to be unloaded
    int exitStatus = 0;

    void send(const char* cmd) {
        std::string c = cmd;
        command(c.data());
    }
    // Where the output stands, and the lines that came after that.
    std::size_t outputMark() {
        std::lock_guard<std::mutex> g(lock);
        return output.size();
    }
    std::vector<std::string> outputSince(std::size_t mark) {
        std::lock_guard<std::mutex> g(lock);
        return std::vector<std::string>(output.begin() + static_cast<std::ptrdiff_t>(std::min(mark, output.size())), output.end());
    }
};

Library& library() {
    static Library lib;
    return lib;
}

int onChar(char* text, int, void* user) {
    auto* lib = static_cast<Library*>(user);
    std::lock_guard<std::mutex> g(lib->lock);
    lib->output.emplace_back(text ? text : "");
    return 0;
}
int onStat(char*, int, void*) { return 0; }
int onExit(int status, bool, bool, int, void* user) {
    auto* lib = static_cast<Library*>(user);
    std::lock_guard<std::mutex> g(lib->lock);
    lib->exited = true;
    lib->exitStatus = status;
    lib->changed.notify_all();
    return 0;
}
// ngspice passes true when its background thread is NOT running (it has ended).
int onThread(bool notRunning, int, void* user) {
    auto* lib = static_cast<Library*>(user);
    std::lock_guard<std::mutex> g(lib->lock);
    if (notRunning) ++lib->runsEnded;
    lib->changed.notify_all();
    return 0;
}

// The library, loaded and initialised; ScriptError when it is not installed.
Library& loaded() {
    Library& lib = library();
    if (lib.handle) return lib;
    void* h = dlopen("libngspice.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) throw ScriptError(kMissing);
    auto sym = [h](const char* name) {
        void* p = dlsym(h, name);
        if (!p) throw ScriptError(std::string(kMissing) + ": it lacks " + name);
        return p;
    };
    try {
        lib.init = reinterpret_cast<InitFn>(sym("ngSpice_Init"));
        lib.circ = reinterpret_cast<CircFn>(sym("ngSpice_Circ"));
        lib.command = reinterpret_cast<CommandFn>(sym("ngSpice_Command"));
        lib.curPlot = reinterpret_cast<CurPlotFn>(sym("ngSpice_CurPlot"));
        lib.allVecs = reinterpret_cast<AllVecsFn>(sym("ngSpice_AllVecs"));
        lib.vecInfo = reinterpret_cast<VecInfoFn>(sym("ngGet_Vec_Info"));
        lib.running = reinterpret_cast<RunningFn>(sym("ngSpice_running"));
    } catch (...) {
        dlclose(h);
        throw;
    }
    lib.handle = h;
    lib.init(onChar, onStat, onExit, nullptr, nullptr, onThread, &lib);
    return lib;
}

std::string lowerText(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A line that would make ngspice reach outside the run: command blocks (which
// can run shell commands and write files), files read in, compiled models
// loaded, sources or models reading a file, and a script in place of a
// circuit.  Empty when there is none.
std::string unsafeLine(const std::vector<std::string>& lines) {
    static const char* const dots[] = {".control", ".endc", ".include", ".inc", ".lib", ".osdi", ".pre_osdi"};
    // A title of *ng_script makes the whole text a command script.
    if (!lines.empty() && lowerText(trimmed(lines[0])).rfind("*ng_script", 0) == 0) return lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string l = lowerText(trimmed(lines[i]));
        std::string first = l.substr(0, l.find_first_of(" \t"));
        for (const char* d : dots)
            if (first == d) return lines[i];
        std::string squeezed;
        for (char c : l)
            if (c != ' ' && c != '\t') squeezed += c;
        if (squeezed.find("file=") != std::string::npos) return lines[i];
    }
    return "";
}

// A name of the dialect's netlist as the workbench's netlist spells it
// (ngspiceName's '_' before a '$' taken out).
std::string workbenchName(const std::string& w) { return w.rfind("_$", 0) == 0 ? w.substr(1) : w; }

// The netlist's spelling of each node and device name, by ngspice's (lower
// case); `lines` are in ngspice's dialect.
std::map<std::string, std::string> spellings(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string w;
        if (!(words >> w) || w[0] == '.' || w[0] == '*' || w[0] == '+') continue;
        out.emplace(lowerText(w), workbenchName(w));
        for (int n = 0; n < 8 && words >> w; ++n) {
            if (w.find_first_of("=(") != std::string::npos) break;
            out.emplace(lowerText(w), workbenchName(w));
        }
    }
    return out;
}

// The output as the list file shows it: each line without ngspice's stream tag.
std::string listText(const std::vector<std::string>& output) {
    std::string t;
    for (const auto& l : output) {
        std::string line = l;
        if (line.rfind("stdout ", 0) == 0 || line.rfind("stderr ", 0) == 0) line = line.substr(7);
        else if (line == "stdout" || line == "stderr") line.clear();
        t += line + "\n";
    }
    return t;
}

// ngspice's message for a failed run: its error lines, from the first line
// that starts with "Error" on (the lines after it say where and why), less
// its progress notes and warnings.  Empty when there is no error.  A warning
// alone (a singular matrix that gmin stepping overcame) is no failure.
std::string errorMessage(const std::vector<std::string>& output) {
    static const char* const progress[] = {"warning", "note:", "trying gmin", "supplies reduced"};
    std::string m;
    bool inError = false;
    for (const auto& l : output) {
        std::size_t sp = l.find(' ');
        std::string text = trimmed(sp == std::string::npos ? std::string() : l.substr(sp + 1));
        std::string low = lowerText(text);
        if (low.rfind("error", 0) == 0) inError = true;
        if (!inError || l.rfind("stderr ", 0) != 0 || text.empty()) continue;
        bool skip = false;
        for (const char* p : progress) skip = skip || low.rfind(p, 0) == 0;
        if (skip) continue;
        std::string squeezed;  // runs of blanks as one
        for (char c : text)
            if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
        m += (m.empty() ? "" : "; ") + squeezed;
    }
    return m;
}

bool convergenceFailure(const std::string& message) {
    std::string low = lowerText(message);
    return low.find("timestep too small") != std::string::npos || low.find("iteration limit") != std::string::npos ||
           low.find("gmin stepping failed") != std::string::npos || low.find("source stepping failed") != std::string::npos;
}

std::string analysisOfPlot(const std::string& plot) {
    std::string kind = plot;
    while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back()))) kind.pop_back();
    static const std::vector<std::pair<const char*, const char*>> kinds = {
        {"tran", "TRAN"}, {"ac", "AC"}, {"dc", "DC"}, {"op", "OP"}, {"noise", "NOISE"}, {"tf", "TF"}, {"sens", "SENS"}, {"pz", "PZ"}};
    for (const auto& [p, k] : kinds)
        if (kind == p) return analysisTitle(k);
    return kind;
}

bool isScale(const std::string& name) {
    static const char* const scales[] = {"time", "frequency", "v-sweep", "i-sweep", "temp-sweep", "res-sweep"};
    for (const char* s : scales)
        if (name == s) return true;
    return false;
}

std::string unitsOf(int type, const std::string& name) {
    if (name == "time") return "Secs";
    if (name == "frequency") return "Hz";
    if (name == "v-sweep") return "V";
    if (name == "i-sweep") return "A";
    switch (type) {
    case kTime: return "Secs";
    case kFrequency: return "Hz";
    case kVoltage: return "V";
    case kCurrent: return "A";
    default: return "";
    }
}

Value valueOf(const VectorInfo& v, bool realOnly) {
    std::size_t n = v.length > 0 ? static_cast<std::size_t>(v.length) : 0;
    if (v.realData || !v.complexData) {
        // Copied as a block, never zeroed first: a long run's vectors are large.
        std::vector<double> re = v.realData ? std::vector<double>(v.realData, v.realData + n) : std::vector<double>(n);
        return n == 1 ? Value::number(re[0]) : Value::numbers(std::move(re));
    }
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) re[i] = v.complexData[i].real, im[i] = v.complexData[i].imag;
    if (realOnly) return Value::numbers(std::move(re));
    return Value::complexes(std::move(re), std::move(im));
}

// The host's name for an ngspice vector: nodes and devices as the netlist
// spells them, a branch current `v1#branch` as `V1#p`.
std::string hostName(const std::string& name, const std::map<std::string, std::string>& spelled) {
    const std::string branch = "#branch";
    if (name.size() > branch.size() && name.compare(name.size() - branch.size(), branch.size(), branch) == 0) {
        std::string dev = name.substr(0, name.size() - branch.size());
        auto it = spelled.find(dev);
        return (it == spelled.end() ? dev : it->second) + "#p";
    }
    auto it = spelled.find(name);
    return it == spelled.end() ? name : it->second;
}

// Every vector of ngspice's current plot, the scale first and linked as the x
// of each vector as long as it.
DataGroup readPlot(Library& lib, const std::string& plot, const std::map<std::string, std::string>& spelled) {
    DataGroup g;
    std::string p = plot;
    char** names = lib.allVecs(p.data());
    std::vector<std::string> vecs;
    for (char** n = names; n && *n; ++n) vecs.emplace_back(*n);
    std::reverse(vecs.begin(), vecs.end());  // ngspice lists the newest first
    std::string scaleName;
    std::shared_ptr<const Value> scale;
    for (const auto& n : vecs) {
        if (!isScale(n)) continue;
        std::string full = plot + "." + n;
        VectorInfo* v = lib.vecInfo(full.data());
        if (!v) continue;
        Value x = valueOf(*v, true);
        x.setUnits(unitsOf(v->type, n));
        g.set(n, x);
        scaleName = n;
        scale = std::make_shared<const Value>(x);
        break;
    }
    for (const auto& n : vecs) {
        if (n == scaleName) continue;
        std::string full = plot + "." + n;
        VectorInfo* v = lib.vecInfo(full.data());
        if (!v) continue;
        Value val = valueOf(*v, false);
        std::string units = unitsOf(v->type, n);
        if (!units.empty()) val.setUnits(units);
        std::string name = hostName(n, spelled);
        if (scale && val.size() == scale->size() && val.size() > 1) {
            val.setX(scale);
            g.xNames.emplace_back(name, scaleName);
        }
        g.set(name, val);
    }
    return g;
}

}  // namespace

namespace {

// The loaded circuit's operating point, as a group of its own; none when
// ngspice cannot find it.
std::optional<DataGroup> operatingPoint(Library& lib, const std::map<std::string, std::string>& spelled) {
    const std::size_t mark = lib.outputMark();
    lib.send("op");
    const char* cur = lib.curPlot();
    if (!errorMessage(lib.outputSince(mark)).empty() || !cur || std::string(cur).rfind("op", 0) != 0) return std::nullopt;
    DataGroup g = readPlot(lib, cur, spelled);
    g.set("Analysis", Value::text(analysisTitle("OP")));
    return g;
}

std::string numberWord(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A swept analysis (ngspice_dialect.h) on the loaded circuit: at each value the
// parameter (alterparam, then reset) or the source's DC value (alter) is set
// and the operating point or the one-frequency AC analysis is run; each
// vector's values at the points are joined along the sweep, which is the x of
// all of them: `v-sweep` or `i-sweep` for a source, the parameter's name for
// a parameter.
RunOutcome runSweep(Library& lib, const RunRequest& request, const SweepPlan& plan, double limit,
                    const std::map<std::string, std::string>& spelled) {
    RunOutcome out;
    out.analysis = analysisTitle(plan.ac ? "AC" : "DC");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    const std::string analysis = plan.ac ? "ac lin 1 " + numberWord(plan.frequency) + " " + numberWord(plan.frequency) : "op";
    auto setPoint = [&](double v) {
        if (plan.parameter) {
            lib.send(("alterparam " + plan.target + "=" + numberWord(v)).c_str());
            lib.send("reset");
        } else {
            lib.send(("alter " + plan.target + " dc = " + numberWord(v)).c_str());
        }
    };
    struct Column {
        std::string name, units;
        std::vector<double> re, im;
        bool complex = false;
    };
    std::vector<Column> columns;
    auto fail = [&](const std::string& status, const std::string& message) {
        out.status = status;
        out.message = message;
        out.results = DataGroup();
    };
    // The output since the last point is looked at (at the first, all of it
    // since the circuit was loaded), not the whole output again at each point.
    std::size_t mark = 0;
    for (std::size_t k = 0; k < plan.values.size() && !out.failed(); ++k) {
        if (Interpreter::interruptPending()) {
            fail("SimErrors", "the swept run was interrupted at point " + std::to_string(k + 1) + " of " +
                                  std::to_string(plan.values.size()));
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            fail("SimErrors", "the simulation ran over the time limit of " + formatNumber(limit) + " s and was halted");
            break;
        }
        setPoint(plan.values[k]);
        lib.send(analysis.c_str());
        {
            std::lock_guard<std::mutex> g(lib.lock);
            if (lib.exited) {
                fail("SimErrors", "the ngspice engine stopped (exit status " + std::to_string(lib.exitStatus) + ")");
                break;
            }
        }
        if (std::string m = errorMessage(lib.outputSince(mark)); !m.empty()) {
            fail(convergenceFailure(m) ? "ConvergenceFail" : "SimErrors", m);
            break;
        }
        const char* cur = lib.curPlot();
        if (!cur || std::string(cur) == "const") {
            fail("SimErrors", "ngspice made no results at point " + std::to_string(k + 1));
            break;
        }
        DataGroup point = readPlot(lib, cur, spelled);
        for (const auto& vec : point.vectors) {
            const std::string& name = vec.first;
            const Value& v = vec.second;
            if (isScale(name) || v.size() != 1) continue;
            auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; });
            if (it == columns.end()) {
                if (k > 0) continue;  // a vector the first point did not have
                columns.push_back(Column{name, v.units(), {}, {}, v.isComplex()});
                it = columns.end() - 1;
            }
            it->re.push_back(v.real(0));
            it->im.push_back(v.imag(0));
        }
        lib.send("destroy all");
        mark = lib.outputMark();
        if (request.pointLimit > 0 && static_cast<double>(k + 1) > request.pointLimit)
            fail("SimErrors", "the simulation made " + std::to_string(k + 1) + " points, more than the limit of " +
                                  formatNumber(request.pointLimit) + " (option SimPointLimit)");
    }
    if (!out.failed() && plan.ac) {
        setPoint(plan.values.front());
        out.operatingPoint = operatingPoint(lib, spelled);
    }
    if (!out.failed()) {
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(plan.target[0])));
        const std::string scaleName = plan.parameter ? plan.target : first == 'v' ? "v-sweep" : "i-sweep";
        Value x = Value::numbers(plan.values);
        if (!plan.parameter) x.setUnits(first == 'v' ? "V" : "A");
        out.results.set(scaleName, x);
        auto scale = std::make_shared<const Value>(x);
        for (auto& c : columns) {
            if (c.re.size() != plan.values.size()) continue;  // not made at every point
            Value v = c.complex ? Value::complexes(std::move(c.re), std::move(c.im)) : Value::numbers(std::move(c.re));
            if (!c.units.empty()) v.setUnits(c.units);
            if (plan.values.size() > 1) {
                v.setX(scale);
                out.results.xNames.emplace_back(c.name, scaleName);
            }
            out.results.set(c.name, v);
        }
    }
    if (!lib.exited) {
        lib.send("remcirc");
        lib.send("destroy all");
    }
    {
        std::lock_guard<std::mutex> g(lib.lock);
        out.listText = listText(lib.output);
    }
    return out;
}

// Starts (bg_run) or continues (bg_resume) the loaded circuit and waits for it:
// an interrupt (Ctrl-C at the shell) pauses it, the time limit halts it; then
// the results are read and, unless paused, the circuit is let go.
RunOutcome collectRun(Library& lib, const RunRequest& request, const char* start, double limit,
                      const std::map<std::string, std::string>& spelled, bool& pausedRun) {
    RunOutcome out;
    bool timedOut = false, paused = false;
    if (start) {
        int ended;
        {
            std::lock_guard<std::mutex> g(lib.lock);
            ended = lib.runsEnded;
        }
        lib.send(start);
        std::unique_lock<std::mutex> g(lib.lock);
        auto done = [&] { return lib.runsEnded > ended || lib.exited; };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        while (!done()) {
            paused = Interpreter::interruptPending();
            timedOut = !paused && std::chrono::steady_clock::now() >= deadline;
            if (paused || timedOut) {
                g.unlock();
                lib.send("bg_halt");
                g.lock();
                lib.changed.wait_for(g, std::chrono::seconds(10), done);
                break;
            }
            lib.changed.wait_for(g, std::chrono::milliseconds(100), done);
        }
    }

    std::vector<std::string> output;
    {
        std::lock_guard<std::mutex> g(lib.lock);
        output = lib.output;
        if (lib.exited) {
            out.status = "SimErrors";
            out.message = "the ngspice engine stopped (exit status " + std::to_string(lib.exitStatus) + ")";
        }
    }
    std::string message = errorMessage(output);
    if (!out.failed()) {
        if (timedOut) {
            out.status = "SimErrors";
            out.message = "the simulation ran over the time limit of " + formatNumber(limit) + " s and was halted";
        } else if (!message.empty()) {
            out.status = convergenceFailure(message) ? "ConvergenceFail" : "SimErrors";
            out.message = message;
        }
    }
    if (paused && !out.failed()) {
        // Paused: the circuit stays loaded for Resume (or Reset).
        out.status = "Paused";
        pausedRun = true;
        out.listText = listText(output);
        return out;
    }
    if (!out.failed() && !request.check) {
        const char* cur = lib.curPlot();
        std::string plot = cur ? cur : "";
        if (plot.empty() || plot == "const") {
            out.status = "SimErrors";
            out.message = "ngspice made no results (is there an analysis line?)";
        } else {
            out.analysis = analysisOfPlot(plot);
            out.results = readPlot(lib, plot, spelled);
            if (out.analysis == analysisTitle("AC")) out.operatingPoint = operatingPoint(lib, spelled);
            // A run that made more points than allowed keeps none of them.
            std::size_t points = out.results.vectors.empty() ? 0 : out.results.vectors.front().second.size();
            if (request.pointLimit > 0 && static_cast<double>(points) > request.pointLimit) {
                out.status = "SimErrors";
                out.message = "the simulation made " + std::to_string(points) + " points, more than the limit of " +
                              formatNumber(request.pointLimit) + " (option SimPointLimit)";
                out.results = DataGroup();
            }
        }
    }
    // Let the circuit and its plots go, so that the next run starts afresh.
    if (!lib.exited) {
        lib.send("remcirc");
        lib.send("destroy all");
    }
    out.listText = listText(output);
    if (out.listText.empty()) out.listText = "ngspice simulation of " + request.netlistPath + "\n";
    return out;
}

}  // namespace

RunOutcome NgspiceEngine::run(const RunRequest& request) {
    Library& lib = loaded();
    std::lock_guard<std::mutex> turn(lib.runLock);
    {
        std::lock_guard<std::mutex> g(lib.lock);
        if (lib.exited)
            throw ScriptError("run: the ngspice engine has stopped (exit status " + std::to_string(lib.exitStatus) + ")");
        lib.output.clear();
    }
    RunOutcome out;
    const double limit = request.timeLimit > 0 ? request.timeLimit : timeLimit_;
    std::vector<std::string> lines = netlistTextLines(request.netlist);
    // The first line is the title, even when empty; ngspice would pass over an
    // empty line and take the next as its title.
    if (lines.empty()) lines.push_back("* " + request.netlistPath);
    if (trimmed(lines[0]).empty()) lines[0] = "*";
    if (std::string bad = unsafeLine(lines); !bad.empty()) {
        out.status = "SimErrors";
        out.message = "the ngspice engine does not take the line '" + trimmed(bad) + "' (it reaches outside the run)";
        out.listText = "Netlist " + request.netlistPath + ": " + out.message + "\n";
        return out;
    }
    bool hasEnd = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lowerText(trimmed(lines[i])) == ".end") hasEnd = true;
        lines[i] = inNgspiceDialect(lines[i]);
    }
    if (!hasEnd) lines.push_back(".end");
    SweepPlan sweep;
    std::string sweepError;
    const bool swept = findSweep(lines, sweep, sweepError);
    if (!sweepError.empty()) {
        out.status = "SimErrors";
        out.message = sweepError;
        out.listText = "Netlist " + request.netlistPath + ": " + sweepError + "\n";
        return out;
    }
    if (swept) {
        // The analysis line is the host's to run; a swept parameter the netlist
        // does not define starts at the sweep's first value.
        lines[sweep.line] = "* " + lines[sweep.line];
        if (sweep.parameter && !definesParameter(lines, sweep.target))
            lines.insert(lines.begin() + 1, ".param " + sweep.target + "=" + numberWord(sweep.values.front()));
    }
    const std::map<std::string, std::string> spelled = spellings(lines);

    // Each line its own buffer: ngSpice_Circ takes char**, ended by NULL.
    std::vector<std::vector<char>> buffers;
    std::vector<char*> circuit;
    for (const auto& l : lines) buffers.emplace_back(l.begin(), l.end()), buffers.back().push_back('\0');
    for (auto& b : buffers) circuit.push_back(b.data());
    circuit.push_back(nullptr);

    lib.send("destroy all");
    lib.circ(circuit.data());
    spelled_ = spelled;
    if (swept && !request.check) return runSweep(lib, request, sweep, limit, spelled_);
    return collectRun(lib, request, request.check ? nullptr : "bg_run", limit, spelled_, paused_);
}

RunOutcome NgspiceEngine::resume(const RunRequest& request) {
    Library& lib = loaded();
    std::lock_guard<std::mutex> turn(lib.runLock);
    if (!paused_) throw ScriptError("Resume: ngspice has no paused run");
    paused_ = false;
    const double limit = request.timeLimit > 0 ? request.timeLimit : timeLimit_;
    return collectRun(lib, request, "bg_resume", limit, spelled_, paused_);
}

void NgspiceEngine::reset() {
    Library& lib = loaded();
    std::lock_guard<std::mutex> turn(lib.runLock);
    if (!paused_ || lib.exited) return;
    paused_ = false;
    lib.send("remcirc");
    lib.send("destroy all");
}


}  // namespace vh
