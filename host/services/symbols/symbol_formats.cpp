// The symbol library file format (docs/symbols.md): a header line, then one
// record a line, fields separated by tabs and escaped as in the host's other
// formats.
#include <set>

#include "../../lang/errors.h"
#include "../documents/documents.h"
#include "symbols.h"

namespace vh {

namespace {

const char* kHeader = "VELDRANE SYMBOLS 1";

std::string record(std::initializer_list<std::string> fields) {
    std::string out;
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += '\t';
        out += first ? f : escapeField(f);
        first = false;
    }
    return out;
}

[[noreturn]] void bad(const std::string& where, std::size_t line, const std::string& what) {
    throw ScriptError(where + " line " + std::to_string(line + 1) + ": " + what);
}

long coordinate(const std::string& where, std::size_t n, const std::string& f) {
    long long v = 0;
    if (!parseWhole(f, v) || v < -1'000'000'000 || v > 1'000'000'000) bad(where, n, "'" + f + "' is not a whole number");
    return static_cast<long>(v);
}

}  // namespace

std::vector<std::string> symbolRecords(const Symbol& s) {
    std::vector<std::string> out{record({"symbol", s.name, s.group, s.description})};
    for (const auto& p : s.props.items)
        out.push_back(p.flags ? record({"sprop", p.name, p.value, std::to_string(p.flags)}) : record({"sprop", p.name, p.value}));
    for (const auto& pin : s.pins)
        out.push_back(record({"spin", pin.name, pin.number, std::to_string(pin.x), std::to_string(pin.y)}));
    return out;
}

std::string writeSymbolLibrary(const std::vector<Symbol>& symbols) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& s : symbols)
        for (const auto& line : symbolRecords(s)) out += line + "\n";
    return out;
}

std::vector<Symbol> readSymbolLibrary(const std::string& text, const std::string& where) {
    std::vector<std::string> lines = splitLines(text);
    if (lines.empty() || lines[0] != kHeader) throw ScriptError(where + " is not a symbol library file");
    std::vector<Symbol> out;
    std::set<std::string> names;  // lower case
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].empty()) continue;
        auto f = splitFields(lines[n]);
        const std::string& kind = f[0];
        auto need = [&](std::size_t least, std::size_t most) {
            if (f.size() >= least && f.size() <= most) return;
            std::string counts = std::to_string(least - 1) + (most > least ? " or " + std::to_string(most - 1) : "");
            bad(where, n, "'" + kind + "' takes " + counts + " fields");
        };
        if (kind != "symbol" && kind != "sprop" && kind != "spin") bad(where, n, "unknown record '" + kind + "'");
        if (kind != "symbol" && out.empty()) bad(where, n, "'" + kind + "' before any symbol");
        if (kind == "symbol") {
            need(4, 4);
            if (f[1].empty()) bad(where, n, "a symbol needs a name");
            if (!names.insert(lower(f[1])).second) bad(where, n, "symbol '" + f[1] + "' is defined twice");
            Symbol s;
            s.name = f[1];
            s.group = f[2];
            s.description = f[3];
            out.push_back(std::move(s));
        } else if (kind == "sprop") {
            need(3, 4);
            Symbol& s = out.back();
            if (f[1].empty()) bad(where, n, "a property needs a name");
            if (s.props.find(f[1])) bad(where, n, "property '" + f[1] + "' of '" + s.name + "' is set twice");
            long long flags = 0;
            if (f.size() == 4 && (!parseWhole(f[3], flags) || flags < 0 || flags > 0xFFFFFFFFLL))
                bad(where, n, "'" + f[3] + "' is not a property's flags");
            s.props.set(f[1], f[2]).flags = static_cast<unsigned>(flags);
        } else {
            need(5, 5);
            out.back().pins.push_back(Pin{f[1], f[2], coordinate(where, n, f[3]), coordinate(where, n, f[4])});
        }
    }
    return out;
}

}  // namespace vh
