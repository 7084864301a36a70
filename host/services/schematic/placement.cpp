// Placing instances: Inst, InstPoints, InstPins and the undo brackets
// (Noundo, NoUndo).  Where the user puts a new instance comes from the user's
// part: the answer to "Place" is {"at": [x, y], "orientation": N} (the
// orientation is optional: the one the command gives), or [] when the user
// cancels.
#include "../../lang/errors.h"
#include "../common/fields.h"
#include "schematic_family.h"

#include <algorithm>

namespace vh {

namespace {

using Args = std::vector<Value>;

long whole(const std::string& w, const char* what) {
    double v = 0;
    if (!parseNumber(w, v) || v != static_cast<long>(v) || v < -1e9 || v > 1e9)
        throw ScriptError(std::string("Inst: ") + what + " '" + w + "' is not a whole number");
    return static_cast<long>(v);
}

int orientation(const std::string& w) {
    long o = whole(w, "the orientation");
    if (o < 0 || o > 7) throw ScriptError("Inst: the orientation " + w + " is not 0 to 7");
    return static_cast<int>(o);
}

// The user's click for one placement; false when the user cancels.
bool click(Workbench& wb, const std::string& symbol, int& orient, Point& at) {
    json a = wb.ask("Place", json{{"symbol", symbol}, {"orientation", orient}});
    if (a.is_array() && a.empty()) return false;
    if (!a.is_object() || !a.contains("at") || !a["at"].is_array() || a["at"].size() != 2 || !a["at"][0].is_number_integer() ||
        !a["at"][1].is_number_integer())
        throw HostFault("Place: the answer must be {\"at\": [x, y], \"orientation\": N} or [] to cancel");
    for (auto it = a.begin(); it != a.end(); ++it)
        if (it.key() != "at" && it.key() != "orientation") throw HostFault("Place: unknown key \"" + it.key() + "\" in the answer");
    at = Point{a["at"][0].get<long>(), a["at"][1].get<long>()};
    if (a.contains("orientation")) {
        if (!a["orientation"].is_number_integer() || a["orientation"].get<int>() < 0 || a["orientation"].get<int>() > 7)
            throw HostFault("Place: the orientation must be 0 to 7");
        orient = a["orientation"].get<int>();
    }
    return true;
}

// The instance a function of one instance reads: with no arguments the
// first selected one (none when nothing is selected), with 'handle', H that
// instance (an error when there is none).
const Instance* chosenInstance(Schematic& s, const Args& a, const char* fn) {
    if (a.empty()) {
        auto sel = s.selectedInstances();
        return sel.empty() ? nullptr : sel[0];
    }
    if (a.size() != 2 || !iequals(argText(a, 0, fn), "handle"))
        throw HostFault(std::string(fn) + ": give no argument, or 'handle' and a handle");
    double h = argNumber(a, 1, fn);
    const Instance* inst = s.instance(static_cast<int>(h));
    if (!inst) throw ScriptError(std::string(fn) + ": no instance has handle " + argText(a, 1, fn));
    return inst;
}

}  // namespace

std::vector<std::size_t> pinsInNumberOrder(const Instance& inst) {
    std::vector<std::size_t> order(inst.pins.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&inst](std::size_t x, std::size_t y) {
        double a = 0, b = 0;
        bool na = parseNumber(inst.pins[x].number, a), nb = parseNumber(inst.pins[y].number, b);
        if (na && nb) return a < b;
        return na && !nb;
    });
    return order;
}

void registerSchematicPlacement(Registry& r, Workbench& wb, Desktop& d, SymbolLibrary& lib, UndoState& undo) {
    // Inst [/orient N] [/select] [/norepeat|/repeat] [/nolocal] [/e] [/centre]
    //      [/loc] [/comp] [X Y ORIENT] SYMBOL|FILE [VALUE]
    // Places the symbol (or with /comp the embedded symbol of the schematic
    // FILE) on the current schematic, where the user clicks, or with /loc at X,
    // Y with orientation ORIENT.  The instance takes a copy of the symbol's
    // properties and pins and the next free reference; VALUE, when given, is
    // its `value`.  /select selects it (after the selection); /repeat places
    // copies until the user cancels.  A cancelled placement is not an error:
    // GetLastError() then says "Placement cancelled".
    r.add(CommandDef{"Inst", 1, 5,
                     {{"orient", true}, {"select"}, {"norepeat"}, {"repeat"}, {"nolocal"}, {"e"}, {"centre"}, {"loc"}, {"comp"}},
                     [&wb, &d, &lib](Interpreter& in, const CommandArgs& c) {
                         Schematic* s = d.currentSchematic();
                         if (!s) throw ScriptError("Inst: no schematic is open");
                         std::size_t w = 0;
                         int orient = c.has("orient") ? orientation(c.arg("orient")) : 0;
                         Point at;
                         bool located = c.has("loc");
                         if (located) {
                             if (c.words.size() < 4) throw HostFault("Inst /loc takes X, Y and the orientation before the symbol");
                             at = Point{whole(c.words[0], "x"), whole(c.words[1], "y")};
                             orient = orientation(c.words[2]);
                             w = 3;
                         }
                         if (c.words.size() - w < 1 || c.words.size() - w > 2)
                             throw HostFault("Inst takes a symbol and an optional value after its switches");
                         const std::string& name = c.words[w];
                         std::string value = c.words.size() - w == 2 ? c.words[w + 1] : std::string();
                         const Symbol* sym = nullptr;
                         Symbol embedded;
                         std::string component;
                         if (c.has("comp")) {
                             component = name;
                             embedded = componentSymbol(wb, name, "Inst");
                             sym = &embedded;
                         } else {
                             sym = lib.find(name);
                             if (!sym) throw ScriptError("Inst: there is no symbol '" + name + "'");
                         }
                         bool repeat = c.has("repeat") && !c.has("norepeat") && !located;
                         int placed = 0;
                         do {
                             if (!located && !click(wb, sym->name, orient, at)) {
                                 if (placed == 0) in.endQuietly("Placement cancelled");
                                 return;
                             }
                             Instance i;
                             i.symbol = sym->name;
                             i.props = sym->props;
                             if (const Prop* ref = i.props.find("ref")) i.props.set("ref", nextReference(ref->value, *s));
                             if (!component.empty()) {
                                 i.component = component;
                                 i.props.set("schematic_path", component);
                             }
                             if (!value.empty()) i.props.set("value", value);
                             i.pins = sym->placedPins();
                             i.at = at;
                             i.orientation = orient;
                             Instance& added = s->add(std::move(i));
                             if (c.has("select")) s->select(added.handle);
                             s->modified = true;
                             ++placed;
                         } while (repeat);
                     }});
    // InstPoints(): the first selected instance's place and orientation, [x, y,
    // orientation]; empty when none is selected.
    r.add(FunctionDef{"InstPoints", 0, 0, [&d](Interpreter&, const Args&) {
        Schematic* s = d.currentSchematic();
        if (!s) return Value();
        auto sel = s->selectedInstances();
        if (sel.empty()) return Value();
        return Value::numbers({static_cast<double>(sel[0]->at.x), static_cast<double>(sel[0]->at.y),
                               static_cast<double>(sel[0]->orientation)});
    }});
    // InstPins(['handle', H]): the pin names of the first selected instance (or of
    // instance H) in pin-number order; empty when it has none.
    r.add(FunctionDef{"InstPins", 0, 2, [&d](Interpreter&, const Args& a) {
        Schematic* s = d.currentSchematic();
        const Instance* inst = s ? chosenInstance(*s, a, "InstPins") : nullptr;
        if (!inst || inst->pins.empty()) return Value();
        std::vector<std::string> out;
        for (std::size_t k : pinsInNumberOrder(*inst)) out.push_back(inst->pins[k].name);
        return Value::texts(out);
    }});
    // InstProps(['handle', H]): the names of the properties of the first
    // selected instance (or of instance H) in their order, as spelt; empty
    // when it has none or none is selected.
    r.add(FunctionDef{"InstProps", 0, 2, [&d](Interpreter&, const Args& a) {
        Schematic* s = d.currentSchematic();
        const Instance* inst = s ? chosenInstance(*s, a, "InstProps") : nullptr;
        if (!inst || inst->props.items.empty()) return Value();
        std::vector<std::string> out;
        for (const auto& p : inst->props.items) out.push_back(p.name);
        return Value::texts(out);
    }});
    // GetChildModulePorts(['handle', H]): the module ports of the schematic
    // beneath the first selected instance (or instance H), two texts per
    // port: its name (the port's `value`) and its width (its `bussize`, 1
    // when it has none).  The ports are the instances with `scterm`, in
    // `scterm` order (ties in instance order).  The schematic is the file the
    // instance's `schematic_path` (or its component) names, a relative path
    // taken from the current schematic's folder.  Empty when no instance is
    // chosen, it has no schematic beneath, the file does not exist or it
    // has no module ports; a file that is not a schematic is an error.
    r.add(FunctionDef{"GetChildModulePorts", 0, 2, [&wb, &d](Interpreter&, const Args& a) {
        Schematic* s = d.currentSchematic();
        const Instance* inst = s ? chosenInstance(*s, a, "GetChildModulePorts") : nullptr;
        if (!inst) return Value();
        std::string path = inst->props.value("schematic_path");
        if (path.empty()) path = inst->component;
        if (path.empty()) return Value();
        std::string full = wb.translate(path);
        bool absolute = (full.size() >= 2 && full[1] == ':') || (!full.empty() && (full[0] == '\\' || full[0] == '/'));
        if (!absolute && !s->path.empty()) {
            auto cut = s->path.find_last_of("\\/");
            if (cut != std::string::npos) full = s->path.substr(0, cut + 1) + full;
        }
        const std::string* text = nullptr;
        try {
            text = wb.files.read(wb.files.key(full));
        } catch (const ScriptError&) {
            return Value();  // a path outside the sandbox names no file here
        }
        if (!text) return Value();
        SchematicFile child = readSchematic(*text, "GetChildModulePorts: '" + path + "'");
        struct Port {
            double order;
            bool numbered;
            std::string name, width;
        };
        std::vector<Port> ports;
        for (const auto& i : child.doc.instances) {
            const std::string* scterm = i.props.get("scterm");
            if (!scterm) continue;
            Port p{0, false, i.props.value("value"), i.props.value("bussize")};
            p.numbered = parseNumber(*scterm, p.order);
            if (p.width.empty()) p.width = "1";
            ports.push_back(p);
        }
        std::stable_sort(ports.begin(), ports.end(), [](const Port& x, const Port& y) {
            if (x.numbered && y.numbered) return x.order < y.order;
            return x.numbered && !y.numbered;
        });
        std::vector<std::string> out;
        for (const auto& p : ports) {
            out.push_back(p.name);
            out.push_back(p.width);
        }
        return out.empty() ? Value() : Value::texts(out);
    }});
    // Noundo: the next change is not offered to undo.  NoUndo /nocapture ...
    // NoUndo /release: the changes between are one step that undo does not
    // see; a bracket left open is shown in the record.
    r.add(CommandDef{"NoUndo", 0, 0, {{"nocapture"}, {"release"}}, [&undo](Interpreter&, const CommandArgs& c) {
        if (c.has("nocapture") && c.has("release")) throw HostFault("NoUndo: /nocapture or /release, not both");
        if (c.has("nocapture")) ++undo.open;
        if (c.has("release")) {
            if (undo.open == 0) throw ScriptError("NoUndo /release: no bracket is open");
            --undo.open;
        }
    }});
}

}  // namespace vh
