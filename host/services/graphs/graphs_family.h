// The graph family: Plot, Curve, the current graph, its curves and axes.
#pragma once

#include "../common/family.h"
#include "../documents/documents.h"
#include "../groups/groups.h"
#include "graph_json.h"

namespace vh {

void registerGraphs(Registry&, Desktop&, DataGroups&);
void addGraphsFamily(Family&);

}  // namespace vh
