// The schematic family: the built-ins that read and change the current
// schematic (properties, selection, placement) and its scenario sections.
#pragma once

#include "../common/family.h"
#include "../documents/documents.h"
#include "../symbols/symbols.h"
#include "schematic.h"

namespace vh {

// The undo brackets (NoUndo /nocapture ... /release) open now.
struct UndoState {
    int open = 0;
};

// The embedded symbol of the schematic file at PATH, for Inst /comp; a script
// error when the file is missing, not a schematic or holds no symbol.
Symbol componentSymbol(Workbench& wb, const std::string& path);

void registerSchematicProperties(Registry&, Desktop&);
void registerSchematicPlacement(Registry&, Workbench&, Desktop&, SymbolLibrary&, UndoState&);

void addSchematicFamily(Family&);

}  // namespace vh
