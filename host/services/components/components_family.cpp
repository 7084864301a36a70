// The component editors' family put together: the device-parameter table and
// its scenario key, the schematic's highlight and focus commands, the editor
// dialogs and Evaluate.
#include <algorithm>
#include <cctype>

#include "../../lang/errors.h"
#include "../common/scenario_json.h"
#include "components.h"

namespace vh {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const std::vector<std::string> kNoNames;

// A property of an instance as scripts read it: `handle` is the handle.
bool propertyIs(const Instance& i, const std::string& name, const std::string& value) {
    if (iequals(name, "handle")) return iequals(std::to_string(i.handle), value);
    const std::string* v = i.props.get(name);
    return v && iequals(*v, value);
}

void loadDeviceParameters(DeviceParameters& table, const json& j) {
    const std::string where = "deviceParameters";
    if (!j.is_object()) throw std::runtime_error(where + ": expected an object of letters to lists of names");
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string w = where + "." + it.key();
        const std::string& key = it.key();
        auto colon = key.find(':');
        if (key.empty() || colon == 0 || (colon != std::string::npos && colon + 1 == key.size()))
            throw std::runtime_error(w + ": expected a letter or type key, or LETTER:LEVEL");
        if (!it.value().is_array()) throw std::runtime_error(w + ": expected a list of names");
        std::vector<std::string> names;
        for (const auto& n : it.value()) {
            if (!n.is_string() || n.get<std::string>().empty()) throw std::runtime_error(w + ": expected a list of names");
            names.push_back(n.get<std::string>());
        }
        table.set(key, std::move(names));
    }
}

}  // namespace

DeviceParameters::DeviceParameters() {
    // Temperature coefficients.  The initial condition of C and L is not
    // among them: the reactive editor reads it apart.
    for (const char* letter : {"R", "C", "L"}) table_[letter] = {"TC1", "TC2"};
}

const std::vector<std::string>& DeviceParameters::names(const std::string& letter, const std::string& level) const {
    std::string key = upper(letter);
    if (!level.empty()) {
        auto it = table_.find(key + ":" + upper(level));
        if (it != table_.end()) return it->second;
    }
    auto it = table_.find(key);
    return it == table_.end() ? kNoNames : it->second;
}

void DeviceParameters::set(const std::string& key, std::vector<std::string> names) { table_[upper(key)] = std::move(names); }

void registerDeviceParameters(Registry& r, DeviceParameters& table) {
    // GetDeviceParameterNames(LETTER [, LEVEL]): the instance-parameter names of
    // that kind of device; an empty vector for one with none.
    r.add(FunctionDef{"GetDeviceParameterNames", 1, 2, [&table](Interpreter&, const std::vector<Value>& a) {
        std::string letter = argText(a, 0, "GetDeviceParameterNames");
        std::string level = a.size() > 1 && !a[1].empty() ? a[1].textAt(0) : std::string();
        const auto& names = table.names(letter, level);
        return names.empty() ? Value::emptyText() : Value::texts(names);
    }});
}

void registerHighlight(Registry& r, Desktop& d) {
    // SetHighlight /prop NAME VALUE: highlights, besides those already
    // highlighted, the instances of the current schematic whose NAME is VALUE
    // ('handle' names the handle); the selection stays as it is.
    // SetHighlight /clearallopen N: no instance of any open schematic stays
    // highlighted (the menus give N as 0).
    // SetHighlight /all N: every instance of the current schematic highlighted
    // (N 1) or none (N 0).  SetHighlight N: the selected instances highlighted
    // (added in selection order) or, with 0, no longer.
    r.add(CommandDef{"SetHighlight", 1, 1, {{"prop", true}, {"clearallopen"}, {"all"}}, [&d](Interpreter&, const CommandArgs& c) {
        if ((c.has("prop") ? 1 : 0) + (c.has("clearallopen") ? 1 : 0) + (c.has("all") ? 1 : 0) > 1)
            throw HostFault("SetHighlight: give one of /prop NAME VALUE, /clearallopen N and /all N");
        if (!c.has("prop") && !c.has("clearallopen")) {
            double n = 0;
            if (!parseNumber(c.words[0], n) || (n != 0 && n != 1)) throw ScriptError("SetHighlight: '" + c.words[0] + "' is not 0 or 1");
            Schematic* s = d.currentSchematic();
            if (!s) throw ScriptError("SetHighlight: no schematic is open");
            std::vector<int> handles;
            if (c.has("all"))
                for (const Instance& i : s->instances) handles.push_back(i.handle);
            else
                handles = s->selection;
            if (c.has("all") && n == 0) s->highlighted.clear();
            for (int h : handles) {
                auto it = std::find(s->highlighted.begin(), s->highlighted.end(), h);
                if (n == 1 && it == s->highlighted.end()) s->highlighted.push_back(h);
                if (n == 0 && it != s->highlighted.end()) s->highlighted.erase(it);
            }
            return;
        }
        if (c.has("clearallopen")) {
            double n = 0;
            if (!parseNumber(c.words[0], n)) throw ScriptError("SetHighlight: '" + c.words[0] + "' is not a number");
            for (auto& w : d.windows)
                for (auto& s : w.schematics) s.highlighted.clear();
            return;
        }
        Schematic* s = d.currentSchematic();
        if (!s) throw ScriptError("SetHighlight: no schematic is open");
        for (const Instance& i : s->instances)
            if (propertyIs(i, c.arg("prop"), c.words[0]) &&
                std::find(s->highlighted.begin(), s->highlighted.end(), i.handle) == s->highlighted.end())
                s->highlighted.push_back(i.handle);
    }});
    // Focus [WINDOW]: gives the keyboard focus to the schematic or graph
    // window; without a word, to the window in front.  Only recorded.
    r.add(CommandDef{"Focus", 0, 1, {}, [](Interpreter&, const CommandArgs& c) {
        if (!c.words.empty() && !iequals(c.words[0], "schem") && !iequals(c.words[0], "graph"))
            throw ScriptError("Focus: unknown window '" + c.words[0] + "' (Schem or Graph)");
    }});
}

void addComponentsFamily(Family& f) {
    DeviceParameters& table = f.models.get<DeviceParameters>();
    Desktop& desktop = f.models.get<Desktop>();
    registerEditorDialogs(f.registry, f.wb);
    registerEvaluate(f.registry);
    registerDeviceParameters(f.registry, table);
    registerHighlight(f.registry, desktop);
    f.sections["deviceParameters"] = Section{[&table](const json& j) { loadDeviceParameters(table, j); }, nullptr};
}

}  // namespace vh
