// Host commands that menu command lines name, as a table: each with exactly
// the switches and words the menus use.  They are recorded in the run's calls.
//
// Two kinds stand here:
// - commands whose only effect is on the view (zooming, panning, rotating,
//   undo, showing windows and help): recording them is all they do here;
// - placeholders, marked below by the family that will model them (schematic,
//   graph, simulator, data): they check their switches and words and are
//   recorded, nothing more.  That family registers the command with its
//   model: an entry of this table never replaces a command already
//   registered, and a later registration replaces it.
#include <cmath>

#include "../../lang/errors.h"
#include "menus.h"

namespace vh {

namespace {

enum class Words { Any, Numbers, OneOf };

struct ViewCommand {
    const char* name;
    int minWords;
    int maxWords;
    std::vector<SwitchSpec> switches;
    Words words = Words::Any;
    std::vector<std::string> allowed = {};  // for Words::OneOf, compared without regard to case
};

const std::vector<ViewCommand>& viewCommands() {
    static const std::vector<ViewCommand> table = {
        // --- the view
        {"zoom", 1, 1, {}, Words::OneOf, {"in", "out", "full", "rectbutton"}},
        {"pan", 2, 2, {}, Words::Numbers},
        {"rotinst", 0, 1, {}, Words::Numbers},
        {"undo", 0, 0, {}},
        {"redo", 0, 0, {}},
        {"textwin", 1, 1, {}, Words::OneOf, {"toggle"}},
        {"SizeGraph", 4, 4, {{"axisid", true}, {"xfull"}, {"yfull"}}, Words::Numbers},
        {"cursormode", 1, 1, {}, Words::OneOf, {"toggle", "step", "stepref", "stepShift", "stepRefShift"}},
        {"ClearMessageWindow", 0, 0, {}},
        {"ShowSimulatorWindow", 0, 0, {}},
        {"OpenDravoniStatusBox", 0, 0, {}},
        {"savedesk", 0, 0, {}},
        {"restdesk", 0, 0, {}},
        {"about", 0, 0, {}},
        {"help", 0, 0, {{"context", true}}},

        // --- placeholders for the schematic family
        {"NewSchem", 0, 0, {{"newWindow"}}},
        {"Save", 0, 0, {{"all"}, {"interactive"}}},
        {"Close", 0, 0, {}},
        {"CloseSheet", 0, 0, {}},
        {"copy", 0, 0, {}},
        {"delete", 0, 0, {}},
        {"detach", 0, 0, {}},
        {"editcopy", 0, 0, {{"mono"}}},
        {"editcut", 0, 0, {}},
        {"editpaste", 0, 0, {}},
        {"move", 0, 0, {{"mode", true}}},
        {"wire", 0, 0, {{"mode"}}},
        {"select", 0, 0, {{"all"}, {"prop", true}}},
        {"unselect", 0, 0, {{"wires"}, {"rectmode"}}},
        {"prop", 1, 1, {{"toggle"}, {"noadd"}, {"hide"}}},
        {"delprop", 1, 1, {}},
        {"protect", 0, 0, {}},
        {"inst", 1, 1, {{"select"}, {"norepeat"}}},
        {"anno", 0, 0, {{"bypos"}}},
        {"SetHighlight", 1, 1, {{"clearallopen"}}, Words::Numbers},
        {"NewSymbol", 0, 0, {}},
        {"DrawPin", 0, 0, {}},
        {"DrawArc", 1, 1, {}, Words::Numbers},

        // --- placeholders for the graph family
        {"AddLegend", 0, 0, {{"autowidth"}, {"font", true}}},
        {"CloseGraphSheet", 0, 0, {}},
        {"copyclipgraph", 0, 0, {{"mono"}, {"mark"}}},
        {"NewAxis", 0, 0, {}},
        {"NewGraphWindow", 0, 0, {}},
        {"NewGrid", 0, 0, {}},
        {"plot", 0, 0, {{"newsheet"}}},
        {"SelectLegends", 0, 0, {{"unselect"}}},
        {"UnHighlightCurves", 0, 0, {}},

        // --- placeholders for the simulator family
        {"pause", 0, 0, {}},
        {"resume", 0, 0, {}},
        {"abort", 0, 0, {}},
        {"AbortDRAVONI", 0, 0, {}},
        {"run", 0, 1, {{"nofocus"}, {"nostatus"}}},

        // --- placeholders for the data and model-library families
        {"keepgroup", 0, 0, {}},
        {"LoadModelIndex", 0, 0, {}},

        // --- placeholder for the workbench's own life cycle
        {"quit", 0, 0, {}},
    };
    return table;
}

void checkWords(const ViewCommand& vc, const CommandArgs& c) {
    for (const auto& w : c.words) {
        if (vc.words == Words::Numbers) {
            double d = 0;
            if (!parseNumber(w, d)) throw ScriptError(std::string(vc.name) + ": '" + w + "' is not a number");
        } else if (vc.words == Words::OneOf) {
            bool ok = false;
            for (const auto& a : vc.allowed) ok = ok || iequals(a, w);
            if (!ok) throw ScriptError(std::string(vc.name) + ": unknown word '" + w + "'");
        }
    }
    for (const auto& s : c.switches) {
        if ((s.name == "axisid" || s.name == "context") && !s.arg.empty()) {
            double d = 0;
            if (!parseNumber(s.arg, d)) throw ScriptError(std::string(vc.name) + ": /" + s.name + " '" + s.arg + "' is not a number");
        }
    }
}

// A document or file that the workbench shows in a viewer: it must exist.
void checkFile(Workbench& wb, const char* cmd, const std::string& path) {
    std::string key = wb.files.key(wb.translate(path));
    if (!wb.files.isFile(key)) throw ScriptError(std::string(cmd) + ": cannot open '" + path + "'");
}

}  // namespace

void registerViewCommands(Registry& r, Workbench& wb) {
    for (const auto& vc : viewCommands()) {
        if (r.command(vc.name)) continue;  // modelled by its family
        const ViewCommand* p = &vc;
        r.add(CommandDef{vc.name, vc.minWords, vc.maxWords, vc.switches,
                         [p](Interpreter&, const CommandArgs& c) { checkWords(*p, c); }});
    }
    // viewfile [/e] FILE: shows a text file in the workbench's file viewer.
    r.add(CommandDef{"viewfile", 1, 1, {{"e"}}, [&wb](Interpreter&, const CommandArgs& c) { checkFile(wb, "viewfile", c.words[0]); }});
    // EditFile [/e] FILE: opens a file in the workbench's text editor; a file
    // that does not exist opens as a new document of that name.
    r.add(CommandDef{"EditFile", 1, 1, {{"e"}}, [](Interpreter&, const CommandArgs&) {}});
    // OpenDocument PATH: opens a document (a manual) in the system's viewer and
    // returns at once; the host opens nothing.
    r.add(CommandDef{"OpenDocument", 1, 1, {}, [&wb](Interpreter&, const CommandArgs& c) {
        checkFile(wb, "OpenDocument", c.words[0]);
    }});
}

}  // namespace vh
