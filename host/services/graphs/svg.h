// A graph sheet as an SVG picture (svg.cpp).
#pragma once

#include <string>

#include "graph.h"

namespace vh {

std::string graphSvg(const Graph& g);

}  // namespace vh
