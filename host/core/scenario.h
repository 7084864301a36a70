// Scenarios: one JSON file that prepares the workbench, runs command lines as
// the user would, and says what the record must hold.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vh {

class Host;
struct Limits;

struct ScenarioOutcome {
    nlohmann::json record;
    std::vector<std::string> diffs;  // empty when the record meets the expectations
    std::string loadError;           // a scenario that could not be loaded or run
};

using Coverage = std::map<std::string, std::set<int>>;

// Loads and runs a scenario's JSON text against a fresh host on the library.
// `limits`, when given, replaces the interpreter's default limits.
// `pictures`, when given, receives every graph sheet at the end as an SVG
// picture, by file name ("graph3.svg": the sheet's tab id), each symbol drawn
// during the run ("symbol-NAME.svg") and the current schematic
// ("schematic.svg").
ScenarioOutcome runScenario(const std::string& libraryPath, const std::string& scenarioText, Coverage* coverage,
                            const Limits* limits = nullptr, std::map<std::string, std::string>* pictures = nullptr);

// Prepares a host from a scenario's set-up keys (everything but run and
// expect).  Throws std::runtime_error naming the faulty key.
void applySetup(Host& host, const nlohmann::json& scenario);

}  // namespace vh
