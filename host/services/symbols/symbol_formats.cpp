// The symbol library file format (docs/symbols.md): a header line, then one
// record a line, fields separated by tabs and escaped as in the host's other
// formats.
#include <set>

#include "../../lang/errors.h"
#include "../documents/documents.h"
#include "../documents/records.h"
#include "symbols.h"

namespace vh {

namespace {

// Written as the first line by writeSymbolLibrary and passed to RecordReader by readSymbolLibrary,
// so files this code writes are the ones it accepts.
const char* kHeader = "VELDRANE SYMBOLS 1";

}  // namespace

// Gives one line per record, without line feeds, in a fixed order: the symbol line, an optional
// origin, properties, pins, segments, then arcs. CompareSymbolLibs compares two symbols by these
// lists, so any change in order or format shows up as a difference.
std::vector<std::string> symbolRecords(const Symbol& s) {
    auto num = [](long v) { return std::to_string(v); };
    std::vector<std::string> out{recordFields({"symbol", s.name, s.group, s.description})};
    // An origin of 0,0 writes no record at all.
    if (s.origin.x || s.origin.y) out.push_back(recordFields({"sorigin", num(s.origin.x), num(s.origin.y)}));
    for (const auto& p : s.props.items) {
        // A placed property is six fields (name, value, flags, x, y); the reader tells spropat
        // apart by exactly that count.
        if (p.placed) {
            out.push_back(recordFields({"spropat", p.name, p.value, std::to_string(p.flags), num(p.at.x), num(p.at.y)}));
            continue;
        }
        std::string line = propRecord("sprop", p);
        line.pop_back();  // the records are lines without their line feed
        out.push_back(line);
    }
    for (const auto& pin : s.pins) {
        std::string line = recordFields({"spin", pin.name, pin.number, num(pin.x), num(pin.y)});
        // The label adds DX, DY and STYLE as three fields, which readPin requires together once
        // field 5 is not a group marker.
        if (pin.labelled) line += "\t" + num(pin.dx) + "\t" + num(pin.dy) + "\t" + std::to_string(pin.style);
        // vecopenl goes before vecclose because readPin accepts the markers only in that order.
        if (pin.groupOpen) line += "\tvecopenl";
        if (pin.groupClose) line += "\tvecclose";
        out.push_back(line);
    }
    for (const auto& g : s.segments) out.push_back(recordFields({"sseg", num(g.a.x), num(g.a.y), num(g.b.x), num(g.b.y)}));
    for (const auto& a : s.arcs)
        out.push_back(recordFields({"sarc", num(a.left), num(a.top), num(a.right), num(a.bottom), num(a.start.x),
                                    num(a.start.y), num(a.end.x), num(a.end.y)}));
    return out;
}

// The header line, then every symbol's records, each ending in a line feed; an empty list gives
// just the header line.
std::string writeSymbolLibrary(const std::vector<Symbol>& symbols) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& s : symbols)
        for (const auto& line : symbolRecords(s)) out += line + "\n";
    return out;
}

namespace {

// A property's flags or a label style: a whole number 0 to 4294967295.
unsigned recordFlags(const RecordReader& r, std::size_t n, const std::string& f, const char* what) {
    long long v = 0;
    // Rejects a sign or anything beyond 32 bits: "4294967295" is kept, while "-1" and "4294967296"
    // are reported.
    if (!parseWhole(f, v) || v < 0 || v > 0xFFFFFFFFLL) r.bad(n, "'" + f + "' is not " + what);
    return static_cast<unsigned>(v);
}

// spin NAME NUMBER X Y [DX DY STYLE] [vecopenl] [vecclose]
Pin readPin(const RecordReader& r, std::size_t n, const std::vector<std::string>& f) {
    if (f.size() < 5) r.need(n, f, 5);
    Pin p{f[1], f[2], recordCoordinate(r, n, f[3]), recordCoordinate(r, n, f[4])};
    std::size_t k = 5;
    // For example, fields spin A 1 0 0 5 -5 2 vecopenl: f[5] is "5", so the label is read (k
    // becomes 8), then vecopenl sets groupOpen and k reaches 9.
    if (k < f.size() && f[k] != "vecopenl" && f[k] != "vecclose") {
        if (f.size() < k + 3) r.bad(n, "a pin's label takes DX, DY and STYLE");
        p.labelled = true;
        p.dx = recordCoordinate(r, n, f[k]);
        p.dy = recordCoordinate(r, n, f[k + 1]);
        p.style = recordFlags(r, n, f[k + 2], "a label style");
        k += 3;
    }
    if (k < f.size() && f[k] == "vecopenl") p.groupOpen = true, ++k;
    if (k < f.size() && f[k] == "vecclose") p.groupClose = true, ++k;
    // Anything left over, such as vecclose followed by vecopenl, is reported here.
    if (k < f.size()) r.bad(n, "unexpected pin field '" + f[k] + "'");
    return p;
}

}  // namespace

std::vector<Symbol> readSymbolLibrary(const std::string& text, const std::string& where) {
    static const std::set<std::string> kinds{"symbol", "sprop", "spropat", "spin", "sseg", "sarc", "sorigin"};
    RecordReader r(text, where, kHeader, "symbol library");
    std::vector<Symbol> out;
    std::set<std::string> names;  // lower case
    bool origin = false;          // the symbol above has its origin
    // Index 0 is the header line, so records start at 1.
    for (std::size_t n = 1; n < r.lines.size(); ++n) {
        if (r.lines[n].empty()) continue;
        auto f = splitFields(r.lines[n]);
        const std::string& kind = f[0];
        if (!kinds.count(kind)) r.bad(n, "unknown record '" + kind + "'");
        // Every record but "symbol" is added to out.back(), so it needs a symbol above it.
        if (kind != "symbol" && out.empty()) r.bad(n, "'" + kind + "' before any symbol");
        if (kind == "symbol") {
            r.need(n, f, 4);
            if (f[1].empty()) r.bad(n, "a symbol needs a name");
            // Names are compared lower-cased, so "R" and "r" count as the same symbol.
            if (!names.insert(lower(f[1])).second) r.bad(n, "symbol '" + f[1] + "' is defined twice");
            Symbol s;
            s.name = f[1];
            s.group = f[2];
            s.description = f[3];
            out.push_back(std::move(s));
            // Reset so that each symbol may have its own single sorigin record.
            origin = false;
        } else if (kind == "sprop" || kind == "spropat") {
            Symbol& s = out.back();
            // The empty-name and duplicate checks apply only to these field counts; other shapes
            // of sprop are left to readPropRecord.
            bool counted = kind == "spropat" ? f.size() == 6 : f.size() == 3 || f.size() == 4;  // else the count is named
            if (counted && f[1].empty()) r.bad(n, "a property needs a name");
            if (counted && s.props.find(f[1])) r.bad(n, "property '" + f[1] + "' of '" + s.name + "' is set twice");
            if (kind == "sprop") {
                readPropRecord(r, n, f, s.props);
            } else {
                r.need(n, f, 6);
                Prop p{f[1], f[2], recordFlags(r, n, f[3], "a property's flags")};
                p.placed = true;
                p.at = Point{recordCoordinate(r, n, f[4]), recordCoordinate(r, n, f[5])};
                s.props.items.push_back(std::move(p));
            }
        } else if (kind == "spin") {
            out.back().pins.push_back(readPin(r, n, f));
        } else if (kind == "sseg") {
            r.need(n, f, 5);
            out.back().segments.push_back(Segment{Point{recordCoordinate(r, n, f[1]), recordCoordinate(r, n, f[2])},
                                                  Point{recordCoordinate(r, n, f[3]), recordCoordinate(r, n, f[4])}});
        } else if (kind == "sarc") {
            r.need(n, f, 9);
            long v[8];
            for (int k = 0; k < 8; ++k) v[k] = recordCoordinate(r, n, f[k + 1]);
            // The same box rule that AddArc enforces when a symbol is drawn.
            if (v[0] >= v[2] || v[1] >= v[3]) r.bad(n, "an arc's box needs left < right and top < bottom");
            out.back().arcs.push_back(Arc{v[0], v[1], v[2], v[3], Point{v[4], v[5]}, Point{v[6], v[7]}});
        } else {
            // Only sorigin remains once the kinds check has passed, so this branch handles the
            // origin.
            r.need(n, f, 3);
            if (origin) r.bad(n, "symbol '" + out.back().name + "' has two origins");
            origin = true;
            out.back().origin = Point{recordCoordinate(r, n, f[1]), recordCoordinate(r, n, f[2])};
        }
    }
    return out;
}

}  // namespace vh
