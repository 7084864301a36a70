// The host's own file formats for schematics and graphs (docs/documents.md).
#include "documents.h"

#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

using json = nlohmann::json;

// ---------------------------------------------------------------- formats

std::string escapeField(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string unescapeField(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == '\\' || n == 't' || n == 'n' || n == 'r') {
                out.push_back(n == '\\' ? '\\' : n == 't' ? '\t' : n == 'n' ? '\n' : '\r');
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
        auto t = line.find('\t', p);
        out.push_back(unescapeField(line.substr(p, t == std::string::npos ? std::string::npos : t - p)));
        if (t == std::string::npos) break;
        p = t + 1;
    }
    return out;
}

namespace {

const char* kSchematicHeader = "VELDRANE SCHEMATIC 1";
const char* kGraphHeader = "VELDRANE GRAPH 1";

std::string record(std::initializer_list<std::string> fields) {
    std::string out;
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += '\t';
        out += first ? f : escapeField(f);
        first = false;
    }
    return out + "\n";
}


// Reads the records of a host file: checks its header, gives each later
// non-empty line split into fields, with its line number.
struct Reader {
    std::string where;
    std::vector<std::string> lines;
    Reader(const std::string& text, const std::string& w, const char* header, const char* kind) : where(w), lines(splitLines(text)) {
        if (lines.empty() || lines[0] != header) throw ScriptError(where + " is not a " + kind + " file");
    }
    [[noreturn]] void bad(std::size_t line, const std::string& what) const {
        throw ScriptError(where + " line " + std::to_string(line + 1) + ": " + what);
    }
    void need(std::size_t line, const std::vector<std::string>& f, std::size_t n) const {
        if (f.size() != n) bad(line, "'" + f[0] + "' takes " + std::to_string(n - 1) + " fields");
    }
};

bool flag(const Reader& r, std::size_t line, const std::string& f) {
    if (f == "0") return false;
    if (f == "1") return true;
    r.bad(line, "'" + f + "' is not 0 or 1");
}

std::string propRecord(const char* kind, const Prop& p) {
    if (!p.flags) return record({kind, p.name, p.value});
    return record({kind, p.name, p.value, std::to_string(p.flags)});
}

// `prop NAME VALUE [FLAGS]`: the flags only when there are any.
void readProp(const Reader& r, std::size_t n, const std::vector<std::string>& f, Props& props) {
    if (f.size() != 3 && f.size() != 4) r.bad(n, "'" + f[0] + "' takes 2 or 3 fields");
    long long flags = 0;
    if (f.size() == 4 && (!parseWhole(f[3], flags) || flags < 0 || flags > 0xFFFFFFFFLL))
        r.bad(n, "'" + f[3] + "' is not a property's flags");
    props.set(f[1], f[2]).flags = static_cast<unsigned>(flags);
}

long coordinate(const Reader& r, std::size_t n, const std::string& f) {
    long long v = 0;
    if (!parseWhole(f, v) || v < -1'000'000'000 || v > 1'000'000'000) r.bad(n, "'" + f + "' is not a whole number");
    return static_cast<long>(v);
}

Instance& lastInstance(const Reader& r, std::size_t n, Schematic& s) {
    if (s.instances.empty()) r.bad(n, "'" + r.lines[n].substr(0, r.lines[n].find('\t')) + "' before any instance");
    return s.instances.back();
}

}  // namespace

std::string writeSchematic(const Schematic& s, bool backup) {
    std::string out = std::string(kSchematicHeader) + "\n";
    if (backup) out += record({"backup", s.path, s.path.empty() ? s.untitled : "", s.modified ? "1" : "0"});
    if (!s.title.empty()) out += record({"title", s.title});
    out += record({"mode", s.mode});
    for (const auto& p : s.props.items) out += propRecord("prop", p);
    for (const auto& i : s.instances) {
        out += record({"inst", std::to_string(i.handle), i.symbol, i.ref()});
        if (i.at.x || i.at.y || i.orientation)
            out += record({"at", std::to_string(i.at.x), std::to_string(i.at.y), std::to_string(i.orientation)});
        if (!i.component.empty()) out += record({"comp", i.component});
        for (const auto& p : i.props.items)
            if (!iequals(p.name, "ref") || p.flags) out += propRecord("iprop", p);
        for (const auto& pin : i.pins) out += record({"pin", pin.name, pin.number, std::to_string(pin.x), std::to_string(pin.y)});
    }
    for (const auto& e : s.embedded) {
        out += record({"symbol", e.name});
        for (const auto& p : e.props.items) out += propRecord("sprop", p);
        for (const auto& pin : e.pins) out += record({"spin", pin.name, pin.number, std::to_string(pin.x), std::to_string(pin.y)});
    }
    for (const auto& w : s.wires)
        out += record({"wire", std::to_string(w.a.x), std::to_string(w.a.y), std::to_string(w.b.x), std::to_string(w.b.y)});
    return out;
}

SchematicFile readSchematic(const std::string& text, const std::string& where) {
    Reader r(text, where, kSchematicHeader, "schematic");
    SchematicFile out;
    Schematic& s = out.doc;
    std::set<int> handles;
    for (std::size_t n = 1; n < r.lines.size(); ++n) {
        if (r.lines[n].empty()) continue;
        auto f = splitFields(r.lines[n]);
        const std::string& kind = f[0];
        if (kind == "backup") {
            r.need(n, f, 4);
            out.backup = true;
            s.path = f[1];
            s.untitled = f[2];
            s.modified = flag(r, n, f[3]);
        } else if (kind == "title") {
            r.need(n, f, 2);
            s.title = f[1];
        } else if (kind == "mode") {
            r.need(n, f, 2);
            s.mode = f[1];
        } else if (kind == "prop") {
            readProp(r, n, f, s.props);
        } else if (kind == "inst") {
            r.need(n, f, 4);
            long long h = 0;
            if (!parseWhole(f[1], h) || h < 1 || h > 1'000'000'000) r.bad(n, "'" + f[1] + "' is not an instance handle");
            if (!handles.insert(static_cast<int>(h)).second) r.bad(n, "handle " + f[1] + " is used twice");
            Instance i;
            i.handle = static_cast<int>(h);
            i.symbol = f[2];
            if (!f[3].empty()) i.props.set("ref", f[3]);
            s.instances.push_back(std::move(i));
        } else if (kind == "iprop") {
            readProp(r, n, f, lastInstance(r, n, s).props);
        } else if (kind == "at") {
            r.need(n, f, 4);
            Instance& i = lastInstance(r, n, s);
            i.at = Point{coordinate(r, n, f[1]), coordinate(r, n, f[2])};
            long long o = coordinate(r, n, f[3]);
            if (o < 0 || o > 7) r.bad(n, "'" + f[3] + "' is not an orientation (0 to 7)");
            i.orientation = static_cast<int>(o);
        } else if (kind == "comp") {
            r.need(n, f, 2);
            lastInstance(r, n, s).component = f[1];
        } else if (kind == "pin") {
            r.need(n, f, 5);
            lastInstance(r, n, s).pins.push_back(Pin{f[1], f[2], coordinate(r, n, f[3]), coordinate(r, n, f[4])});
        } else if (kind == "symbol") {
            r.need(n, f, 2);
            if (!s.embedded.empty()) r.bad(n, "a second embedded symbol");
            Symbol e;
            e.name = f[1];
            s.embedded.push_back(std::move(e));
        } else if (kind == "sprop") {
            if (s.embedded.empty()) r.bad(n, "'sprop' before the embedded symbol");
            readProp(r, n, f, s.embedded.back().props);
        } else if (kind == "spin") {
            r.need(n, f, 5);
            if (s.embedded.empty()) r.bad(n, "'spin' before the embedded symbol");
            s.embedded.back().pins.push_back(Pin{f[1], f[2], coordinate(r, n, f[3]), coordinate(r, n, f[4])});
        } else if (kind == "wire") {
            r.need(n, f, 5);
            s.wires.push_back(Wire{Point{coordinate(r, n, f[1]), coordinate(r, n, f[2])}, Point{coordinate(r, n, f[3]), coordinate(r, n, f[4])}});
        } else {
            r.bad(n, "unknown record '" + kind + "'");
        }
    }
    return out;
}

std::string writeGraph(const Graph& g) {
    std::string out = std::string(kGraphHeader) + "\n";
    if (!g.title.empty()) out += record({"title", g.title});
    for (const auto& p : g.props.items) out += propRecord("prop", p);
    for (const auto& c : g.curves) {
        out += record({"curve", c.name});
        for (const auto& p : c.props.items) out += propRecord("cprop", p);
    }
    return out;
}

// A copy written by SaveGraph /id also records the tab's own file, name and state.
std::string writeGraphCopy(const Graph& g) {
    std::string text = writeGraph(g);
    auto nl = text.find('\n');
    return text.substr(0, nl + 1) + record({"backup", g.path, g.path.empty() ? g.untitled : "", g.modified ? "1" : "0"}) +
           text.substr(nl + 1);
}

GraphFile readGraphFile(const std::string& text, const std::string& where) {
    Reader r(text, where, kGraphHeader, "graph");
    GraphFile out;
    Graph& g = out.doc;
    for (std::size_t n = 1; n < r.lines.size(); ++n) {
        if (r.lines[n].empty()) continue;
        auto f = splitFields(r.lines[n]);
        const std::string& kind = f[0];
        if (kind == "backup") {
            r.need(n, f, 4);
            out.backup = true;
            g.path = f[1];
            g.untitled = f[2];
            g.modified = flag(r, n, f[3]);
        } else if (kind == "title") {
            r.need(n, f, 2);
            g.title = f[1];
        } else if (kind == "prop") {
            readProp(r, n, f, g.props);
        } else if (kind == "curve") {
            r.need(n, f, 2);
            g.curves.emplace_back();
            g.curves.back().name = f[1];
        } else if (kind == "cprop") {
            if (g.curves.empty()) r.bad(n, "a curve property before any curve");
            readProp(r, n, f, g.curves.back().props);
        } else {
            r.bad(n, "unknown record '" + kind + "'");
        }
    }
    return out;
}


Graph readGraph(const std::string& text, const std::string& where) { return readGraphFile(text, where).doc; }

}  // namespace vh
