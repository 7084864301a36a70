// The menu built-ins and the scenario sections of the menu model.
#include "menus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

namespace {
// What the scenario sections of this family reach.
struct Scene {
    // Both members are references, so every lambda below that copies a Scene by value still
    // reaches the one model and the family's one sections map, which must outlive those lambdas.
    MenuModel& menus;
    std::map<std::string, Section>& sections;
};
}  // namespace

// ---------------------------------------------------------------- built-ins

void registerMenus(Registry& r, Workbench&, MenuModel& m) {
    // Each built-in captures the model by reference, so the model must outlive the registry;
    // checking DefMenu's options against the menus is left to MenuModel::define.
    r.add(CommandDef{"DefMenu", 1, 3,
                     {{"shortcut", true}, {"immediate"}, {"comgroup", true}, {"norepeat"}, {"id", true}, {"pos", true},
                      {"submenu"}, {"bypos", true}, {"keepid"}, {"force"}},
                     [&m](Interpreter&, const CommandArgs& c) { m.define(c); }, false});
    r.add(CommandDef{"DelMenu", 1, 1, {{"bypos", true}, {"keepid"}, {"force"}},
                     [&m](Interpreter&, const CommandArgs& c) { m.remove(c); }, false});
    r.add(CommandDef{"MoveMenu", 2, 2, {}, [&m](Interpreter&, const CommandArgs& c) {
        long long step = 0;
        // A step beyond a million places either way is refused, so the cast to int below cannot
        // overflow; "2.5" or "x" fails parseWhole and gets the same message.
        if (!parseWhole(c.words[1], step) || std::llabs(step) > 1'000'000)
            throw ScriptError("MoveMenu: '" + c.words[1] + "' is not a number of places");
        m.move(c.words[0], static_cast<int>(step));
    }, false});
    r.add(FunctionDef{"GetMenuItems", 1, 2, [&m](Interpreter&, const std::vector<Value>& a) {
        // An empty value gives the empty path to list; otherwise only the first text of the
        // argument is used as the path.
        std::string path = a[0].empty() ? std::string() : a[0].textAt(0);
        bool recurse = false;
        if (a.size() > 1) {
            std::string opt = argText(a, 1, "GetMenuItems");
            // The option is compared without regard to case, so "RECURSE" also turns recursion on;
            // any other word is an error.
            if (!iequals(opt, "recurse")) throw ScriptError("GetMenuItems: unknown option '" + opt + "' (the option is 'recurse')");
            recurse = true;
        }
        return Value::texts(m.list(path, recurse));
    }});
    r.add(FunctionDef{"GetLastCommand", 0, 1, [&m](Interpreter&, const std::vector<Value>& a) {
        // With no argument the group is "", which names the last repeatable command rather than a
        // group.
        return Value::text(m.lastCommand(a.empty() ? std::string() : argText(a, 0, "GetLastCommand")));
    }});
    r.add(FunctionDef{"GetSimulatorMode", 0, 0, [&m](Interpreter&, const std::vector<Value>&) {
        return Value::text(m.simulatorMode());
    }});
    r.add(FunctionDef{"GetSystemInfo", 0, 0, [&m](Interpreter&, const std::vector<Value>&) {
        // These lists hold whatever the systemInfo and platformFeatures sections last loaded into
        // the model.
        return Value::texts(m.systemInfo);
    }});
    r.add(FunctionDef{"GetPlatformFeatures", 0, 0, [&m](Interpreter&, const std::vector<Value>&) {
        return Value::texts(m.platformFeatures);
    }});
}

// ---------------------------------------------------------------- scenarios

namespace {

// States are set one key at a time, so keys before a bad one stay set when the loop throws;
// setState's invalid_argument becomes a runtime_error prefixed with `where`.
void loadStates(MenuModel& m, const json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": expected an object of states");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_boolean()) throw std::runtime_error(where + "." + it.key() + ": expected true or false");
        try {
            m.setState(it.key(), it.value().get<bool>());
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(where + ": " + e.what());
        }
    }
}

// Keys match names without regard to case and write the value at the same index, so `values` must
// be at least as long as `names`; elements not given keep their old values.
void loadNamed(std::vector<std::string>& values, const std::vector<std::string>& names, const json& j,
               const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::size_t i = 0;
        while (i < names.size() && !iequals(names[i], it.key())) ++i;
        if (i == names.size()) throw std::runtime_error(where + ": unknown element '" + it.key() + "'");
        if (!it.value().is_string()) throw std::runtime_error(where + "." + it.key() + ": expected a text");
        values[i] = it.value().get<std::string>();
    }
}

// Loading such a key always throws; only the save side feeds the record.
Section recordOnly(const std::string& key, std::function<json()> save) {
    return Section{[key](const json&) {
                             throw std::runtime_error(key + " is a key of the record; the run builds it");
                         },
                         std::move(save)};
}

}  // namespace

void addMenuScenario(Family& f, MenuModel& menus) {
    Scene h{menus, f.sections};

    // The model reaches the interpreter through this reference, so choosing an item before this
    // line has no runLine to call.
    menus.runLine = [&in = f.interp](const std::string& line) { return in.runLine(line); };
    f.sections["menus"] = recordOnly("menus", [h]() { return h.menus.record(); });
    // Only path and command are recorded; comgroup and norepeat of a queued choice do not appear.
    f.sections["menuQueue"] = recordOnly("menuQueue", [h]() {
        json q = json::array();
        for (const auto& p : h.menus.pending()) q.push_back(json{{"path", p.path}, {"command", p.command}});
        return q;
    });
    f.sections["states"] = Section{
        [h](const json& j) { loadStates(h.menus, j, "states"); },
        [h]() {
            json o = json::object();
            // Walking stateNames rather than the stored map writes every state, including ones the
            // scenario never set.
            for (const auto& n : MenuModel::stateNames()) o[n] = h.menus.state(n);
            return o;
        }};
    f.sections["simulatorMode"] = Section{
        [h](const json& j) {
            if (!j.is_string()) throw std::runtime_error("simulatorMode: expected \"Veldrane\" or \"DRAVONI\"");
            try {
                h.menus.setSimulatorMode(j.get<std::string>());
            } catch (const std::invalid_argument& e) {
                throw std::runtime_error(std::string("simulatorMode: ") + e.what());
            }
        },
        [h]() { return json(h.menus.simulatorMode()); }};
    // A null save means these values are loaded from the scenario but never written back to the
    // record.
    f.sections["systemInfo"] = Section{
        [h](const json& j) { loadNamed(h.menus.systemInfo, MenuModel::systemInfoNames(), j, "systemInfo"); }, nullptr};
    f.sections["platformFeatures"] = Section{
        [h](const json& j) {
            loadNamed(h.menus.platformFeatures, MenuModel::platformFeatureNames(), j, "platformFeatures");
        },
        nullptr};

    f.steps["menu"] = [h](const json& j) {
        if (!j.is_string()) throw std::runtime_error("menu step: expected an item path such as \"SchemMain|&Edit|&Paste\"");
        h.menus.choose(j.get<std::string>());
    };
    f.steps["key"] = [h](const json& j) {
        // The step must be an object with exactly the two text keys; an extra key fails the size
        // check.
        if (!j.is_object() || !j.contains("window") || !j.contains("key") || !j["window"].is_string() ||
            !j["key"].is_string() || j.size() != 2)
            throw std::runtime_error("key step: expected {\"window\": \"schematic\", \"key\": \"CZ\"}");
        WindowKind w;
        try {
            w = windowKind(j["window"].get<std::string>());
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(std::string("key step: ") + e.what());
        }
        h.menus.press(w, j["key"].get<std::string>());
    };
    // After the new states are in place the queue is run, so choices held back while a simulation
    // ran can proceed once a step changes the states.
    f.steps["states"] = [h](const json& j) {
        loadStates(h.menus, j, "states step");
        h.menus.runPending();
    };
    // Reusing the section's loader gives the step the same checks, with messages prefixed
    // "simulatorMode:".
    f.steps["simulatorMode"] = [h](const json& j) { h.sections["simulatorMode"].load(j); };
}

}  // namespace vh

namespace vh {

void addMenusFamily(Family& f) {
    MenuModel& menus = f.models.get<MenuModel>();
    // The view commands first: the menus family and later families replace
    // the placeholders among them with commands of their models.
    registerViewCommands(f.registry, f.wb);
    registerMenus(f.registry, f.wb, menus);
    // This also binds the model's runLine, so menu commands can only run once the family is fully
    // added.
    addMenuScenario(f, menus);
}

}  // namespace vh
