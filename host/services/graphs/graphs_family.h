// The graph family: Plot, Curve, the current graph, its curves and axes.
#pragma once

#include "../common/family.h"
#include "../documents/documents.h"
#include "../groups/groups.h"
#include "graph_json.h"

namespace vh {

void registerGraphs(Registry&, Desktop&, DataGroups&);
void addGraphsFamily(Family&);
// Graph objects and cursors (cursor_builtins.cpp); curve data functions
// (curve_functions.cpp).
void registerCursors(Registry&, Workbench&, Desktop&);
void registerCurveFunctions(Registry&);
void registerCurveBuiltins(Registry&, Desktop&);
// MeasureDialog, ManageMeasureDialog (measure_dialogs.cpp).
void registerMeasureDialogs(Registry&, Workbench&);
// Where DATA meets the level Y, ascending (XFromY).

}  // namespace vh
