// The host's own file formats for schematics and graphs (docs/documents.md).
#include "documents.h"
#include "records.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "../../lang/errors.h"

namespace vh {

using json = nlohmann::json;

// ---------------------------------------------------------------- formats

std::string escapeField(const std::string& s) {
    // Backslash, tab, line feed and carriage return are escaped, so a written field never holds
    // the tab that separates fields or the line break that ends a record. Every other byte passes
    // through unchanged. For example, a field holding a, a tab and b is written as a, backslash,
    // t, b.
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

// This undoes escapeField. Because escapeField doubles every backslash, escaping and then
// unescaping gives back the original text.
std::string unescapeField(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash followed by any other character, or a backslash at the very end, is kept as
        // it is rather than rejected.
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

// The line is split at every raw tab and then each piece is unescaped, so an escaped tab never
// splits a field. A line with n tabs gives n+1 fields, which means f[0] always exists, even for an
// empty line. For example, a, tab, tab, b gives the fields "a", "" and "b".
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

// Instance records such as iprop, at, comp and pin belong to the most recent inst record. Its
// error quotes the record's kind, which is the text before the first tab.
Instance& lastInstance(const RecordReader& r, std::size_t n, Schematic& s) {
    if (s.instances.empty()) r.bad(n, "'" + r.lines[n].substr(0, r.lines[n].find('\t')) + "' before any instance");
    return s.instances.back();
}

}  // namespace

// The reader relies on this order: each instance's records come right after its inst line, and
// each embedded symbol's sprop and spin records come after its symbol line.
std::string writeSchematic(const Schematic& s, bool backup) {
    std::string out = std::string(kSchematicHeader) + "\n";
    // A backup copy records the path, the untitled name (only when there is no path) and the
    // modified flag, which is written as 1 or 0.
    if (backup) out += recordLine({"backup", s.path, s.path.empty() ? s.untitled : "", s.modified ? "1" : "0"});
    if (!s.title.empty()) out += recordLine({"title", s.title});
    out += recordLine({"mode", s.mode});
    for (const auto& p : s.props.items) out += propRecord("prop", p);
    for (const auto& i : s.instances) {
        out += recordLine({"inst", std::to_string(i.handle), i.symbol, i.ref()});
        // When x, y and orientation are all zero, no at record is written.
        if (i.at.x || i.at.y || i.orientation)
            out += recordLine({"at", std::to_string(i.at.x), std::to_string(i.at.y), std::to_string(i.orientation)});
        if (!i.component.empty()) out += recordLine({"comp", i.component});
        for (const auto& p : i.props.items)
            if (!iequals(p.name, "ref") || p.flags) out += propRecord("iprop", p);
        for (const auto& pin : i.pins) out += recordLine({"pin", pin.name, pin.number, std::to_string(pin.x), std::to_string(pin.y)});
    }
    for (const auto& e : s.embedded) {
        out += recordLine({"symbol", e.name});
        for (const auto& p : e.props.items) out += propRecord("sprop", p);
        for (const auto& pin : e.pins) out += recordLine({"spin", pin.name, pin.number, std::to_string(pin.x), std::to_string(pin.y)});
    }
    for (const auto& w : s.wires)
        out += recordLine({"wire", std::to_string(w.a.x), std::to_string(w.a.y), std::to_string(w.b.x), std::to_string(w.b.y)});
    // The text window, a record per line; a final line feed gives a last empty record.
    if (!s.text.empty())
        for (std::size_t p = 0;;) {
            std::size_t e = s.text.find('\n', p);
            out += recordLine({"text", s.text.substr(p, e == std::string::npos ? std::string::npos : e - p)});
            if (e == std::string::npos) break;
            p = e + 1;
        }
    return out;
}

SchematicFile readSchematic(const std::string& text, const std::string& where) {
    RecordReader r(text, where, kSchematicHeader, "schematic");
    SchematicFile out;
    Schematic& s = out.doc;
    std::set<int> handles;
    int textLines = 0;
    for (std::size_t n = 1; n < r.lines.size(); ++n) {
        if (r.lines[n].empty()) continue;
        auto f = splitFields(r.lines[n]);
        const std::string& kind = f[0];
        if (kind == "backup") {
            r.need(n, f, 4);
            out.backup = true;
            s.path = f[1];
            s.untitled = f[2];
            s.modified = recordFlag(r, n, f[3]);
        } else if (kind == "title") {
            r.need(n, f, 2);
            s.title = f[1];
        } else if (kind == "mode") {
            r.need(n, f, 2);
            s.mode = f[1];
        } else if (kind == "prop") {
            readPropRecord(r, n, f, s.props);
        } else if (kind == "inst") {
            r.need(n, f, 4);
            long long h = 0;
            // A handle must be a whole number from 1 to 1,000,000,000, so it fits in an int. The
            // handles set rejects any handle that appears twice.
            if (!parseWhole(f[1], h) || h < 1 || h > 1'000'000'000) r.bad(n, "'" + f[1] + "' is not an instance handle");
            if (!handles.insert(static_cast<int>(h)).second) r.bad(n, "handle " + f[1] + " is used twice");
            Instance i;
            i.handle = static_cast<int>(h);
            i.symbol = f[2];
            // An empty reference field leaves the instance with no ref property.
            if (!f[3].empty()) i.props.set("ref", f[3]);
            s.instances.push_back(std::move(i));
        } else if (kind == "iprop") {
            readPropRecord(r, n, f, lastInstance(r, n, s).props);
        } else if (kind == "at") {
            r.need(n, f, 4);
            Instance& i = lastInstance(r, n, s);
            i.at = Point{recordCoordinate(r, n, f[1]), recordCoordinate(r, n, f[2])};
            long long o = recordCoordinate(r, n, f[3]);
            // The orientation must be one of the eight values from 0 to 7.
            if (o < 0 || o > 7) r.bad(n, "'" + f[3] + "' is not an orientation (0 to 7)");
            i.orientation = static_cast<int>(o);
        } else if (kind == "comp") {
            r.need(n, f, 2);
            lastInstance(r, n, s).component = f[1];
        } else if (kind == "pin") {
            r.need(n, f, 5);
            lastInstance(r, n, s).pins.push_back(Pin{f[1], f[2], recordCoordinate(r, n, f[3]), recordCoordinate(r, n, f[4])});
        } else if (kind == "symbol") {
            r.need(n, f, 2);
            // Only one embedded symbol is accepted per schematic.
            if (!s.embedded.empty()) r.bad(n, "a second embedded symbol");
            Symbol e;
            e.name = f[1];
            s.embedded.push_back(std::move(e));
        } else if (kind == "sprop") {
            // The sprop and spin records attach to the one embedded symbol, so they must come
            // after its symbol record.
            if (s.embedded.empty()) r.bad(n, "'sprop' before the embedded symbol");
            readPropRecord(r, n, f, s.embedded.back().props);
        } else if (kind == "spin") {
            r.need(n, f, 5);
            if (s.embedded.empty()) r.bad(n, "'spin' before the embedded symbol");
            s.embedded.back().pins.push_back(Pin{f[1], f[2], recordCoordinate(r, n, f[3]), recordCoordinate(r, n, f[4])});
        } else if (kind == "wire") {
            r.need(n, f, 5);
            s.wires.push_back(Wire{Point{recordCoordinate(r, n, f[1]), recordCoordinate(r, n, f[2])}, Point{recordCoordinate(r, n, f[3]), recordCoordinate(r, n, f[4])}});
        } else if (kind == "text") {
            r.need(n, f, 2);
            // A line feed is added before every text record except the first. This rebuilds the
            // text that writeSchematic split, including a final empty record that stands for a
            // trailing line feed.
            if (textLines++) s.text += '\n';
            s.text += f[1];
        } else {
            r.bad(n, "unknown record '" + kind + "'");
        }
    }
    return out;
}

namespace {

// The %.17g format gives enough significant digits for strtod to read back the same double. This
// is why the limits and curve values survive a write followed by a read.
std::string exact(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// A record of a name, a word and numbers: `cvalues real V 1 2 3`.
std::string numbersRecord(const std::string& kind, const std::vector<std::string>& head, const std::vector<double>& nums) {
    std::string out = kind;
    for (const auto& h : head) out += "\t" + escapeField(h);
    for (double v : nums) out += "\t" + exact(v);
    return out + "\n";
}

// Each field from index `from` to the end must be a number that strtod consumes completely. An
// empty field, or one like "1x", is rejected.
std::vector<double> numbersFrom(const RecordReader& r, std::size_t n, const std::vector<std::string>& f, std::size_t from) {
    std::vector<double> out;
    for (std::size_t i = from; i < f.size(); ++i) {
        char* end = nullptr;
        double v = std::strtod(f[i].c_str(), &end);
        if (f[i].empty() || *end) r.bad(n, "'" + f[i] + "' is not a number");
        out.push_back(v);
    }
    return out;
}

}  // namespace

// Curve records follow the same order as instance records: cprop, cvalues, cx and cdivisions
// attach to the curve written just before them.
std::string writeGraph(const Graph& g) {
    std::string out = std::string(kGraphHeader) + "\n";
    if (!g.title.empty()) out += recordLine({"title", g.title});
    for (const auto& p : g.props.items) out += propRecord("prop", p);
    // Axes, curves with their values and graph objects, so that a graph read
    // back holds what it showed; a graph with none of them writes as before.
    for (const auto& a : g.axes)
        out += recordLine({"axis", a.id, a.x ? "x" : "y", a.units, a.log ? "1" : "0", a.digital ? "1" : "0",
                       a.autoLimits ? "auto" : "fixed", exact(a.min), exact(a.max)});
    for (const auto& c : g.curves) {
        // A curve with no id is written in the short form with only its name. Otherwise the record
        // carries the name, id, expression, group and axis, which are the two field counts that
        // readGraphFile accepts.
        if (c.id.empty()) out += recordLine({"curve", c.name});
        else out += recordLine({"curve", c.name, c.id, c.expr, c.group, c.axis});
        for (const auto& p : c.props.items) out += propRecord("cprop", p);
        if (!c.data.empty() && c.data.isNumber()) {
            // Complex values are written as real and imaginary pairs placed one after the other.
            // For example, 1+2i and 3-4i become 1 2 3 -4.
            if (c.data.isComplex()) {
                std::vector<double> pairs;
                for (std::size_t i = 0; i < c.data.size(); ++i) {
                    pairs.push_back(c.data.real(i));
                    pairs.push_back(c.data.imag(i));
                }
                out += numbersRecord("cvalues", {"complex", c.data.units()}, pairs);
            } else {
                out += numbersRecord("cvalues", {"real", c.data.units()}, c.data.reals());
            }
            // An x vector is written only when it holds real numbers.
            if (c.data.x() && c.data.x()->isNumber() && !c.data.x()->isComplex())
                out += numbersRecord("cx", {c.data.x()->units()}, c.data.x()->reals());
            if (!c.data.divisions().empty()) {
                std::vector<double> d(c.data.divisions().begin(), c.data.divisions().end());
                out += numbersRecord("cdivisions", {}, d);
            }
        }
    }
    for (const auto& o : g.objects) {
        out += recordLine({"object", o.id, o.type});
        for (const auto& p : o.props.items) out += propRecord("oprop", p);
    }
    if (g.maxCursors) out += recordLine({"maxcursors", std::to_string(g.maxCursors)});
    if (!g.axes.empty() || !g.objects.empty() || g.nextObjectId != 1001) out += recordLine({"next", std::to_string(g.nextObjectId)});
    return out;
}

// A copy written by SaveGraph /id also records the tab's own file, name and state.
std::string writeGraphCopy(const Graph& g) {
    // The backup record goes right after the header line. writeGraph always ends its header with a
    // line feed, so nl + 1 is the start of the first record.
    std::string text = writeGraph(g);
    auto nl = text.find('\n');
    return text.substr(0, nl + 1) + recordLine({"backup", g.path, g.path.empty() ? g.untitled : "", g.modified ? "1" : "0"}) +
           text.substr(nl + 1);
}

GraphFile readGraphFile(const std::string& text, const std::string& where) {
    RecordReader r(text, where, kGraphHeader, "graph");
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
            g.modified = recordFlag(r, n, f[3]);
        } else if (kind == "title") {
            r.need(n, f, 2);
            g.title = f[1];
        } else if (kind == "prop") {
            readPropRecord(r, n, f, g.props);
        } else if (kind == "curve") {
            // The two field counts match the two forms writeGraph uses for a curve.
            if (f.size() != 2 && f.size() != 6) r.bad(n, "'curve' takes 1 or 5 fields");
            g.curves.emplace_back();
            Curve& c = g.curves.back();
            c.name = f[1];
            if (f.size() == 6) {
                c.id = f[2];
                c.expr = f[3];
                c.group = f[4];
                c.axis = f[5];
            }
        } else if (kind == "cprop") {
            if (g.curves.empty()) r.bad(n, "a curve property before any curve");
            readPropRecord(r, n, f, g.curves.back().props);
        } else if (kind == "axis") {
            // Nine fields are required, so limits[0] and limits[1] are fields 7 and 8, the minimum
            // and the maximum.
            r.need(n, f, 9);
            Axis a;
            a.id = f[1];
            if (f[2] != "x" && f[2] != "y") r.bad(n, "'" + f[2] + "' is not x or y");
            a.x = f[2] == "x";
            a.units = f[3];
            a.log = recordFlag(r, n, f[4]);
            a.digital = recordFlag(r, n, f[5]);
            if (f[6] != "auto" && f[6] != "fixed") r.bad(n, "'" + f[6] + "' is not auto or fixed");
            a.autoLimits = f[6] == "auto";
            auto limits = numbersFrom(r, n, f, 7);
            a.min = limits[0];
            a.max = limits[1];
            g.axes.push_back(a);
        } else if (kind == "cvalues") {
            if (g.curves.empty()) r.bad(n, "'cvalues' before any curve");
            if (f.size() < 3 || (f[1] != "real" && f[1] != "complex")) r.bad(n, "'cvalues' takes real or complex, the units and the values");
            auto nums = numbersFrom(r, n, f, 3);
            Value v;
            if (f[1] == "real") {
                v = Value::numbers(std::move(nums));
            } else {
                // An odd count of numbers cannot form real and imaginary pairs, so it is rejected.
                if (nums.size() % 2) r.bad(n, "a complex curve needs pairs of numbers");
                v = Value::complexPairs(nums);
            }
            v.setUnits(f[2]);
            g.curves.back().data = std::move(v);
        } else if (kind == "cx") {
            // The cx and cdivisions records refer to the last curve's values, so they must come
            // after its cvalues record.
            if (g.curves.empty() || g.curves.back().data.empty()) r.bad(n, "'cx' before a curve's values");
            if (f.size() < 2) r.bad(n, "'cx' takes the units and the x values");
            Value x = Value::numbers(numbersFrom(r, n, f, 2));
            // There must be exactly one x value for each curve value.
            if (x.size() != g.curves.back().data.size()) r.bad(n, "the x values are not as many as the curve's");
            x.setUnits(f[1]);
            g.curves.back().data.setX(std::make_shared<const Value>(std::move(x)));
        } else if (kind == "cdivisions") {
            if (g.curves.empty() || g.curves.back().data.empty()) r.bad(n, "'cdivisions' before a curve's values");
            std::vector<std::size_t> d;
            for (double v : numbersFrom(r, n, f, 1)) {
                // Each division must be a whole number from 0 to the curve's size and greater than
                // the one before it. For example, with 10 values, "0 4 10" is accepted but "0 4 4"
                // is rejected.
                if (v < 0 || v != static_cast<double>(static_cast<std::size_t>(v)) || v > static_cast<double>(g.curves.back().data.size()) ||
                    (!d.empty() && static_cast<std::size_t>(v) <= d.back()))
                    r.bad(n, "divisions must be rising start indexes within the curve");
                d.push_back(static_cast<std::size_t>(v));
            }
            g.curves.back().data.setDivisions(std::move(d));
        } else if (kind == "object") {
            r.need(n, f, 3);
            g.objects.push_back(GraphObject{f[1], f[2], {}});
        } else if (kind == "oprop") {
            if (g.objects.empty()) r.bad(n, "'oprop' before any object");
            readPropRecord(r, n, f, g.objects.back().props);
        } else if (kind == "maxcursors") {
            r.need(n, f, 2);
            g.maxCursors = static_cast<int>(recordCoordinate(r, n, f[1]));
        } else if (kind == "next") {
            r.need(n, f, 2);
            long next = recordCoordinate(r, n, f[1]);
            // Ids start at 1001, so the next id can never be lower than that.
            if (next < 1001) r.bad(n, "'" + f[1] + "' is below the first id 1001");
            g.nextObjectId = next;
        } else {
            r.bad(n, "unknown record '" + kind + "'");
        }
    }
    // New ids go past every id the file holds.
    auto past = [&g](const std::string& id) {
        // Only an id that reads as a whole number and is at least the current counter raises the
        // counter, to that id plus one. For example, with the counter at 1001, an object with id
        // 1005 sets it to 1006. Ids that are not numbers, or are 1,000,000,000 or more, leave the
        // counter as it is.
        long long v = 0;
        if (parseWhole(id, v) && v >= g.nextObjectId && v < 1'000'000'000) g.nextObjectId = static_cast<long>(v) + 1;
    };
    // Axes, curves and objects are all scanned, so a new id never repeats any id the file holds.
    // This holds even when a next record gives a lower value.
    for (const auto& a : g.axes) past(a.id);
    for (const auto& c : g.curves) past(c.id);
    for (const auto& o : g.objects) past(o.id);
    return out;
}


// This keeps only the graph and discards the backup record's information.
Graph readGraph(const std::string& text, const std::string& where) { return readGraphFile(text, where).doc; }

}  // namespace vh
