// Symbols and schematics as SVG pictures (symbol_svg.cpp; docs/symbols.md).
#pragma once

#include <map>
#include <string>

#include "../documents/documents.h"
#include "symbols.h"

namespace vh {

// A symbol in its own coordinates: its lines and arcs, its pins as small
// marks with their labels, its properties that have a fixed place.
std::string symbolSvg(const Symbol& s);

// A schematic: each instance's symbol (from the library) at its place and
// orientation, its pins, its shown properties; wires and buses as lines.
std::string schematicSvg(const Schematic& sch, const SymbolLibrary& lib);

// The file name of a symbol's picture: "symbol-NAME.svg", with every
// character of NAME other than a letter, a digit, '-', '_' or an inner '.'
// written '_', so that the name stays one file in the folder.
std::string symbolPictureName(const std::string& name);

// The pictures of a run by file name: each symbol drawn during it
// (SymbolLibrary::drawn) and, when there is one, the current schematic
// ("schematic.svg").  Names made alike by symbolPictureName get "-2", "-3"...
void addSymbolPictures(const SymbolLibrary& lib, Desktop& d, std::map<std::string, std::string>& out);

}  // namespace vh
