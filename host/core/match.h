// Matching a record against a scenario's expectations.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vh {

// Compares `actual` with `expected` as the scenario contract says; each
// difference is added to `diffs` as "path: expected X, got Y".
void matchJson(const nlohmann::json& expected, const nlohmann::json& actual, const std::string& path,
               std::vector<std::string>& diffs);

}  // namespace vh
