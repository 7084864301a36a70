// The symbol library: the symbols that instances are placed from, each with a
// name, the group it is listed under ("Passives", "700 Rizuvu|Logic"...), a
// description, properties with flags (an instance takes a copy when placed)
// and pins.  docs/schematic.md describes it with the schematic.
#pragma once

#include <string>
#include <vector>

#include "../common/family.h"
#include "../schematic/schematic.h"

namespace vh {

class SymbolLibrary {
public:
    std::vector<Symbol> symbols;  // in the order the library lists them
    // The installed symbol library files (GetSymbolFiles, AddSymbolFiles):
    // sandbox keys, in the order they were installed.
    std::vector<std::string> files;
    // The symbol being drawn (CreateSym ... EndSym), and the library file it
    // goes to ("" for the local library).
    bool drawing = false;
    Symbol pending;
    std::string pendingFile;
    // The names of the symbols stored by EndSym or SymbolGen during the run,
    // each once, in the order first stored (their pictures).
    std::vector<std::string> drawn;

    const Symbol* find(const std::string& name) const;
    // Adds or replaces a symbol of that name.
    void put(Symbol s);
    // As put, and notes it among the symbols drawn.
    void putDrawn(Symbol s);
};

// The next free reference for an instance from this prefix: "R?" gives R1,
// R2... past the references the schematic already has; a prefix without "?"
// is kept as it is.
std::string nextReference(const std::string& prefix, const Schematic& s);

// Symbol library files (docs/symbols.md): the symbols in order, each as its
// records.  The reader refuses a damaged file with a ScriptError naming
// `where` and the line.
std::string writeSymbolLibrary(const std::vector<Symbol>& symbols);
std::vector<Symbol> readSymbolLibrary(const std::string& text, const std::string& where);
// One symbol's records as the writer writes them, without line ends.
std::vector<std::string> symbolRecords(const Symbol& s);

// CompareSymbolLibs and SaveSymLib over symbol library files.
void registerSymbolLibraryFiles(Registry&, Workbench&);
// Drawing symbols (CreateSym, AddSeg, AddArc, AddPin, AddProp, EndSym) and
// the installed library files (GetSymbolFiles, AddSymbolFiles):
// symbol_drawing.cpp.
void registerSymbolDrawing(Registry&, Workbench&, SymbolLibrary&);

// The family: GetSymbols, ExistSymbol, GetNamedSymbolPropValue,
// SelectSymbolDialog, the library file commands, the scenario section
// `symbols` and the sandbox's read-only files (`readOnly`).
void addSymbolsFamily(Family&);

}  // namespace vh
