// A graph's contents as the record shows them.
#pragma once

#include <nlohmann/json.hpp>

#include "graph.h"

namespace vh {

// {"axes": [...], "curves": [...], "objects": [...]}: each curve with its id,
// name, expression, group, axis, length, units, first and last points.
nlohmann::json graphContentsJson(const Graph& g);

// A scenario's graph tab contents: "axes", "curves" (with their data),
// "cursors", "dimensions" and "maxCursors" (docs/scenarios.md).  Throws
// std::runtime_error naming `where` for anything wrong.
void loadGraphContents(Graph& g, const nlohmann::json& j, const std::string& where);

}  // namespace vh
