// The simulator family's dialogs (the analysis dialogs, RestartTranDialog,
// OptionsDialog, UpDownDialog), SelectSimulator, and its scenario section
// "simulator": the status, options and the prepared results of the runs.
#include "simulator_family.h"
#include "../models/definitions.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "../../lang/errors.h"
#include "../../lang/interp.h"
#include "../common/scenario_json.h"
#include "ngspice_engine.h"

namespace vh {

namespace {

using Args = std::vector<Value>;
using namespace sj;

std::vector<std::string> textsAnswer(Workbench& wb, const std::string& dialog, const Args& a, const char* shape) {
    json ans = wb.ask(dialog, argsJson(a));
    if (!ans.is_array()) throw HostFault(dialog + ": answer " + shape);
    std::vector<std::string> out;
    for (const auto& e : ans) {
        if (e.is_string()) out.push_back(e.get<std::string>());
        else if (e.is_number()) out.push_back(formatNumber(e.get<double>()));
        else throw HostFault(dialog + ": answer " + shape);
    }
    return out;
}

// The text window with its analysis lines (.tran, .ac, .dc, .noise, .op, .tf,
// .sens, .pz) replaced by LINES, which go where the first one stood (at the
// end when there was none).
std::string replaceAnalyses(const std::string& text, const std::vector<std::string>& lines) {
    std::istringstream in(text);
    std::vector<std::string> kept;
    std::size_t at = std::string::npos;
    for (std::string line; std::getline(in, line);) {
        if (!readAnalyses(line).empty()) {
            if (at == std::string::npos) at = kept.size();
            continue;
        }
        kept.push_back(line);
    }
    if (at == std::string::npos) at = kept.size();
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
    std::string out;
    for (const auto& l : kept) out += l + "\n";
    return out;
}

RunOutcome outcomeFromJson(const json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": a run's result is an object");
    onlyKeys(j, where, {"status", "message", "list", "analysis", "group", "title", "vectors", "stats"});
    RunOutcome o;
    o.status = text(j, "status", where, "Complete");
    static const char* statuses[] = {"Complete", "Warnings", "SimErrors", "ConvergenceFail"};
    bool known = false;
    for (const char* s : statuses) known = known || o.status == s;
    if (!known) throw std::runtime_error(where + ".status: Complete, Warnings, SimErrors or ConvergenceFail");
    o.message = text(j, "message", where);
    o.listText = text(j, "list", where);
    o.analysis = text(j, "analysis", where);
    o.results.name = text(j, "group", where);
    o.results.title = text(j, "title", where);
    if (j.contains("vectors")) loadGroupVectors(o.results, j["vectors"], where + ".vectors");
    if (j.contains("stats")) {
        if (!j["stats"].is_array()) throw std::runtime_error(where + ".stats: expected a list of numbers");
        for (const auto& x : j["stats"]) {
            if (!x.is_number()) throw std::runtime_error(where + ".stats: expected a list of numbers");
            o.stats.push_back(x.get<double>());
        }
    }
    return o;
}

}  // namespace

void registerSimulatorDialogs(Registry& r, Workbench& wb, MenuModel& menus, Desktop& desktop) {
    // selectAnalysis(), SelectDravoniAnalysis(): the analysis dialogs of the two
    // engines.  Answer the button, 2 Run, 1 OK, 0 Cancel; or {"button": N,
    // "analyses": [LINE...]}: on OK or Run the lines replace the analysis lines
    // of the current schematic's text window.
    for (const char* name : {"selectAnalysis", "SelectDravoniAnalysis"}) {
        std::string n = name;
        r.add(FunctionDef{n, 0, 0, [&wb, &desktop, n](Interpreter&, const Args& a) {
            const char* shape = "2 (Run), 1 (OK), 0 (Cancel) or {\"button\": N, \"analyses\": [LINE...]}";
            json ans = wb.ask(n, argsJson(a));
            std::vector<std::string> lines;
            bool setLines = false;
            if (ans.is_object()) {
                for (const auto& [k, v] : ans.items())
                    if (k != "button" && k != "analyses") throw HostFault(n + ": answer " + shape);
                if (ans.contains("analyses")) {
                    if (!ans["analyses"].is_array()) throw HostFault(n + ": answer " + shape);
                    for (const auto& l : ans["analyses"]) {
                        if (!l.is_string()) throw HostFault(n + ": answer " + shape);
                        lines.push_back(l.get<std::string>());
                    }
                    setLines = true;
                }
                ans = ans.contains("button") ? ans["button"] : json(1);
            }
            if (ans.is_array() && ans.size() == 1) ans = ans[0];
            double b = -1;
            if (ans.is_number()) b = ans.get<double>();
            else if (ans.is_string()) parseNumber(ans.get<std::string>(), b);
            if (b != 0 && b != 1 && b != 2) throw HostFault(n + ": answer " + shape);
            if (setLines && b != 0) {
                Schematic* s = desktop.currentSchematic();
                if (!s) throw HostFault(n + ": analyses answered with no schematic open");
                s->text = replaceAnalyses(s->text, lines);
                s->modified = true;
            }
            return Value::number(b);
        }});
    }
    // RestartTranDialog(STOP): the new stop time; [STOP] or [] (cancel).
    r.add(FunctionDef{"RestartTranDialog", 1, 1, [&wb](Interpreter&, const Args& a) {
        auto t = textsAnswer(wb, "RestartTranDialog", a, "[STOP] or [] (cancel)");
        if (t.size() > 1) throw HostFault("RestartTranDialog: answer [STOP] or [] (cancel)");
        return t.empty() ? Value::emptyText() : Value::text(t[0]);
    }});
    // OptionsDialog(): the general options; answer ["NAME=VALUE", ...] (each
    // stored as Set stores it) or [] (cancel).  Gives 1 on OK, 0 on cancel.
    r.add(FunctionDef{"OptionsDialog", 0, 0, [&wb](Interpreter&, const Args& a) {
        auto t = textsAnswer(wb, "OptionsDialog", a, "[\"NAME=VALUE\", ...] or [] (cancel)");
        if (t.empty()) return Value::number(0);
        for (const auto& s : t) {
            auto eq = s.find('=');
            if (eq == std::string::npos || eq == 0) throw HostFault("OptionsDialog: '" + s + "' is not NAME=VALUE");
            wb.setOption(s.substr(0, eq), s.substr(eq + 1), false);
        }
        return Value::number(1);
    }});
    // UpDownDialog(ITEMS, TITLE): the items in the order the user put them; [] cancels.
    r.add(FunctionDef{"UpDownDialog", 2, 2, [&wb](Interpreter&, const Args& a) {
        auto t = textsAnswer(wb, "UpDownDialog", a, "the items in their new order, or [] (cancel)");
        if (t.empty()) return Value::emptyText();
        std::vector<std::string> given;
        for (std::size_t i = 0; i < a[0].size(); ++i) given.push_back(a[0].textAt(i));
        std::vector<std::string> sortedGiven = given, sortedAnswer = t;
        std::sort(sortedGiven.begin(), sortedGiven.end());
        std::sort(sortedAnswer.begin(), sortedAnswer.end());
        if (sortedGiven != sortedAnswer) throw HostFault("UpDownDialog: the answer must hold the items given, in a new order");
        return Value::texts(t);
    }});
    // SelectSimulator Veldrane|DRAVONI: the engine the schematic is drawn for.
    r.add(CommandDef{"SelectSimulator", 1, 1, {}, [&menus](Interpreter&, const CommandArgs& c) {
        try {
            menus.setSimulatorMode(c.words[0]);
        } catch (const std::invalid_argument& e) {
            throw ScriptError(std::string("SelectSimulator: ") + e.what());
        }
    }});
}

void addSimulatorFamily(Family& f) {
    Simulator& sim = f.models.get<Simulator>();
    DataGroups& data = f.models.get<DataGroups>();
    MenuModel& menus = f.models.get<MenuModel>();
    // A real engine finds the library models a netlist uses in the installed
    // model libraries, as the workbench's simulator does.
    // They are read again only when the installed list or a file's text changed.
    struct Read {
        std::string fingerprint;
        std::map<std::string, std::vector<std::string>> definitions;
        bool done = false;
    };
    sim.libraryDefinitions = [&wb = f.wb, &models = f.models.get<ModelLibraries>(), read = std::make_shared<Read>()]() -> const std::map<std::string, std::vector<std::string>>& {
        std::string now = librariesFingerprint(wb, models);
        if (!read->done || now != read->fingerprint) {
            read->definitions = libraryDefinitions(wb, models);
            read->fingerprint = std::move(now);
            read->done = true;
        }
        return read->definitions;
    };
    registerRunBuiltins(f.registry, f.wb, sim, data, menus);
    registerSimulatorDialogs(f.registry, f.wb, menus, f.models.get<Desktop>());
    f.sections["simulator"] = Section{
        [&sim](const json& j) {
            const std::string w = "simulator";
            if (!j.is_object()) throw std::runtime_error(w + ": expected an object");
            onlyKeys(j, w, {"engine", "status", "options", "runs"});
            // "engine": "prepared" (the default: results the scenario gives) or
            // "ngspice" (a real simulation of each netlist).
            const std::string engine = text(j, "engine", w, "prepared");
            // VELDRANE_ENGINES=prepared (set by the fuzzers) keeps real simulators out.
            const char* only = std::getenv("VELDRANE_ENGINES");
            if (engine == "ngspice" && only && std::string(only) == "prepared")
                throw std::runtime_error(w + ".engine: the ngspice engine is turned off here (VELDRANE_ENGINES=prepared)");
            if (engine == "ngspice") sim.engine = std::make_unique<NgspiceEngine>();
            else if (engine != "prepared") throw std::runtime_error(w + ".engine: \"prepared\" or \"ngspice\"");
            sim.status = text(j, "status", w);
            if (j.contains("options")) {
                if (!j["options"].is_object()) throw std::runtime_error(w + ".options: expected an object of texts");
                for (const auto& [k, v] : j["options"].items()) sim.options[lower(k)] = text(j["options"], k.c_str(), w + ".options");
            }
            if (j.contains("runs")) {
                if (!j["runs"].is_array()) throw std::runtime_error(w + ".runs: expected a list of results");
                PreparedEngine* p = sim.prepared();
                if (!p) throw std::runtime_error(w + ".runs: the engine in use takes no prepared results");
                for (std::size_t i = 0; i < j["runs"].size(); ++i)
                    p->runs.push_back(outcomeFromJson(j["runs"][i], w + ".runs[" + std::to_string(i) + "]"));
            }
        },
        [&sim]() {
            json netlists = json::array();
            if (PreparedEngine* p = sim.prepared())
                for (const auto& n : p->received) netlists.push_back(n);
            json analyses = json::array();
            for (const auto& a : sim.analyses) {
                json params = json::object();
                for (const auto& [k, v] : a.params) params[k] = v;
                analyses.push_back(json{{"kind", a.kind}, {"params", params}});
            }
            return json{{"status", sim.status}, {"netlist", sim.netlist}, {"listFile", sim.listFile},
                        {"group", sim.group}, {"analyses", analyses}, {"netlists", netlists}};
        }};
}

}  // namespace vh
