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
// Wires have their nets too (a net of wires alone is numbered after the
// nets that reach a pin).
struct Nets {
    std::vector<std::vector<std::string>> pins;
    std::vector<std::string> wires;  // in the schematic's wire order
};
// Whether p lies on the segment a-b (ends included).
bool onSegment(Point p, Point a, Point b);

// Where the user last clicked for a probe (or, for a key, where the mouse is),
// and whether the command running came from a key.
struct ProbeState {
    bool has = false;
    double x = 0, y = 0;
    bool accelerator = false;
};
void registerProbing(Registry&, Workbench&, Desktop&, ProbeState&);
Nets computeNets(const Schematic& s);
// The indexes of an instance's pins in pin-number order (as InstPins lists them).
std::vector<std::size_t> pinsInNumberOrder(const Instance& inst);

void registerSchematicProperties(Registry&, Desktop&);
// Anno, Instances, GetInstancePinLocs, GetInstsAtPoint (markers.cpp).
void registerMarkers(Registry&, Desktop&);
// Netlist and AppendTextWindow (netlist.cpp).
void registerNetlist(Registry&, Workbench&, Desktop&, SymbolLibrary&);
void registerSymbolImport(Registry&, Workbench&, Desktop&, SymbolSheet&);
void registerSchematicPlacement(Registry&, Workbench&, Desktop&, SymbolLibrary&, UndoState&);

void addSchematicFamily(Family&);

}  // namespace vh
