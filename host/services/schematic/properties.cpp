// The property and selection built-ins of the current schematic: PropValues,
// PropValue, HasProperty, PropFlags, SelectCount, SelectedProperties,
// ReadSchemProp; Prop, DelProp, WriteSchemProp, Select, Unselect.
#include <algorithm>

#include "../../lang/errors.h"
#include "../common/fields.h"
#include "schematic_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// The schematic in view; a script error naming the built-in when none is open.
Schematic& current(Desktop& d, const char* fn) {
    Schematic* s = d.currentSchematic();
    if (!s) throw ScriptError(std::string(fn) + ": no schematic is open");
    return *s;
}

// A property of an instance as scripts read it: `handle` is the handle.
const std::string* read(const Instance& i, const std::string& name, std::string& scratch) {
    if (iequals(name, "handle")) {
        scratch = std::to_string(i.handle);
        return &scratch;
    }
    return i.props.get(name);
}

std::vector<Instance*> selectedOrFail(Schematic& s, const char* fn) {
    std::vector<Instance*> sel = s.selectedInstances();
    if (sel.empty()) throw ScriptError(std::string(fn) + ": no instance is selected");
    return sel;
}

// The flags of `Prop`'s switches for a property: made now (`fresh`) or there before.
unsigned newFlags(const CommandArgs& c, const Instance& i, unsigned old, bool fresh) {
    unsigned flags = old;
    long long given = 0;
    if (c.has("flags") && parseWhole(c.arg("flags"), given)) {
        flags = static_cast<unsigned>(given);  // checked by Prop before any change
    } else if (c.has("flags")) {
        const Prop* src = i.props.find(c.arg("flags"));
        unsigned display = src ? src->flags & prop_flags::kDisplay : 0;
        flags = (flags & ~prop_flags::kDisplay) | display;
    }
    if (c.has("hide") || (c.has("hidenew") && fresh)) flags |= prop_flags::kHidden;
    if (c.has("show")) flags &= ~prop_flags::kHidden;
    if (c.has("code")) {
        double code = 0;
        if (!parseNumber(c.arg("code"), code) || code != static_cast<long>(code))
            throw ScriptError("Prop: /code takes a whole number, not '" + c.arg("code") + "'");
        unsigned bits = static_cast<unsigned>(static_cast<long>(code)) & 3u;
        flags = (flags & ~prop_flags::kCodeMask) | (bits << prop_flags::kCodeShift);
    }
    return flags;
}

}  // namespace

void registerSchematicProperties(Registry& r, Desktop& d) {
    // PropValues(NAME): NAME of each selected instance in selection order ('' where
    // it has none).  PropValues(NAME, FILTER [, VALUE]): NAME of every instance
    // that has the property FILTER (equal to VALUE, without regard to case).
    // 'handle' names the handle.  No instance gives one empty text.
    r.add(FunctionDef{"PropValues", 1, 3, [&d](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "PropValues");
        std::vector<std::string> out;
        std::string scratch;
        if (Schematic* s = d.currentSchematic()) {
            if (a.size() == 1) {
                for (Instance* i : s->selectedInstances()) {
                    const std::string* v = read(*i, name, scratch);
                    out.push_back(v ? *v : std::string());
                }
            } else {
                std::string filter = argText(a, 1, "PropValues");
                bool byValue = a.size() > 2;
                std::string wanted = byValue ? argText(a, 2, "PropValues") : std::string();
                for (const Instance& i : s->instances) {
                    std::string fscratch;
                    const std::string* f = read(i, filter, fscratch);
                    if (!f || (byValue && !iequals(*f, wanted))) continue;
                    const std::string* v = read(i, name, scratch);
                    out.push_back(v ? *v : std::string());
                }
            }
        }
        if (out.empty()) out.emplace_back();
        return Value::texts(out);
    }});
    // PropValue(NAME): NAME of the first selected instance; '' when it has none.
    r.add(FunctionDef{"PropValue", 1, 1, [&d](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "PropValue");
        std::string scratch;
        if (Schematic* s = d.currentSchematic()) {
            auto sel = s->selectedInstances();
            if (!sel.empty())
                if (const std::string* v = read(*sel[0], name, scratch)) return Value::text(*v);
        }
        return Value::text("");
    }});
    // HasProperty(NAME): 1 when the first selected instance has it, else 0.
    r.add(FunctionDef{"HasProperty", 1, 1, [&d](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "HasProperty");
        if (Schematic* s = d.currentSchematic()) {
            auto sel = s->selectedInstances();
            if (!sel.empty()) return Value::number(sel[0]->props.find(name) || iequals(name, "handle") ? 1 : 0);
        }
        return Value::number(0);
    }});
    // PropFlags(NAME): the flags of NAME on each selected instance (0 where it has none).
    r.add(FunctionDef{"PropFlags", 1, 1, [&d](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "PropFlags");
        std::vector<double> out;
        if (Schematic* s = d.currentSchematic())
            for (Instance* i : s->selectedInstances()) {
                const Prop* p = i->props.find(name);
                out.push_back(p ? p->flags : 0);
            }
        return out.empty() ? Value::number(0) : Value::numbers(out);
    }});
    // SelectCount(['instances']): how many instances are selected.
    r.add(FunctionDef{"SelectCount", 0, 1, [&d](Interpreter&, const Args& a) {
        if (!a.empty()) {
            std::string kind = argText(a, 0, "SelectCount");
            if (!kind.empty() && !iequals(kind, "instances"))
                throw HostFault("SelectCount: the kind '" + kind + "' is not modelled");
        }
        Schematic* s = d.currentSchematic();
        return Value::number(s ? static_cast<double>(s->selectedInstances().size()) : 0);
    }});
    // SelectedProperties(): three texts per selected property text: the
    // instance's handle, the property's name, its value.  Empty when none.
    r.add(FunctionDef{"SelectedProperties", 0, 0, [&d](Interpreter&, const Args&) {
        std::vector<std::string> out;
        if (Schematic* s = d.currentSchematic())
            for (const auto& [h, name] : s->propertySelection)
                if (const Instance* i = s->instance(h))
                    if (const Prop* p = i->props.find(name)) {
                        out.push_back(std::to_string(h));
                        out.push_back(p->name);
                        out.push_back(p->value);
                    }
        return out.empty() ? Value() : Value::texts(out);
    }});
    // ReadSchemProp(NAME): 'path' the schematic's file ('' while untitled),
    // 'reference' its place in the hierarchy ('' at the top), else its property.
    r.add(FunctionDef{"ReadSchemProp", 1, 1, [&d](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "ReadSchemProp");
        Schematic& s = current(d, "ReadSchemProp");
        if (iequals(name, "path")) return Value::text(s.path);
        if (iequals(name, "reference")) return Value::text(s.reference);
        return Value::text(s.props.value(name));
    }});
    // WriteSchemProp NAME VALUE [create]: sets a property of the schematic;
    // one it lacks only with the word `create`, which adds it.
    r.add(CommandDef{"WriteSchemProp", 2, 3, {}, [&d](Interpreter&, const CommandArgs& c) {
        bool create = c.words.size() > 2;
        if (create && !iequals(c.words[2], "create"))
            throw HostFault("WriteSchemProp: the third word is 'create', not '" + c.words[2] + "'");
        Schematic& s = current(d, "WriteSchemProp");
        if (c.words[0].empty()) throw ScriptError("WriteSchemProp: the property needs a name");
        if (!create && !s.props.find(c.words[0]))
            throw ScriptError("WriteSchemProp: the schematic has no property '" + c.words[0] + "' (the word create adds it)");
        s.props.set(c.words[0], c.words[1]);
        s.modified = true;
    }});

    // Prop [/hide|/show|/hidenew] [/flags FROM|N] [/code N] [/toggle] [/noadd]
    //      [/pinloc K] NAME [VALUE]:
    // sets NAME on every selected instance.  /flags gives it the display flags
    // of property FROM, or with a whole number N those flags; /toggle shows a
    // hidden property and hides a shown one; /noadd changes only instances
    // that have it; /pinloc K shows its text beside the instance's pin K
    // (1-based, in pin-number order).
    r.add(CommandDef{"Prop", 1, 2,
                     {{"hide"}, {"show"}, {"hidenew"}, {"flags", true}, {"code", true}, {"toggle"}, {"noadd"}, {"pinloc", true}},
                     [&d](Interpreter&, const CommandArgs& c) {
                         Schematic& s = current(d, "Prop");
                         const std::string& name = c.words[0];
                         bool toggle = c.has("toggle");
                         if (!toggle && c.words.size() < 2 && !c.has("hide") && !c.has("show") && !c.has("code"))
                             throw ScriptError("Prop: no value for " + name);
                         long long pinloc = 0;
                         if (c.has("pinloc") && (!parseWhole(c.arg("pinloc"), pinloc) || pinloc < 1))
                             throw ScriptError("Prop: /pinloc takes a pin number from 1, not '" + c.arg("pinloc") + "'");
                         long long given = 0;
                         if (c.has("flags") && parseWhole(c.arg("flags"), given) && (given < 0 || given > 0xFFFFFFFFLL))
                             throw ScriptError("Prop: /flags " + c.arg("flags") + " is not a property's flags");
                         auto selected = selectedOrFail(s, "Prop");
                         for (Instance* i : selected)
                             if (pinloc > static_cast<long long>(i->pins.size()))
                                 throw ScriptError("Prop: " + i->ref() + " has no pin " + c.arg("pinloc"));
                         for (Instance* i : selected) {
                             Prop* p = i->props.find(name);
                             if (!p && c.has("noadd")) continue;
                             bool fresh = !p;
                             unsigned old = p ? p->flags : 0;
                             if (!p) p = &i->props.set(name, "");
                             if (c.words.size() > 1) p->value = c.words[1];
                             p->flags = newFlags(c, *i, old, fresh);
                             if (toggle) p->flags ^= prop_flags::kHidden;
                             if (pinloc) p->pin = static_cast<int>(pinloc);
                         }
                         s.modified = true;
                     }});
    // DelProp [/quiet] NAME: removes NAME from the selected instances; without
    // /quiet an instance that does not have it is an error.
    r.add(CommandDef{"DelProp", 1, 1, {{"quiet"}}, [&d](Interpreter&, const CommandArgs& c) {
        Schematic& s = current(d, "DelProp");
        bool any = false;
        for (Instance* i : s.selectedInstances()) {
            if (iequals(c.words[0], "ref") || iequals(c.words[0], "handle"))
                throw ScriptError("DelProp: " + c.words[0] + " cannot be deleted");
            if (!i->props.erase(c.words[0]) && !c.has("quiet"))
                throw ScriptError("DelProp: " + i->ref() + " has no property " + c.words[0]);
            any = true;
        }
        if (any) s.modified = true;
    }});
    // Select [/all] [/prop NAME VALUE]: adds instances to the selection, last:
    // all of them, or those whose NAME is VALUE ('handle' names the handle).
    r.add(CommandDef{"Select", 0, 1, {{"all"}, {"prop", true}}, [&d](Interpreter&, const CommandArgs& c) {
        Schematic& s = current(d, "Select");
        if (c.has("all")) {
            for (const Instance& i : s.instances) s.select(i.handle);
            return;
        }
        if (!c.has("prop") || c.words.size() != 1) throw HostFault("Select: give /all, or /prop NAME VALUE");
        std::string scratch;
        for (const Instance& i : s.instances) {
            const std::string* v = read(i, c.arg("prop"), scratch);
            if (v && iequals(*v, c.words[0])) s.select(i.handle);
        }
    }});
    // delete: removes the selected instances.
    r.add(CommandDef{"delete", 0, 0, {}, [&d](Interpreter&, const CommandArgs&) {
        Schematic& s = current(d, "delete");
        std::vector<int> gone = s.selection;
        for (int h : gone) s.remove(h);
        s.propertySelection.clear();
        if (!gone.empty()) s.modified = true;
    }});
    // Unselect [/wires] [/rectmode]: clears the selection (instances and property texts).
    r.add(CommandDef{"Unselect", 0, 0, {{"wires"}, {"rectmode"}}, [&d](Interpreter&, const CommandArgs&) {
        if (Schematic* s = d.currentSchematic()) {
            s->unselectAll();
            s->propertySelection.clear();
        }
    }});
}

}  // namespace vh
