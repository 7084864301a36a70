// Symbol library files: CompareSymbolLibs, and SaveSymLib /lib, which writes
// a system symbol library as the workbench holds it (the system copy with the
// user's changes to it).
#include <vector>

#include "../../lang/errors.h"
#include "symbols.h"

namespace vh {

namespace {

// The symbols of a library file; `missing` (when given) is set instead of
// failing when there is no such file.  Messages begin with `fn`.
std::vector<Symbol> readLibraryFile(Workbench& wb, const std::string& path, const char* fn, bool* missing = nullptr) {
    const std::string* text = nullptr;
    try {
        text = wb.files.read(wb.files.key(wb.translate(path)));
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(fn) + ": " + e.what());
    }
    if (missing) *missing = !text;
    if (!text) {
        if (missing) return {};
        throw ScriptError(std::string(fn) + ": cannot read '" + path + "'");
    }
    try {
        return readSymbolLibrary(*text, path);
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(fn) + ": " + e.what());
    }
}

const Symbol* findSymbol(const std::vector<Symbol>& lib, const std::string& name) {
    for (const auto& s : lib)
        if (iequals(s.name, name)) return &s;
    return nullptr;
}

// The lines of `a` and `b` outside their longest common subsequence, as
// "< " (from a) and "> " (from b) lines: at each place where they part, a's
// lines then b's, places in file order.
std::vector<std::string> differingLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::string> out, mine, theirs;
    auto flush = [&] {
        for (auto& l : mine) out.push_back("< " + l);
        for (auto& l : theirs) out.push_back("> " + l);
        mine.clear();
        theirs.clear();
    };
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            flush();
            ++i;
            ++j;
        } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
            mine.push_back(a[i++]);
        } else {
            theirs.push_back(b[j++]);
        }
    }
    flush();
    return out;
}

// The library names of the system symbol list: its lines that are not empty
// and whose first word does not begin with '*'.
std::vector<std::string> systemLibraryNames(Workbench& wb, const std::string& symbolsDir) {
    auto it = wb.system.find("system_symbol_lib_list");
    if (it == wb.system.end()) return {};
    const std::string* text = nullptr;
    try {
        text = wb.files.read(wb.files.key(symbolsDir + "\\" + it->second));
    } catch (const ScriptError&) {
    }
    std::vector<std::string> out;
    if (!text) return out;
    for (const auto& line : splitLines(*text)) {
        auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '*') out.push_back(line);
    }
    return out;
}

}  // namespace

void registerSymbolLibraryFiles(Registry& r, Workbench& wb) {
    // CompareSymbolLibs [/detail] REF SYS: writes to the command shell, symbol
    // by symbol in REF's order then those only in SYS, "NAME: only in
    // reference", "NAME: only in system library" or "NAME: differs" (with
    // /detail followed by the differing records, "< " REF's and "> " SYS's);
    // "No differences" when none.
    r.add(CommandDef{"CompareSymbolLibs", 2, 2, {{"detail"}}, [&wb](Interpreter&, const CommandArgs& c) {
        auto ref = readLibraryFile(wb, c.words[0], "CompareSymbolLibs");
        auto sys = readLibraryFile(wb, c.words[1], "CompareSymbolLibs");
        bool detail = c.has("detail");
        bool any = false;
        for (const auto& s : ref) {
            const Symbol* other = findSymbol(sys, s.name);
            if (!other) {
                wb.echo(s.name + ": only in reference");
                any = true;
                continue;
            }
            auto mine = symbolRecords(s), theirs = symbolRecords(*other);
            if (mine == theirs) continue;
            wb.echo(s.name + ": differs");
            any = true;
            if (detail)
                for (const auto& line : differingLines(mine, theirs)) wb.echo(line);
        }
        for (const auto& s : sys) {
            if (findSymbol(ref, s.name)) continue;
            wb.echo(s.name + ": only in system library");
            any = true;
        }
        if (!any) wb.echo("No differences");
    }});
    // SaveSymLib /lib NAME DIR: writes the system symbol library NAME as the
    // workbench holds it into DIR\NAME: the symbols of symbolsdir\NAME, each
    // replaced by the user's version in UserSystemSymbolDir\NAME, then the
    // user's symbols the system copy lacks.  A copy that is missing has no
    // symbols; a damaged one is an error.
    // SaveSymLib alone saves the changes to the symbol library: here every
    // change is stored as it is made (EndSym writes its library file), so
    // nothing is left to write.
    r.add(CommandDef{"SaveSymLib", 0, 1, {{"lib", true}}, [&wb](Interpreter&, const CommandArgs& c) {
        if (!c.has("lib") && c.words.empty()) return;
        // Words are the folder of the /lib form.
        if (!c.has("lib") || c.words.empty()) throw HostFault("SaveSymLib: only the form SaveSymLib /lib NAME DIR is modelled");
        std::string name = c.arg("lib");
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos)
            throw ScriptError("SaveSymLib: '" + name + "' is not a library's file name");
        std::string symbolsDir = wb.translate(wb.option("symbolsdir"));
        bool listed = false;
        for (const auto& n : systemLibraryNames(wb, symbolsDir)) listed = listed || iequals(n, name);
        if (!listed) throw ScriptError("SaveSymLib: '" + name + "' is not a library of the system symbol list");
        const std::string& dir = c.words[0];
        std::string target = wb.translate(dir) + "\\" + name;
        std::string dirKey, targetKey;
        try {
            dirKey = wb.files.key(wb.translate(dir));
            targetKey = wb.files.key(target);
        } catch (const ScriptError& e) {
            throw ScriptError(std::string("SaveSymLib: ") + e.what());
        }
        if (!wb.files.isDir(dirKey)) throw ScriptError("SaveSymLib: folder '" + dir + "' does not exist");
        if (wb.files.isDir(targetKey)) throw ScriptError("SaveSymLib: cannot write '" + target + "': it is a folder");
        if (wb.files.isReadOnly(targetKey)) throw ScriptError("SaveSymLib: '" + target + "' is read-only");
        bool missing = false;
        auto held = readLibraryFile(wb, symbolsDir + "\\" + name, "SaveSymLib", &missing);
        auto user = readLibraryFile(wb, wb.translate(wb.option("UserSystemSymbolDir")) + "\\" + name, "SaveSymLib", &missing);
        for (auto& s : held)
            if (const Symbol* mine = findSymbol(user, s.name)) s = *mine;
        for (const auto& s : user)
            if (!findSymbol(held, s.name)) held.push_back(s);
        wb.files.write(target, writeSymbolLibrary(held));
    }});
}

}  // namespace vh
