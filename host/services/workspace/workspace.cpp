// Workspace settings: locks, configuration collections, settings sections, key definitions,
// toolbar buttons, the busy cursor, and the menu editor and add/remove
// dialogs.  docs/workspace.md describes them.
#include "workspace.h"

#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

namespace {
// What the scenario sections of this family reach.
struct Scene {
    // Scene holds references only, and each section's lambdas copy it, so this Workbench and the
    // Workspace below must outlive the family's sections.
    Workbench& wb;
    Workspace& workspace;
};
}  // namespace

using json = nlohmann::json;

// The component toolbar starts with these fourteen "NAME;DESCRIPTION" rows; a scenario's
// toolButtons section replaces the whole list.
Workspace::Workspace()
    : toolButtons{"res;Resistor",          "cap;Capacitor",          "ind;Inductor",
                  "gnd;Ground",            "term;Terminal",          "vsrc;Voltage Source",
                  "isrc;Current Source",   "dio;Diode",              "npn;NPN Transistor",
                  "pnp;PNP Transistor",    "nmos;N-Channel MOSFET",  "pmos;P-Channel MOSFET",
                  "opamp;Op-Amp",          "probe;Voltage Probe"} {}

// A linear scan matching names without regard to case; the first match wins. The returned pointer
// points into `collections` and stops being valid once that vector grows.
std::vector<std::string>* Workspace::collection(const std::string& name) {
    for (auto& [k, lines] : collections)
        if (iequals(k, name)) return &lines;
    return nullptr;
}

// Erases only the first collection whose name matches and then stops; an unknown name changes
// nothing.
void Workspace::deleteCollection(const std::string& name) {
    for (auto it = collections.begin(); it != collections.end(); ++it)
        if (iequals(it->first, name)) {
            collections.erase(it);
            return;
        }
}

// A section made here keeps the name as this caller spelled it and goes to the end of `settings`.
// The pointer is only good until the next section is added.
std::vector<Workspace::Setting>* Workspace::settingsSection(const std::string& name, bool make) {
    for (auto& [k, section] : settings)
        if (iequals(k, name)) return &section;
    if (!make) return nullptr;
    settings.emplace_back(name, std::vector<Setting>{});
    return &settings.back().second;
}

// A key already present keeps its first spelling and position and only takes the new value.
// Writing "Width" = 1 and then "WIDTH" = 2 leaves one entry "Width" = 2.
void Workspace::writeSetting(const std::string& section, const std::string& key, const std::string& value) {
    auto* s = settingsSection(section, true);
    for (auto& e : *s)
        if (iequals(e.key, key)) {
            e.value = value;
            return;
        }
    s->push_back(Setting{key, value});
}

// Uses make = false so that deleting from a missing section creates no empty one. A section whose
// last key is removed stays in `settings`.
void Workspace::deleteSetting(const std::string& section, const std::string& key) {
    auto* s = settingsSection(section, false);
    if (!s) return;
    for (auto it = s->begin(); it != s->end(); ++it)
        if (iequals(it->key, key)) {
            s->erase(it);
            return;
        }
}

// Redefinition matches without regard to case and keeps the key's first spelling and place, so
// GetKeyDefs lists keys in the order they were first defined.
void Workspace::defineKey(const std::string& key, const std::string& command) {
    for (auto& [k, c] : keys)
        if (iequals(k, key)) {
            c = command;
            return;
        }
    keys.emplace_back(key, command);
}

// Joins each key and command at ';'. Key names cannot hold ';', so a reader splitting at the first
// ';' gets the key back, as the `keys` scenario section does.
std::vector<std::string> Workspace::keyDefs() const {
    std::vector<std::string> out;
    for (const auto& [k, c] : keys) out.push_back(k + ";" + c);
    return out;
}

namespace {

// A line of a collection or a key command: one line, no tab (the host's tables
// split at tabs).
void checkLine(const std::string& s, const std::string& what) {
    // Only CR and LF are refused; `what` names the offending argument in the message.
    if (s.find_first_of("\n\r") != std::string::npos) throw ScriptError(what + " cannot hold a line break");
}

void checkKey(const std::string& key, const char* fn) {
    // ';' is refused because keyDefs joins the key and its command with ';'. Spaces and tabs are
    // refused too, and so is an empty name.
    if (key.empty() || key.find_first_of(" \t;") != std::string::npos)
        throw ScriptError(std::string(fn) + ": '" + key + "' is not a key name");
}

// One text per element, read through textAt; an empty value gives an empty list.
std::vector<std::string> texts(const Value& v) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v.textAt(i));
    return out;
}

// Routes every empty result to Value::emptyText(), so an empty list looks the same whether or not
// the collection, section or list exists.
Value textsOrEmpty(std::vector<std::string> v) { return v.empty() ? Value::emptyText() : Value::texts(std::move(v)); }


// The host's answer must be a JSON array of strings. Anything else, such as ["a", 1] failing at
// the 1, is a HostFault rather than a ScriptError.
std::vector<std::string> answerTexts(const std::string& dialog, const json& answer) {
    if (!answer.is_array()) throw HostFault(dialog + ": the answer must be a list of texts");
    std::vector<std::string> out;
    for (const auto& e : answer) {
        if (!e.is_string()) throw HostFault(dialog + ": the answer must be a list of texts");
        out.push_back(e.get<std::string>());
    }
    return out;
}

}  // namespace

// Every lambda below captures wb and ws by reference, so both must outlive the registry's entries.
void registerWorkspace(Registry& r, Workbench& wb, Workspace& ws) {
    // CreateLockFile(FILE, 'lock' | 'unlock'): 'success' when this instance
    // holds (or, unlocking, no longer holds) the lock on FILE; 'locked' when
    // another instance holds it.  The file itself is not touched.
    r.add(FunctionDef{"CreateLockFile", 2, 2, [&wb, &ws](Interpreter&, const std::vector<Value>& a) {
        std::string file = argText(a, 0, "CreateLockFile");
        std::string action = lower(argText(a, 1, "CreateLockFile"));
        if (action != "lock" && action != "unlock")
            throw HostFault("CreateLockFile: unknown action '" + a[1].textAt(0) + "' (lock or unlock)");
        // The lock map is keyed by the sandbox key the translated path gives, not by the text the
        // script passed.
        std::string key = wb.files.key(wb.translate(file));
        auto it = ws.locks.find(key);
        // A lock owned by anyone other than "this" answers 'locked' to both actions. Unlocking a
        // file nobody locks answers 'success' and changes nothing.
        if (it != ws.locks.end() && it->second.owner != "this") return Value::text("locked");
        // Locking a file this instance already holds simply rewrites its entry.
        if (action == "lock") ws.locks[key] = Workspace::Lock{wb.files.relative(key), "this"};
        else if (it != ws.locks.end()) ws.locks.erase(it);
        return Value::text("success");
    }});

    // ReadConfigCollection(NAME): its lines; an empty vector when there is none.
    r.add(FunctionDef{"ReadConfigCollection", 1, 1, [&ws](Interpreter&, const std::vector<Value>& a) {
        const auto* c = ws.collection(argText(a, 0, "ReadConfigCollection"));
        return c ? textsOrEmpty(*c) : Value::emptyText();
    }});
    // AddConfigCollection(NAME, LINES): adds the lines to the collection, making it when needed.
    r.add(FunctionDef{"AddConfigCollection", 2, 2, [&ws](Interpreter&, const std::vector<Value>& a) {
        std::string name = argText(a, 0, "AddConfigCollection");
        std::vector<std::string> lines = texts(a[1]);
        // Every line is checked before the collection is looked up or made. A line break in any
        // line therefore adds nothing and leaves no new empty collection.
        for (const auto& l : lines) checkLine(l, "AddConfigCollection: a line");
        auto* c = ws.collection(name);
        if (!c) {
            // The pointer is taken again from back() after emplace_back, because the growth may
            // have moved every element.
            ws.collections.emplace_back(name, std::vector<std::string>{});
            c = &ws.collections.back().second;
        }
        c->insert(c->end(), lines.begin(), lines.end());
        return Value::number(1);
    }});
    // DeleteConfigCollection(NAME): no error when there is none.
    r.add(FunctionDef{"DeleteConfigCollection", 1, 1, [&ws](Interpreter&, const std::vector<Value>& a) {
        ws.deleteCollection(argText(a, 0, "DeleteConfigCollection"));
        return Value::number(1);
    }});

    // ReadConfigSetting(SECTION): the section's keys ('' when it has none);
    // ReadConfigSetting(SECTION, KEY): the key's value, '' when it has none.
    r.add(FunctionDef{"ReadConfigSetting", 1, 2, [&ws](Interpreter&, const std::vector<Value>& a) {
        // Reading never creates a section: a missing one reads as no keys, or as ''.
        const auto* s = ws.settingsSection(argText(a, 0, "ReadConfigSetting"), false);
        if (a.size() == 1) {
            std::vector<std::string> keys;
            if (s)
                for (const auto& e : *s) keys.push_back(e.key);
            return textsOrEmpty(keys);
        }
        std::string key = argText(a, 1, "ReadConfigSetting");
        if (s)
            for (const auto& e : *s)
                if (iequals(e.key, key)) return Value::text(e.value);
        // A missing section, a missing key and a key stored with an empty value all give the same
        // ''.
        return Value::text("");
    }});
    // WriteConfigSetting SECTION KEY VALUE writes or replaces a key;
    // WriteConfigSetting SECTION KEY deletes it (no error when there is none).
    r.add(CommandDef{"WriteConfigSetting", 2, 3, {}, [&ws](Interpreter&, const CommandArgs& c) {
        const std::string& section = c.words[0];
        const std::string& key = c.words[1];
        // The command takes at least two words, so words[0] and words[1] always exist; the
        // empty-name checks run before the line-break checks.
        if (section.empty()) throw ScriptError("WriteConfigSetting: the section needs a name");
        if (key.empty()) throw ScriptError("WriteConfigSetting: the key needs a name");
        checkLine(section, "WriteConfigSetting: a section name");
        checkLine(key, "WriteConfigSetting: a key");
        // Two words delete the key. Three words write it, even when the third word is empty.
        if (c.words.size() == 2) {
            ws.deleteSetting(section, key);
            return;
        }
        checkLine(c.words[2], "WriteConfigSetting: a value");
        ws.writeSetting(section, key, c.words[2]);
    }});

    // GetKeyDefs(): one row a defined key, "KEY;COMMAND", in the order first defined.
    r.add(FunctionDef{"GetKeyDefs", 0, 0, [&ws](Interpreter&, const std::vector<Value>&) { return textsOrEmpty(ws.keyDefs()); }});
    // DefKey KEY;COMMAND, or DefKey KEY COMMAND: (re)defines a key.
    r.add(CommandDef{"DefKey", 1, 2, {}, [&ws](Interpreter&, const CommandArgs& c) {
        std::string key = c.words[0], command;
        if (c.words.size() == 2) {
            command = c.words[1];
        } else {
            // The text splits at the first ';' only, so the command may itself hold ';':
            // "F5;Run;Stop" gives key "F5" and command "Run;Stop".
            auto semi = key.find(';');
            if (semi == std::string::npos) throw ScriptError("DefKey: no command for the key '" + key + "'");
            command = key.substr(semi + 1);
            key = key.substr(0, semi);
        }
        checkKey(key, "DefKey");
        checkLine(command, "DefKey: a command");
        ws.defineKey(key, command);
    }});

    // GetToolButtons('component'): "NAME;DESCRIPTION" for each available button.
    r.add(FunctionDef{"GetToolButtons", 1, 1, [&ws](Interpreter&, const std::vector<Value>& a) {
        // The toolbar name matches without regard to case; 'component' is the only toolbar there
        // is.
        std::string bar = argText(a, 0, "GetToolButtons");
        if (!iequals(bar, "component")) throw ScriptError("GetToolButtons: unknown toolbar '" + bar + "' (the toolbar is 'component')");
        return textsOrEmpty(ws.toolButtons);
    }});

    // HourGlass [/clear]: shows or clears the busy cursor.
    r.add(CommandDef{"HourGlass", 0, 0, {{"clear"}}, [&ws](Interpreter&, const CommandArgs& c) { ws.hourGlass = !c.has("clear"); }});

    // MenuModifier(SNAPSHOT, CHANGES, MAP): the menu editor.  The answer is the
    // new list of change records; empty for Cancel or no change, [''] when every
    // change was removed.
    r.add(FunctionDef{"MenuModifier", 3, 3, [&wb](Interpreter&, const std::vector<Value>& a) {
        // All three arguments go to the host as JSON. The answer is only checked to be a list of
        // texts; its contents are not interpreted.
        return textsOrEmpty(answerTexts("MenuModifier", wb.ask("MenuModifier", argsJson(a))));
    }});

    // AddRemoveDialog(SELECTED, AVAILABLE, TEXTS [, LAYOUT]): the chosen items in
    // order, each one of SELECTED or AVAILABLE; empty for Cancel, [''] for none chosen.
    r.add(FunctionDef{"AddRemoveDialog", 3, 4, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::vector<std::string> chosen = answerTexts("AddRemoveDialog", wb.ask("AddRemoveDialog", argsJson(a)));
        // A lone '' means nothing was chosen. It returns before the membership check, since ''
        // need not be in either list.
        if (chosen.size() == 1 && chosen[0].empty()) return Value::texts(chosen);
        // SELECTED and AVAILABLE are joined into one list to search. Each chosen item is then
        // looked for by a linear scan; repeated choices are not refused.
        std::vector<std::string> offered = texts(a[0]), available = texts(a[1]);
        offered.insert(offered.end(), available.begin(), available.end());
        for (const auto& c : chosen) {
            bool found = false;
            for (const auto& x : offered) found = found || x == c;
            if (!found) throw HostFault("AddRemoveDialog: '" + c + "' is neither selected nor available");
        }
        return textsOrEmpty(chosen);
    }});

    // MenuModifierStringSplit(TEXT, MARKER): the pieces of TEXT between the
    // markers, every empty piece kept.
    r.add(FunctionDef{"MenuModifierStringSplit", 2, 2, [](Interpreter&, const std::vector<Value>& a) {
        // An empty TEXT splits as "", so the result is [''].
        std::string text = a[0].empty() ? std::string() : a[0].textAt(0);
        std::string marker = argText(a, 1, "MenuModifierStringSplit");
        std::vector<std::string> out;
        std::size_t p = 0;
        while (true) {
            // Each piece runs from p to the next marker, or to the end. "a||b|" split at "|" gives
            // p = 0→"a", p = 2→"", p = 3→"b", p = 5→"", so the result is ["a", "", "b", ""].
            auto m = text.find(marker, p);
            out.push_back(text.substr(p, m == std::string::npos ? std::string::npos : m - p));
            if (m == std::string::npos) break;
            p = m + marker.size();
        }
        // The loop always pushes at least one piece, so the result is never empty.
        return Value::texts(out);
    }});
}

// ---------------------------------------------------------------- scenarios

namespace {

// Scenario errors are std::runtime_error prefixed with the JSON path in `where`, such as
// "collections.Recent: expected a list of texts". Tabs pass; only CR and LF are refused.
std::vector<std::string> lineList(const json& j, const std::string& where) {
    if (!j.is_array()) throw std::runtime_error(where + ": expected a list of texts");
    std::vector<std::string> out;
    for (const auto& e : j) {
        if (!e.is_string()) throw std::runtime_error(where + ": expected a list of texts");
        out.push_back(e.get<std::string>());
        if (out.back().find_first_of("\n\r") != std::string::npos) throw std::runtime_error(where + ": a line cannot hold a line break");
    }
    return out;
}

}  // namespace

void addWorkspaceScenario(Family& f, Workspace& workspace) {
    // Each section's loader and saver get their own copy of h.
    Scene h{f.wb, workspace};

    f.sections["locks"] = Section{
        [h](const json& j) {
            if (!j.is_object()) throw std::runtime_error("locks: expected an object of file paths and owners");
            for (auto it = j.begin(); it != j.end(); ++it) {
                // The owner must be a non-empty text; any owner other than "this" makes
                // CreateLockFile answer 'locked'.
                if (!it.value().is_string() || it.value().get<std::string>().empty())
                    throw std::runtime_error("locks." + it.key() + ": expected the owner's name (\"this\" for this instance)");
                std::string key;
                // A ScriptError from translating the path is rethrown as runtime_error carrying
                // the scenario path, so every load error in a section has one type.
                try {
                    key = h.wb.files.key(h.wb.translate(it.key()));
                } catch (const ScriptError& e) {
                    throw std::runtime_error("locks." + it.key() + ": " + e.what());
                }
                h.workspace.locks[key] = Workspace::Lock{h.wb.files.relative(key), it.value().get<std::string>()};
            }
        },
        [h]() {
            json o = json::object();
            // The saver writes each lock under its stored relative path, not under the sandbox
            // key.
            for (const auto& [k, l] : h.workspace.locks) o[l.path] = l.owner;
            return o;
        }};
    f.sections["collections"] = Section{
        [h](const json& j) {
            if (!j.is_object()) throw std::runtime_error("collections: expected an object of names and lists of lines");
            // A nlohmann::json object iterates in sorted key order, so loaded collections are
            // appended in name order rather than file order.
            for (auto it = j.begin(); it != j.end(); ++it)
                h.workspace.collections.emplace_back(it.key(), lineList(it.value(), "collections." + it.key()));
        },
        [h]() {
            json o = json::object();
            for (const auto& [k, lines] : h.workspace.collections) o[k] = lines;
            return o;
        }};
    f.sections["settings"] = Section{
        [h](const json& j) {
            if (!j.is_object()) throw std::runtime_error("settings: expected an object of sections");
            for (auto it = j.begin(); it != j.end(); ++it) {
                std::string w = "settings." + it.key();
                if (!it.value().is_object()) throw std::runtime_error(w + ": expected an object of keys and values");
                // The empty-name check comes after the object check, so a non-object value is
                // reported first even under an empty name.
                if (it.key().empty()) throw std::runtime_error("settings: a section needs a name");
                // Made even when the section's object is empty, so {"Empty": {}} loads as an empty
                // section and saves back.
                h.workspace.settingsSection(it.key(), true);
                for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) {
                    if (!kv.value().is_string()) throw std::runtime_error(w + "." + kv.key() + ": expected a text");
                    std::string value = kv.value().get<std::string>();
                    if (kv.key().empty()) throw std::runtime_error(w + ": a key needs a name");
                    // Key, section name and value are joined so that one search finds a CR or LF
                    // in any of them.
                    if ((kv.key() + it.key() + value).find_first_of("\n\r") != std::string::npos)
                        throw std::runtime_error(w + "." + kv.key() + ": a setting cannot hold a line break");
                    // Keys merge without regard to case in sorted order. {"Width": "1", "width":
                    // "2"} loads as one entry "Width" = "2", because uppercase sorts first.
                    h.workspace.writeSetting(it.key(), kv.key(), value);
                }
            }
        },
        [h]() {
            json o = json::object();
            for (const auto& [name, section] : h.workspace.settings) {
                json s = json::object();
                for (const auto& e : section) s[e.key] = e.value;
                o[name] = s;
            }
            return o;
        }};
    f.sections["keys"] = Section{
        [h](const json& j) {
            for (const auto& def : lineList(j, "keys")) {
                // With no ';' the key is the whole row, but `semi` is npos and the row is refused.
                // "F1;" passes and defines F1 with an empty command.
                auto semi = def.find(';');
                std::string key = def.substr(0, semi);
                if (semi == std::string::npos || key.empty() || key.find_first_of(" \t") != std::string::npos)
                    throw std::runtime_error("keys: '" + def + "' is not KEY;COMMAND");
                h.workspace.defineKey(key, def.substr(semi + 1));
            }
        },
        [h]() { return json(h.workspace.keyDefs()); }};
    // Load only: the saver is null, so the buttons are never written back.
    f.sections["toolButtons"] = Section{
        [h](const json& j) {
            // Every row is validated before the assignment below, so a bad row leaves the current
            // buttons untouched.
            auto rows = lineList(j, "toolButtons");
            for (const auto& row : rows)
                if (row.empty() || row[0] == ';' || row.find('\t') != std::string::npos)
                    throw std::runtime_error("toolButtons: '" + row + "' is not NAME;DESCRIPTION");
            h.workspace.toolButtons = rows;
        },
        nullptr};
}

}  // namespace vh

namespace vh {

void addWorkspaceFamily(Family& f) {
    // The registered functions and the scenario sections share this one Workspace, so changes made
    // by scripts and by scenario loading meet in the same state.
    Workspace& workspace = f.models.get<Workspace>();
    registerWorkspace(f.registry, f.wb, workspace);
    addWorkspaceScenario(f, workspace);
}

}  // namespace vh
