// The symbol library's model and built-ins: GetSymbols, ExistSymbol,
// GetNamedSymbolPropValue, SelectSymbolDialog; the scenario section `symbols`.
#include "symbols.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "../../lang/errors.h"
#include "../common/fields.h"
#include "../common/scenario_json.h"
#include "../schematic/schematic_family.h"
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

void SymbolLibrary::putDrawn(Symbol s) {
    bool known = false;
    for (const auto& n : drawn) known = known || iequals(n, s.name);
    if (!known) drawn.push_back(s.name);
    put(std::move(s));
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

Symbol symbolFromJson(const json& j, const std::string& where);

void registerSymbols(Registry& r, Workbench& wb, SymbolLibrary& lib) {
    // GetSymbols([KIND [, GROUP]]): the library's symbol names in library order;
    // KIND 'tree' gives "GROUP|NAME" rows in the same order (for TreeListDialog),
    // '' or 'name' the names.  GROUP "-G" leaves group G out, "G" keeps only G.
    // Empty when none.
    // KIND 'catalogs' gives the catalogs: the groups symbols are listed
    // under, each once, in library order.
    r.add(FunctionDef{"GetSymbols", 0, 2, [&lib](Interpreter&, const Args& a) {
        std::string kind = a.empty() ? "" : argText(a, 0, "GetSymbols");
        std::string filter = a.size() > 1 ? argText(a, 1, "GetSymbols") : "";
        if (iequals(kind, "catalogs")) {
            if (a.size() > 1) throw HostFault("GetSymbols('Catalogs') takes no group");
            std::vector<std::string> out;
            for (const auto& s : lib.symbols) {
                if (s.group.empty()) continue;
                bool known = false;
                for (const auto& g : out) known = known || iequals(g, s.group);
                if (!known) out.push_back(s.group);
            }
            return out.empty() ? Value() : Value::texts(out);
        }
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
    // GetNamedSymbolPins(SYMBOL): the symbol's pin names in pin-number order;
    // empty when it has none; a script error when there is no such symbol.
    r.add(FunctionDef{"GetNamedSymbolPins", 1, 1, [&lib](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "GetNamedSymbolPins");
        const Symbol* s = lib.find(name);
        if (!s) throw ScriptError("GetNamedSymbolPins: there is no symbol '" + name + "'");
        std::vector<const Pin*> pins;
        for (const auto& p : s->pins) pins.push_back(&p);
        std::stable_sort(pins.begin(), pins.end(), [](const Pin* x, const Pin* y) {
            double a = 0, b = 0;
            bool na = parseNumber(x->number, a), nb = parseNumber(y->number, b);
            if (na && nb) return a < b;
            return na && !nb;
        });
        std::vector<std::string> out;
        for (const Pin* p : pins) out.push_back(p->name);
        return out.empty() ? Value() : Value::texts(out);
    }});
    // SymbolGen(TEXT, CATALOGS, MODE): the symbol generator, on the text of
    // a symbol (or none) with the catalogs to offer, MODE 'symbol' or
    // 'block'.  The user's answer is the symbol made: its name (a symbol the
    // library lacks is added as a bare local symbol), or the symbol itself
    // as the scenario section `symbols` gives one; [] cancels.  Gives the
    // name, or empty on cancel.
    r.add(FunctionDef{"SymbolGen", 3, 3, [&lib, &wb](Interpreter&, const Args& a) {
        std::string mode = argText(a, 2, "SymbolGen");
        if (!iequals(mode, "symbol") && !iequals(mode, "block"))
            throw HostFault("SymbolGen: the mode is 'symbol' or 'block', not '" + mode + "'");
        json answer = wb.ask("SymbolGen", argsJson(a));
        if (answer.is_array() && answer.empty()) return Value();
        Symbol made;
        if (answer.is_string() && !answer.get<std::string>().empty()) {
            const Symbol* old = lib.find(answer.get<std::string>());
            if (old) {
                made = *old;
            } else {
                made.name = answer.get<std::string>();
                made.local = true;
            }
        } else if (answer.is_object()) {
            json j = answer;
            if (!j.contains("local")) j["local"] = true;
            try {
                made = symbolFromJson(j, "SymbolGen answer");
            } catch (const std::runtime_error& e) {
                throw HostFault(e.what());
            }
        } else {
            throw HostFault("SymbolGen: the answer must be the symbol's name, a symbol {\"name\": ...}, or [] to cancel");
        }
        std::string name = made.name;
        lib.putDrawn(std::move(made));
        return Value::text(name);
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

// A list of `n` whole numbers (coordinates) at j[key].
std::vector<long> numbers(const json& j, const std::string& where, std::size_t n, const char* shape) {
    if (!j.is_array() || j.size() != n) throw std::runtime_error(where + ": expected " + shape);
    std::vector<long> out;
    for (std::size_t k = 0; k < n; ++k)
        out.push_back(static_cast<long>(sj::whole(j[k], where + "[" + std::to_string(k) + "]", -1'000'000, 1'000'000)));
    return out;
}

const json& list(const json& j, const char* key, const std::string& where) {
    if (!j[key].is_array()) throw std::runtime_error(where + "." + key + ": expected a list");
    return j[key];
}

Symbol symbolFromJson(const json& j, const std::string& where) {
    using namespace sj;
    onlyKeys(j, where, {"name", "group", "description", "properties", "pins", "local", "origin", "segments", "arcs"});
    Symbol s;
    s.name = text(j, "name", where);
    if (s.name.empty()) throw std::runtime_error(where + ".name: a symbol needs a name");
    s.group = text(j, "group", where);
    s.description = text(j, "description", where);
    s.props = propsFromJson(j, where);
    s.local = boolean(j, "local", where);
    if (j.contains("pins")) {
        const json& pins = list(j, "pins", where);
        for (std::size_t n = 0; n < pins.size(); ++n) {
            const json& pj = pins[n];
            std::string pw = where + ".pins[" + std::to_string(n) + "]";
            onlyKeys(pj, pw, {"name", "number", "offset", "label", "style", "vecopenl", "vecclose"});
            Pin p{text(pj, "name", pw), text(pj, "number", pw, std::to_string(n + 1))};
            if (pj.contains("offset")) {
                auto o = numbers(pj["offset"], pw + ".offset", 2, "[x, y]");
                p.x = o[0];
                p.y = o[1];
            }
            if (pj.contains("label")) {
                auto o = numbers(pj["label"], pw + ".label", 2, "[dx, dy]");
                p.labelled = true;
                p.dx = o[0];
                p.dy = o[1];
            }
            if (pj.contains("style")) {
                if (!p.labelled) throw std::runtime_error(pw + ".style: a style needs a label offset");
                p.style = static_cast<unsigned>(whole(pj["style"], pw + ".style", 0, 0xFFFFFFFFLL));
            }
            p.groupOpen = boolean(pj, "vecopenl", pw);
            p.groupClose = boolean(pj, "vecclose", pw);
            s.pins.push_back(std::move(p));
        }
    }
    if (j.contains("origin")) {
        auto o = numbers(j["origin"], where + ".origin", 2, "[x, y]");
        s.origin = Point{o[0], o[1]};
    }
    if (j.contains("segments")) {
        const json& segs = list(j, "segments", where);
        for (std::size_t n = 0; n < segs.size(); ++n) {
            auto v = numbers(segs[n], where + ".segments[" + std::to_string(n) + "]", 4, "[x1, y1, x2, y2]");
            s.segments.push_back(Segment{Point{v[0], v[1]}, Point{v[2], v[3]}});
        }
    }
    if (j.contains("arcs")) {
        const json& arcs = list(j, "arcs", where);
        for (std::size_t n = 0; n < arcs.size(); ++n) {
            std::string aw = where + ".arcs[" + std::to_string(n) + "]";
            auto v = numbers(arcs[n], aw, 8, "[left, top, right, bottom, xs, ys, xe, ye]");
            if (v[0] >= v[2] || v[1] >= v[3]) throw std::runtime_error(aw + ": the box needs left < right and top < bottom");
            s.arcs.push_back(Arc{v[0], v[1], v[2], v[3], Point{v[4], v[5]}, Point{v[6], v[7]}});
        }
    }
    return s;
}

// The record of a symbol: the drawing's keys only when it has a drawing.
json symbolJson(const Symbol& s) {
    json pins = json::array();
    for (const auto& p : s.pins) {
        json pj{{"name", p.name}, {"number", p.number}, {"offset", json::array({p.x, p.y})}};
        if (p.labelled) {
            pj["label"] = json::array({p.dx, p.dy});
            pj["style"] = p.style;
        }
        if (p.groupOpen) pj["vecopenl"] = true;
        if (p.groupClose) pj["vecclose"] = true;
        pins.push_back(pj);
    }
    json out{{"name", s.name}, {"group", s.group}, {"description", s.description}, {"properties", propsJson(s.props)},
             {"pins", pins}, {"local", s.local}};
    if (s.origin.x || s.origin.y) out["origin"] = json::array({s.origin.x, s.origin.y});
    if (!s.segments.empty()) {
        json segs = json::array();
        for (const auto& g : s.segments) segs.push_back(json::array({g.a.x, g.a.y, g.b.x, g.b.y}));
        out["segments"] = segs;
    }
    if (!s.arcs.empty()) {
        json arcs = json::array();
        for (const auto& a : s.arcs)
            arcs.push_back(json::array({a.left, a.top, a.right, a.bottom, a.start.x, a.start.y, a.end.x, a.end.y}));
        out["arcs"] = arcs;
    }
    return out;
}

}  // namespace

void addSymbolsFamily(Family& f) {
    SymbolLibrary& lib = f.models.get<SymbolLibrary>();
    Workbench& wb = f.wb;
    registerSymbols(f.registry, wb, lib);
    registerSymbolLibraryFiles(f.registry, wb);
    registerSymbolDrawing(f.registry, wb, lib);
    // The system symbol folder (the option symbolsdir) as installed.
    wb.files.makeDir(std::string(Vfs::kRoot) + "\\Share\\symbols", true);
    // GetSymbolText('/all'): the symbol in the symbol editor as one text, its
    // records as a symbol library file holds them, each ended by a line
    // feed; '' when the editor holds none.
    SymbolSheet& sheet = f.models.get<SymbolSheet>();
    f.registry.add(FunctionDef{"GetSymbolText", 1, 1, [&sheet](Interpreter&, const Args& a) {
        std::string what = argText(a, 0, "GetSymbolText");
        if (!iequals(what, "/all")) throw HostFault("GetSymbolText: only '/all' is modelled, not '" + what + "'");
        std::string text;
        if (sheet.has)
            for (const auto& line : symbolRecords(sheet.symbol)) text += line + "\n";
        return Value::text(text);
    }});
    // symbolFiles: the installed symbol library files, before the run and in
    // the record (full paths).
    f.sections["symbolFiles"] = Section{[&lib, &wb](const json& j) {
                                            if (!j.is_array()) throw std::runtime_error("symbolFiles: expected a list of paths");
                                            for (std::size_t k = 0; k < j.size(); ++k) {
                                                std::string w = "symbolFiles[" + std::to_string(k) + "]";
                                                if (!j[k].is_string()) throw std::runtime_error(w + ": expected a path");
                                                std::string key;
                                                try {
                                                    key = wb.files.key(wb.translate(j[k].get<std::string>()));
                                                } catch (const ScriptError& e) {
                                                    throw std::runtime_error(w + ": " + e.what());
                                                }
                                                if (std::find(lib.files.begin(), lib.files.end(), key) == lib.files.end())
                                                    lib.files.push_back(key);
                                            }
                                        },
                                        [&lib, &wb]() {
                                            json out = json::array();
                                            for (const auto& k : lib.files) out.push_back(wb.files.full(k));
                                            return out;
                                        }};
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
