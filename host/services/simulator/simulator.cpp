// The prepared engine and the reading of analyses from a netlist.
#include "simulator.h"

#include <cctype>
#include <sstream>

#include "../../lang/errors.h"

namespace vh {

RunOutcome PreparedEngine::run(const RunRequest& request) {
    received.push_back(request.netlist);
    if (request.check) {
        RunOutcome ok;
        ok.listText = "Design check of " + request.netlistPath + ": no errors\n";
        return ok;
    }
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

std::string unquoted(std::string s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return s;
}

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
                if (head == ".lib" && w.size() == 2 && lowerWord(w[1]) == lowerWord(section)) inSection = true;
                continue;
            }
            if (head == ".endl") return;
        }
        bool include = (head == ".inc" || head == ".include") && w.size() == 2;
        bool library = head == ".lib" && (w.size() == 2 || w.size() == 3);
        if (!include && !library) {
            out += line + "\n";
            continue;
        }
        std::string fileFolder;
        const std::string path = unquoted(w[1]);
        const std::string* body = read(path, folder, fileFolder);
        if (!body) throw ScriptError("run: cannot open '" + path + "', which the netlist line '" + line + "' names");
        inlineInto(out, *body, false, fileFolder, read, depth + 1, library && w.size() == 3 ? w[2] : std::string());
    }
    if (!section.empty() && !inSection) throw ScriptError("run: no section '" + section + "' in the library file");
}

}  // namespace

std::string inlineIncludes(const std::string& netlist, const std::string& folder, const IncludeReader& read) {
    std::string out;
    inlineInto(out, netlist, true, folder, read, 0, "");
    return out;
}

std::string analysisTitle(const std::string& kind) {
    static const std::vector<std::pair<const char*, const char*>> titles = {
        {"TRAN", "Transient"}, {"AC", "AC"},   {"DC", "DC"},   {"NOISE", "Noise"},
        {"OP", "Operating point"}, {"TF", "Transfer function"}, {"SENS", "Sensitivity"}, {"PZ", "Pole-zero"}};
    for (const auto& [k, t] : titles)
        if (kind == k) return t;
    return kind;
}

}  // namespace vh
