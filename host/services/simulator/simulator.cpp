// The prepared engine and the reading of analyses from a netlist.
#include "simulator.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include "../../lang/errors.h"

namespace vh {

// Every netlist is recorded in received, design checks included. A check returns a default
// "Complete" outcome with a no-errors list text and leaves the prepared results untouched. Any
// other run takes the oldest prepared result, so results are used in the order the scenario listed
// them.
RunOutcome PreparedEngine::run(const RunRequest& request) {
    received.push_back(request.netlist);
    if (request.check) {
        RunOutcome ok;
        ok.listText = "Design check of " + request.netlistPath + ": no errors\n";
        return ok;
    }
    // With no prepared result left, the run stops with a HostFault rather than inventing an
    // outcome.
    if (runs.empty())
        throw HostFault("run: the scenario prepared no result for this run of " + request.netlistPath +
                        " (give \"simulator\": {\"runs\": [...]})");
    RunOutcome out = std::move(runs.front());
    runs.pop_front();
    return out;
}

namespace {

// The parameters each analysis takes, by position.
const std::vector<std::pair<const char*, std::vector<const char*>>>& parameterNames() {
    // Parameter names by position for each known kind. readAnalyses names any word past the end of
    // a list "p" followed by its 1-based position.
    static const std::vector<std::pair<const char*, std::vector<const char*>>> names = {
        {"TRAN", {"tstep", "tstop", "tstart", "tmax"}},
        {"AC", {"variation", "points", "fstart", "fstop"}},
        {"DC", {"source", "start", "stop", "step"}},
        {"NOISE", {"output", "source", "variation", "points", "fstart", "fstop"}},
        {"OP", {}},
        {"TF", {"output", "source"}},
        {"SENS", {"output"}},
        {"PZ", {"input+", "input-", "output+", "output-", "type", "analysis"}},
    };
    return names;
}

}  // namespace

// Only lines whose first word is a dot followed by at least one character are considered. The kind
// is upper-cased before matching, so ".tran 1n 10u" gives TRAN with tstep=1n and tstop=10u. Dot
// commands not in the table are skipped. Continuation lines are not joined.
std::vector<Analysis> readAnalyses(const std::string& netlist) {
    std::vector<Analysis> out;
    std::istringstream lines(netlist);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first.size() < 2 || first[0] != '.') continue;
        std::string kind = first.substr(1);
        for (auto& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const auto& [k, names] : parameterNames()) {
            if (kind != k) continue;
            Analysis a;
            a.kind = kind;
            std::size_t i = 0;
            // For example, a fifth TRAN word has i=4, which is past the four names, so it is
            // stored as "p5".
            for (std::string w; words >> w; ++i) a.params.emplace_back(i < names.size() ? names[i] : "p" + std::to_string(i + 1), w);
            out.push_back(std::move(a));
        }
    }
    return out;
}

namespace {

std::string lowerWord(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Strips one pair of matching outer quotes only, so 'a" stays as it is.
std::string unquoted(std::string s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return s;
}

// The function is recursive; depth rises by one per nested file. The limit of 10 is what ends two
// files that include each other. When titled is set, the first line is copied unchanged because it
// is the netlist's title, not a command. A non-empty section restricts copying to that library
// section.
void inlineInto(std::string& out, const std::string& text, bool titled, const std::string& folder, const IncludeReader& read,
                int depth, const std::string& section) {
    if (depth > 10) throw ScriptError("run: files included more than 10 deep (do two files include each other?)");
    std::istringstream in(text);
    bool first = titled, inSection = section.empty();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            out += line + "\n";
            first = false;
            continue;
        }
        std::vector<std::string> w = words(line);
        std::string head = w.empty() ? "" : lowerWord(w[0]);
        if (!section.empty()) {
            // Reading one section of a library file: only its lines count.
            if (!inSection) {
                // Sections match case-insensitively, and only a `.lib` line of exactly two words
                // opens one. The `.lib FILE SECTION` lines take three words, so they are never
                // mistaken for a section start.
                if (head == ".lib" && w.size() == 2 && lowerWord(w[1]) == lowerWord(section)) inSection = true;
                continue;
            }
            // The first `.endl` ends the section and drops the rest of the file.
            if (head == ".endl") return;
        }
        // Only `.inc` or `.include` with exactly one path, or `.lib` with a path and an optional
        // section, is expanded. Lines with other word counts are copied through unchanged.
        bool include = (head == ".inc" || head == ".include") && w.size() == 2;
        bool library = head == ".lib" && (w.size() == 2 || w.size() == 3);
        if (!include && !library) {
            out += line + "\n";
            continue;
        }
        std::string fileFolder;
        const std::string path = unquoted(w[1]);
        // The reader fills in fileFolder, which becomes the base for relative paths in the
        // included file's own lines.
        const std::string* body = read(path, folder, fileFolder);
        if (!body) throw ScriptError("run: cannot open '" + path + "', which the netlist line '" + line + "' names");
        // A two-word `.lib` passes an empty section, so the whole file is inlined.
        inlineInto(out, *body, false, fileFolder, read, depth + 1, library && w.size() == 3 ? w[2] : std::string());
    }
    // Only a section that never started is an error. A section missing its `.endl` runs to the end
    // of the file.
    if (!section.empty() && !inSection) throw ScriptError("run: no section '" + section + "' in the library file");
}

}  // namespace

std::string inlineIncludes(const std::string& netlist, const std::string& folder, const IncludeReader& read) {
    std::string out;
    inlineInto(out, netlist, true, folder, read, 0, "");
    return out;
}

// Unknown kinds come back unchanged as their own title.
std::string analysisTitle(const std::string& kind) {
    static const std::vector<std::pair<const char*, const char*>> titles = {
        {"TRAN", "Transient"}, {"AC", "AC"},   {"DC", "DC"},   {"NOISE", "Noise"},
        {"OP", "Operating point"}, {"TF", "Transfer function"}, {"SENS", "Sensitivity"}, {"PZ", "Pole-zero"}};
    for (const auto& [k, t] : titles)
        if (kind == k) return t;
    return kind;
}

}  // namespace vh

namespace vh {

namespace {

// Every line, the last included, gets a newline.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string firstWord(const std::string& line) {
    std::istringstream w(line);
    std::string f;
    w >> f;
    return lower(f);
}

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<std::string> netlistTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The title line is skipped while collecting names defined by `.model` or `.subckt`. The
// definitions are looked up in lower case.
std::string withLibraryModels(const std::string& netlist, const std::map<std::string, std::vector<std::string>>& definitions) {
    if (definitions.empty()) return netlist;
    std::vector<std::string> lines = netlistTextLines(netlist);
    std::set<std::string> defined, tried;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream w(lines[i]);
        std::string first, name;
        w >> first >> name;
        if ((iequals(first, ".model") || iequals(first, ".subckt")) && !name.empty()) defined.insert(lower(name));
    }
    std::vector<std::string> added;
    // The words of element lines (and their `+` lines) may name a model.
    auto scan = [&](const std::vector<std::string>& from, std::size_t start) {
        std::vector<std::string> wanted;
        for (std::size_t i = start; i < from.size(); ++i) {
            std::istringstream w(from[i]);
            std::string first;
            // Comment lines and dot lines are skipped, so a definition's own `.model` or `.subckt`
            // header is never scanned. The element lines inside a `.subckt` body are scanned.
            if (!(w >> first) || first[0] == '*' || first[0] == '.') continue;
            for (std::string word; w >> word;) {
                // Words holding =, :, braces or quotes are not model names. In "QMOD(area)" the
                // name is the text before the parenthesis, "qmod".
                if (word.find_first_of("=:{}'\"") != std::string::npos) continue;
                std::string name = lower(word.substr(0, word.find('(')));
                // The tried set makes each name looked up at most once across every scan, which
                // ends the loop.
                if (name.empty() || defined.count(name) || !tried.insert(name).second) continue;
                if (definitions.count(name)) wanted.push_back(name);
            }
        }
        return wanted;
    };
    std::vector<std::string> wanted = scan(lines, 1);
    // Definitions that were pulled in are scanned in turn, so a subcircuit's models follow it
    // until nothing new is named.
    while (!wanted.empty()) {
        std::vector<std::string> fresh;
        for (const auto& name : wanted) {
            if (!defined.insert(name).second) continue;
            const auto& def = definitions.at(name);
            fresh.insert(fresh.end(), def.begin(), def.end());
        }
        added.insert(added.end(), fresh.begin(), fresh.end());
        wanted = scan(fresh, 0);
    }
    if (added.empty()) return netlist;
    std::size_t at = lines.size();
    // Scans backwards so that at ends on the earliest `.end` after the title. If there is none,
    // the definitions are appended. A `.ends` line does not match because whole words are
    // compared.
    for (std::size_t i = lines.size(); i-- > 1;)
        if (firstWord(lines[i]) == ".end") at = i;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    return joinLines(lines);
}

std::string withGlobalParameters(const std::string& netlist, const ParameterValue& value) {
    std::vector<std::string> lines = netlistTextLines(netlist);
    std::set<std::string> defined, used;
    std::vector<std::string> order;
    // For each '=' on a `.param` line, the code steps back over blanks and then over name
    // characters. So ".param gain = 2" defines "gain".
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (firstWord(l) == ".param") {
            // NAME=VALUE pairs: the names are defined.
            for (std::size_t p = l.find('='); p != std::string::npos; p = l.find('=', p + 1)) {
                std::size_t e = p;
                while (e > 0 && (l[e - 1] == ' ' || l[e - 1] == '\t')) --e;
                std::size_t b = e;
                while (b > 0 && isNameChar(l[b - 1])) --b;
                if (b < e) defined.insert(lower(l.substr(b, e - b)));
            }
        }
        // Comment lines are not scanned for used names.
        if (!l.empty() && l.find_first_not_of(" \t") != std::string::npos && l[l.find_first_not_of(" \t")] == '*') continue;
        // The names inside braces, less the functions called.
        for (std::size_t open = l.find('{'); open != std::string::npos; open = l.find('{', open + 1)) {
            std::size_t close = l.find('}', open);
            if (close == std::string::npos) break;
            for (std::size_t k = open + 1; k < close;) {
                // A name must start a token. For example, the "e3" in "1e3" and the "b" in "a.b"
                // are skipped because of the character before them.
                if (!isNameStart(l[k]) || (k > open + 1 && (isNameChar(l[k - 1]) || l[k - 1] == '.'))) {
                    ++k;
                    continue;
                }
                std::size_t e = k;
                while (e < close && isNameChar(l[e])) ++e;
                std::size_t next = l.find_first_not_of(" \t", e);
                // A name followed by '(' is a function call, so in "{2*gain+sqrt(k)}" only gain
                // and k count as used.
                bool call = next != std::string::npos && next < close && l[next] == '(';
                std::string name = lower(l.substr(k, e - k));
                // Names are deduplicated case-insensitively, keeping the first spelling and the
                // order of first use.
                if (!call && used.insert(name).second) order.push_back(l.substr(k, e - k));
                k = e;
            }
        }
    }
    std::vector<std::string> params;
    for (const auto& name : order) {
        if (defined.count(lower(name))) continue;
        if (std::optional<double> v = value(name)) {
            char buf[40];
            // %.15g keeps 15 significant digits, so 2.5 becomes "2.5" and 1e-9 becomes "1e-09".
            std::snprintf(buf, sizeof buf, "%.15g", *v);
            params.push_back(".param " + name + "=" + buf);
        }
    }
    if (params.empty()) return netlist;
    // The new `.param` lines go right after the title line.
    lines.insert(lines.begin() + (lines.empty() ? 0 : 1), params.begin(), params.end());
    return joinLines(lines);
}

}  // namespace vh
