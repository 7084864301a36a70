// The model-library model (libraries.h): expanding specifications, reading
// library files, associations and catalog fields.
#include "libraries.h"

#include <algorithm>
#include <functional>

#include "../../lang/errors.h"

namespace vh {

// Decides whether a whole name matches a pattern, ignoring letter case: `?` takes any one
// character and `*` any run, even an empty one. On a mismatch after a `*`, the scan goes back to
// that star and lets it swallow one more character, so "*.lib" matches "a.b.lib". The rest of the
// file builds on this: specifications expand into file keys, `readLibrary` turns each into a
// `LibraryFile` with a stamp and an error, `librariesFingerprint` sums up the whole installed set,
// and `catalogFields` joins a model with the association lists to give its catalog row.
bool wildcardMatch(const std::string& p, const std::string& t) {
    // Iterative matching with one backtrack point for the last `*`.
    std::size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
    auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], t[ti])))) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

namespace {

std::string lastPart(const std::string& key) {
    auto s = key.rfind('/');
    return s == std::string::npos ? key : key.substr(s + 1);
}

// The files directly in a folder, sorted by name without regard to case.
std::vector<std::string> filesIn(const Workbench& wb, const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& k : wb.files.list(dir))
        if (wb.files.isFile(k)) out.push_back(k);
    // Plain byte order is enough here, since the keys are already lower case.
    std::sort(out.begin(), out.end());  // keys are lower case
    return out;
}

}  // namespace

std::vector<std::string> expandSpec(const Workbench& wb, const std::string& spec) {
    std::string path = wb.translate(spec);
    auto cut = path.find_last_of("/\\");
    std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
    if (last.find_first_of("*?") != std::string::npos) {
        std::string dir = wb.files.key(cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1));
        // A missing folder gives no files rather than an error.
        if (!wb.files.isDir(dir)) return {};
        std::vector<std::string> out;
        for (const auto& k : filesIn(wb, dir))
            if (wildcardMatch(last, lastPart(k))) out.push_back(k);
        return out;
    }
    std::string key = wb.files.key(path);
    if (wb.files.isFile(key)) return {key};
    // A folder stands for the files directly inside it, never its subfolders.
    if (wb.files.isDir(key)) return filesIn(wb, key);
    return {};
}

std::vector<std::string> installedKeys(const Workbench& wb, const ModelLibraries& m) {
    std::vector<std::string> out;
    for (const auto& spec : m.installed) {
        std::vector<std::string> keys;
        try {
            keys = expandSpec(wb, spec);
        } catch (const ScriptError&) {
            continue;  // a specification that leads nowhere names no file
        }
        // The keys keep the order of the specifications, and a file named by two of them appears
        // once, where it first came.
        for (const auto& k : keys)
            if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
    return out;
}

std::string textStamp(const std::string* text) {
    // The stamp is the text's hash plus its length, so an edited file nearly always gets a new
    // stamp; "-" marks a file that cannot be read.
    return text ? std::to_string(std::hash<std::string>{}(*text)) + ":" + std::to_string(text->size()) : "-";
}

LibraryFile readLibrary(const Workbench& wb, const std::string& key) {
    LibraryFile f;
    f.key = key;
    f.full = wb.files.full(key);
    std::string share = wb.files.key(wb.translate("%SHAREPATH%"));
    // The check for a '/' after the prefix keeps a share of "a/b" from claiming "a/bc/x".
    f.system = key == share || (key.size() > share.size() && key.compare(0, share.size(), share) == 0 && key[share.size()] == '/');
    const std::string* text = wb.files.read(key);
    f.stamp = textStamp(text);
    if (!text) {
        f.error = "cannot be read";
        return f;
    }
    // The catalog separates its fields with ';', so such a path could not stand in one field.
    if (f.full.find(';') != std::string::npos) {
        f.error = "cannot be catalogued: its path holds ';'";
        return f;
    }
    std::optional<SpiceError> err;
    f.lib = readSpiceLibrary(*text, err);
    if (err) {
        f.error = "line " + std::to_string(err->line) + ": " + err->message;
        return f;
    }
    f.ok = true;
    return f;
}

std::string librariesFingerprint(const Workbench& wb, const ModelLibraries& m) {
    std::string out;
    // The fingerprint changes when the list of specifications changes, as well as when any
    // installed file's text does.
    for (const auto& s : m.installed) out += lower(s) + "\n";
    out += "--\n";
    for (const auto& k : installedKeys(wb, m)) out += k + ":" + textStamp(wb.files.read(k)) + "\n";
    return out;
}

std::vector<std::string> semicolonFields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t p = 0;
    for (;;) {
        // Fields may be empty: "a;;b" gives "a", "" and "b", and an empty line gives one empty
        // field.
        auto s = line.find(';', p);
        f.push_back(line.substr(p, s == std::string::npos ? std::string::npos : s - p));
        if (s == std::string::npos) return f;
        p = s + 1;
    }
}

std::vector<Association> readAssociations(const std::string& text, std::vector<int>& skipped) {
    std::vector<Association> out;
    auto lines = splitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        auto b = line.find_first_not_of(" \t");
        // Blank lines, and lines whose first non-blank character is '*', are comments and are not
        // reported as skipped.
        if (b == std::string::npos || line[b] == '*') continue;
        std::vector<std::string> f = semicolonFields(line);
        if (f.size() < 4 || f[0].empty()) {
            // Numbers are recorded from 1, counting every line of the text.
            skipped.push_back(static_cast<int>(n + 1));
            continue;
        }
        Association a;
        auto comma = f[0].find(',');
        a.name = f[0].substr(0, comma);
        if (comma != std::string::npos) {
            long long pins = 0;
            // "opamp,5" gives 5 pins; a count that fails to parse or lies out of range gives -2,
            // which `applicable` treats as a count to check, so it matches no subcircuit of a real
            // pin count.
            a.pins = parseWhole(f[0].substr(comma + 1), pins) && pins >= 0 && pins < 100000 ? static_cast<int>(pins) : -2;
        }
        a.symbol = f[1];
        a.letter = f[2];
        a.category = f[3];
        if (f.size() > 5) a.mapping = f[5];
        out.push_back(a);
    }
    return out;
}

namespace {

struct Defaults {
    std::string letter, symbol, category;
};

Defaults defaultsFor(const SpiceModel& m) {
    // A subcircuit always gets these defaults, whatever its type.
    if (m.subckt) return {"X", "*", "Subcircuits"};
    std::string t = lower(m.type), upper = m.type;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t == "d" || t == "srdio") return {"D", "dio", "Diode"};
    if (t == "npn") return {"Q", "npn", "NPN"};
    if (t == "pnp") return {"Q", "pnp", "PNP"};
    if (t == "nmos") return {"M", "nmos", "NMOS"};
    if (t == "pmos") return {"M", "pmos", "PMOS"};
    if (t == "njf") return {"J", "njf", "JFET"};
    if (t == "pjf") return {"J", "pjf", "JFET"};
    if (t == "sw" || t == "vswitch") return {"S", "*", upper};
    if (t == "csw" || t == "iswitch") return {"W", "*", upper};
    if (t == "r" || t == "res") return {"R", "*", upper};
    if (t == "c" || t == "cap") return {"C", "*", upper};
    if (t == "l" || t == "ind") return {"L", "*", upper};
    if (t == "core") return {"K", "*", upper};
    // An unknown type takes the letter of its first character: "vdmos" gives "V", "*" and "VDMOS".
    return {upper.substr(0, 1), "*", upper};
}

const Association* applicable(const SpiceModel& m, const std::vector<Association>& list) {
    // The list is searched from the end, so a later line for the same name wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!iequals(it->name, m.name)) continue;
        // The pin count is checked only for subcircuits; -1 accepts any count.
        if (it->pins != -1 && m.subckt && it->pins != m.pins) continue;
        return &*it;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> catalogFields(const SpiceModel& m, const LibraryFile& f, const std::vector<Association>& user,
                                       const std::vector<Association>& global) {
    Defaults d = defaultsFor(m);
    const Association* a = applicable(m, user);
    // A user association, when one applies, hides any global one.
    if (!a) a = applicable(m, global);
    // An association that leaves the symbol empty gives "*", while an empty letter or category
    // falls back to the type's default.
    std::string symbol = a ? (a->symbol.empty() ? "*" : a->symbol) : d.symbol;
    std::string letter = a && !a->letter.empty() ? a->letter : d.letter;
    std::string category = a && !a->category.empty() ? a->category : d.category;
    return {m.name, symbol, letter, category, f.full, a ? a->mapping : "", "", f.lib.dravoni ? "DRAVONI" : "Veldrane"};
}

}  // namespace vh
