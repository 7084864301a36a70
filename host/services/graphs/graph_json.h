// A graph's contents as the record shows them.
#pragma once

#include <nlohmann/json.hpp>

#include "graph.h"

namespace vh {

// {"axes": [...], "curves": [...], "objects": [...]}: each curve with its id,
// name, expression, group, axis, length, units, first and last points.
nlohmann::json graphContentsJson(const Graph& g);

}  // namespace vh
