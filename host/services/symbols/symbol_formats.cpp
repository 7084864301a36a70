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

const char* kHeader = "VELDRANE SYMBOLS 1";

}  // namespace

std::vector<std::string> symbolRecords(const Symbol& s) {
    std::vector<std::string> out{recordFields({"symbol", s.name, s.group, s.description})};
    for (const auto& p : s.props.items) {
        std::string line = propRecord("sprop", p);
        line.pop_back();  // the records are lines without their line feed
        out.push_back(line);
    }
    for (const auto& pin : s.pins)
        out.push_back(recordFields({"spin", pin.name, pin.number, std::to_string(pin.x), std::to_string(pin.y)}));
    return out;
}

std::string writeSymbolLibrary(const std::vector<Symbol>& symbols) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& s : symbols)
        for (const auto& line : symbolRecords(s)) out += line + "\n";
    return out;
}

std::vector<Symbol> readSymbolLibrary(const std::string& text, const std::string& where) {
    RecordReader r(text, where, kHeader, "symbol library");
    std::vector<Symbol> out;
    std::set<std::string> names;  // lower case
    for (std::size_t n = 1; n < r.lines.size(); ++n) {
        if (r.lines[n].empty()) continue;
        auto f = splitFields(r.lines[n]);
        const std::string& kind = f[0];
        if (kind != "symbol" && kind != "sprop" && kind != "spin") r.bad(n, "unknown record '" + kind + "'");
        if (kind != "symbol" && out.empty()) r.bad(n, "'" + kind + "' before any symbol");
        if (kind == "symbol") {
            r.need(n, f, 4);
            if (f[1].empty()) r.bad(n, "a symbol needs a name");
            if (!names.insert(lower(f[1])).second) r.bad(n, "symbol '" + f[1] + "' is defined twice");
            Symbol s;
            s.name = f[1];
            s.group = f[2];
            s.description = f[3];
            out.push_back(std::move(s));
        } else if (kind == "sprop") {
            Symbol& s = out.back();
            bool counted = f.size() == 3 || f.size() == 4;  // else readPropRecord names the count
            if (counted && f[1].empty()) r.bad(n, "a property needs a name");
            if (counted && s.props.find(f[1])) r.bad(n, "property '" + f[1] + "' of '" + s.name + "' is set twice");
            readPropRecord(r, n, f, s.props);
        } else {
            r.need(n, f, 5);
            out.back().pins.push_back(Pin{f[1], f[2], recordCoordinate(r, n, f[3]), recordCoordinate(r, n, f[4])});
        }
    }
    return out;
}

}  // namespace vh
