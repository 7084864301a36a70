// The simulator family: analyses, runs and the simulator's state.
#pragma once

#include "../common/family.h"
#include "../documents/documents.h"
#include "../groups/groups.h"
#include "../menus/menus.h"
#include "simulator.h"

namespace vh {

void registerRunBuiltins(Registry&, Workbench&, Simulator&, DataGroups&, MenuModel&);
void registerSimulatorDialogs(Registry&, Workbench&, MenuModel&, Desktop&);
void addSimulatorFamily(Family&);

}  // namespace vh
