// A schematic's contents in a scenario and in the record: properties with
// their flags, instances with place, orientation and pins, wires and the
// selection.  docs/scenarios.md describes the keys.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "schematic.h"

namespace vh {

// `properties` of an object: each a text, or {"value": TEXT, "hidden": true,
// "protected": true, "code": N, "flags": N}.
Props propsFromJson(const nlohmann::json& owner, const std::string& where);
// A text for a property without flags; {"value", "flags", "hidden"...} otherwise.
nlohmann::json propsJson(const Props& p);
// `instances`, `wires`, `selection` and `highlighted` of a schematic tab.
void loadSchematicContents(Schematic& s, const nlohmann::json& j, const std::string& where);
// Adds `instances`, `wires`, `selection` and `highlighted` to a schematic tab's record.
void schematicContentsJson(const Schematic& s, nlohmann::json& out);

}  // namespace vh
