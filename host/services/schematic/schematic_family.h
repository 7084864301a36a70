// The schematic family: the built-ins that read and change the current
// schematic (properties, selection, placement) and its scenario sections.
#pragma once

#include "../common/family.h"
#include "../documents/documents.h"
#include "../symbols/symbols.h"
#include "schematic.h"

namespace vh {

// The symbol editor's sheet: the symbol imported into it last.
struct SymbolSheet {
    bool has = false;
    Symbol symbol;
    Point origin;
    std::string from;  // the component file
};

// The undo brackets (NoUndo /nocapture ... /release) open now.
struct UndoState {
    int open = 0;
};

// The embedded symbol of the schematic file at PATH, for Inst /comp; a script
// error when the file is missing, not a schematic or holds no symbol.
Symbol componentSymbol(Workbench& wb, const std::string& path, const char* fn);

// The net of each pin of each instance (instances in schematic order, pins in
// their order): "0" for ground, N1, N2... for the others.
struct Nets {
    std::vector<std::vector<std::string>> pins;
};
Nets computeNets(const Schematic& s);
std::string writeNetlist(const Schematic& s);

void registerSchematicProperties(Registry&, Desktop&);
void registerNetlist(Registry&, Workbench&, Desktop&);
void registerSymbolImport(Registry&, Workbench&, Desktop&, SymbolSheet&);
void registerSchematicPlacement(Registry&, Workbench&, Desktop&, SymbolLibrary&, UndoState&);

void addSchematicFamily(Family&);

}  // namespace vh
