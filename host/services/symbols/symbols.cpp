// The symbol library's model and built-ins: GetSymbols, ExistSymbol,
// GetNamedSymbolPropValue, SelectSymbolDialog; the scenario section `symbols`.
#include "symbols.h"

#include <set>
#include <stdexcept>

#include "../../lang/errors.h"
#include "../common/fields.h"
#include "../common/scenario_json.h"
#include "../schematic/schematic_json.h"

namespace vh {

using json = nlohmann::json;

const Symbol* SymbolLibrary::find(const std::string& name) const {
    for (const auto& s : symbols)
        if (iequals(s.name, name)) return &s;
    return nullptr;
}

void SymbolLibrary::put(Symbol s) {
    for (auto& old : symbols)
        if (iequals(old.name, s.name)) {
            old = std::move(s);
            return;
        }
    symbols.push_back(std::move(s));
}

std::string nextReference(const std::string& prefix, const Schematic& s) {
    auto q = prefix.find('?');
    if (q == std::string::npos) return prefix;
    std::string head = prefix.substr(0, q), tail = prefix.substr(q + 1);
    std::set<std::string> taken;
    for (const auto& i : s.instances) taken.insert(lower(i.ref()));
    for (long n = 1;; ++n) {
        std::string ref = head + std::to_string(n) + tail;
        if (!taken.count(lower(ref))) return ref;
    }
}

namespace {

using Args = std::vector<Value>;

// The group filter of GetSymbols: "-GROUP" leaves that group (and the groups
// under it) out, "GROUP" keeps only it; "" keeps all.
bool passes(const Symbol& s, const std::string& filter) {
    if (filter.empty()) return true;
    bool exclude = filter[0] == '-';
    std::string g = exclude ? filter.substr(1) : filter;
    bool inGroup = iequals(s.group, g) || (s.group.size() > g.size() && iequals(s.group.substr(0, g.size()), g) && s.group[g.size()] == '|');
    return exclude ? !inGroup : inGroup;
}

void registerSymbols(Registry& r, Workbench& wb, SymbolLibrary& lib) {
    // GetSymbols([KIND [, GROUP]]): the library's symbol names in library order;
    // KIND 'tree' gives "GROUP|NAME" rows in the same order (for TreeListDialog),
    // '' or 'name' the names.  GROUP "-G" leaves group G out, "G" keeps only G.
    // Empty when none.
    r.add(FunctionDef{"GetSymbols", 0, 2, [&lib](Interpreter&, const Args& a) {
        std::string kind = a.empty() ? "" : argText(a, 0, "GetSymbols");
        std::string filter = a.size() > 1 ? argText(a, 1, "GetSymbols") : "";
        bool tree = iequals(kind, "tree");
        if (!tree && !kind.empty() && !iequals(kind, "name"))
            throw HostFault("GetSymbols: the kind '" + kind + "' is not modelled");
        std::vector<std::string> out;
        for (const auto& s : lib.symbols)
            if (passes(s, filter)) out.push_back(tree ? (s.group.empty() ? s.name : s.group + "|" + s.name) : s.name);
        return out.empty() ? Value() : Value::texts(out);
    }});
    // ExistSymbol(NAME [, 'local']): 1 when the library (its local part) has it.
    r.add(FunctionDef{"ExistSymbol", 1, 2, [&lib](Interpreter&, const Args& a) {
        const Symbol* s = lib.find(argText(a, 0, "ExistSymbol"));
        if (a.size() > 1) {
            std::string where = argText(a, 1, "ExistSymbol");
            if (!iequals(where, "local")) throw HostFault("ExistSymbol: '" + where + "' is not modelled");
            return Value::number(s && s->local ? 1 : 0);
        }
        return Value::number(s ? 1 : 0);
    }});
    // GetNamedSymbolPropValue(SYMBOL, PROP): the symbol's property; '' when it
    // has none; a script error when there is no such symbol.
    r.add(FunctionDef{"GetNamedSymbolPropValue", 2, 2, [&lib](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "GetNamedSymbolPropValue");
        const Symbol* s = lib.find(name);
        if (!s) throw ScriptError("GetNamedSymbolPropValue: there is no symbol '" + name + "'");
        return Value::text(s->props.value(argText(a, 1, "GetNamedSymbolPropValue")));
    }});
    // SelectSymbolDialog([NAMES]): the user picks a symbol of the library (or of
    // NAMES); the name, or empty on cancel.  A name not offered is a fault.
    r.add(FunctionDef{"SelectSymbolDialog", 0, 1, [&lib, &wb](Interpreter&, const Args& a) {
        std::vector<std::string> offered;
        if (!a.empty()) {
            for (std::size_t i = 0; i < a[0].size(); ++i) offered.push_back(a[0].textAt(i));
        } else {
            for (const auto& s : lib.symbols) offered.push_back(s.name);
        }
        json answer = wb.ask("SelectSymbolDialog", json(offered));
        if (answer.is_array() && answer.empty()) return Value();
        if (!answer.is_string()) throw HostFault("SelectSymbolDialog: the answer must be a symbol's name or [] to cancel");
        for (const auto& o : offered)
            if (iequals(o, answer.get<std::string>())) return Value::text(o);
        throw HostFault("SelectSymbolDialog: '" + answer.get<std::string>() + "' is not offered");
    }});
}

Symbol symbolFromJson(const json& j, const std::string& where) {
    using namespace sj;
    onlyKeys(j, where, {"name", "group", "description", "properties", "pins", "local"});
    Symbol s;
    s.name = text(j, "name", where);
    if (s.name.empty()) throw std::runtime_error(where + ".name: a symbol needs a name");
    s.group = text(j, "group", where);
    s.description = text(j, "description", where);
    s.props = propsFromJson(j, where);
    s.local = boolean(j, "local", where);
    if (j.contains("pins")) {
        if (!j["pins"].is_array()) throw std::runtime_error(where + ".pins: expected a list");
        for (std::size_t n = 0; n < j["pins"].size(); ++n) {
            const json& pj = j["pins"][n];
            std::string pw = where + ".pins[" + std::to_string(n) + "]";
            onlyKeys(pj, pw, {"name", "number", "offset"});
            long x = 0, y = 0;
            if (pj.contains("offset")) {
                const json& o = pj["offset"];
                if (!o.is_array() || o.size() != 2) throw std::runtime_error(pw + ".offset: expected [x, y]");
                x = static_cast<long>(whole(o[0], pw + ".offset[0]", -1'000'000, 1'000'000));
                y = static_cast<long>(whole(o[1], pw + ".offset[1]", -1'000'000, 1'000'000));
            }
            s.pins.push_back(Pin{text(pj, "name", pw), text(pj, "number", pw, std::to_string(n + 1)), x, y});
        }
    }
    return s;
}

json symbolJson(const Symbol& s) {
    json pins = json::array();
    for (const auto& p : s.pins) pins.push_back(json{{"name", p.name}, {"number", p.number}, {"offset", json::array({p.x, p.y})}});
    return json{{"name", s.name}, {"group", s.group}, {"description", s.description}, {"properties", propsJson(s.props)},
                {"pins", pins}, {"local", s.local}};
}

}  // namespace

void addSymbolsFamily(Family& f) {
    SymbolLibrary& lib = f.models.get<SymbolLibrary>();
    registerSymbols(f.registry, f.wb, lib);
    registerSymbolLibraryFiles(f.registry, f.wb);
    f.sections["symbols"] = Section{[&lib](const json& j) {
                                        if (!j.is_array()) throw std::runtime_error("symbols: expected a list of symbols");
                                        for (std::size_t k = 0; k < j.size(); ++k)
                                            lib.put(symbolFromJson(j[k], "symbols[" + std::to_string(k) + "]"));
                                    },
                                    [&lib]() {
                                        json out = json::array();
                                        for (const auto& s : lib.symbols) out.push_back(symbolJson(s));
                                        return out;
                                    }};
}

}  // namespace vh
