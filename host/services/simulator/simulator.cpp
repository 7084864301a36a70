// The prepared engine and the reading of analyses from a netlist.
#include "simulator.h"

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

std::string analysisTitle(const std::string& kind) {
    static const std::vector<std::pair<const char*, const char*>> titles = {
        {"TRAN", "Transient"}, {"AC", "AC"},   {"DC", "DC"},   {"NOISE", "Noise"},
        {"OP", "Operating point"}, {"TF", "Transfer function"}, {"SENS", "Sensitivity"}, {"PZ", "Pole-zero"}};
    for (const auto& [k, t] : titles)
        if (kind == k) return t;
    return kind;
}

}  // namespace vh
