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

    const Symbol* find(const std::string& name) const;
    // Adds or replaces a symbol of that name.
    void put(Symbol s);
};

// The next free reference for an instance from this prefix: "R?" gives R1,
// R2... past the references the schematic already has; a prefix without "?"
// is kept as it is.
std::string nextReference(const std::string& prefix, const Schematic& s);

// The family: GetSymbols, ExistSymbol, GetNamedSymbolPropValue,
// SelectSymbolDialog and the scenario section `symbols`.
void addSymbolsFamily(Family&);

}  // namespace vh
