// Models' and subcircuits' definitions as the installed model libraries hold
// them: what the simulator adds to a netlist that uses a library model without
// defining it, and what GetDeviceDefinition gives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "libraries.h"

namespace vh {

// Every definition of the installed libraries of one engine (the native
// engine's, or with `dravoni` the switching engine's), by name in lower case: the statements of a `.model`, or of a `.subckt` through its
// `.ends`, each on one line with its `+` lines joined and comments dropped.
// Where several files define a name, the first installed file counts.
std::map<std::string, std::vector<std::string>> libraryDefinitions(const Workbench& wb, const ModelLibraries& m,
                                                                  bool dravoni = false);

// NAME's definition; empty when no installed library of the engine defines it.
std::vector<std::string> libraryDefinition(const Workbench& wb, const ModelLibraries& m, const std::string& name,
                                           bool dravoni = false);

// GetDeviceDefinition.
void registerDeviceDefinition(Family&);

}  // namespace vh
