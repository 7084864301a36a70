// The schematic family put together: its built-ins and its scenario sections
// (the schematics themselves are set up and recorded with their windows, see
// documents/; `undo` shows a bracket left open).
#include "schematic_family.h"

#include "../../lang/errors.h"

namespace vh {

// Tabs are refused before the path is translated and keyed for the file store. The text is parsed
// with a label naming the built-in and the path, and a copy of the file's first embedded symbol is
// returned.
Symbol componentSymbol(Workbench& wb, const std::string& path, const char* fn) {
    std::string f(fn);
    if (path.find('\t') != std::string::npos) throw ScriptError(f + ": a file name cannot hold a tab");
    std::string key = wb.files.key(wb.translate(path));
    const std::string* text = wb.files.read(key);
    if (!text) throw ScriptError(f + ": cannot open component '" + path + "'");
    SchematicFile file = readSchematic(*text, f + ": '" + path + "'");
    if (file.doc.embedded.empty()) throw ScriptError(f + ": '" + path + "' holds no symbol");
    return file.doc.embedded.front();
}

void addSchematicFamily(Family& f) {
    Desktop& desktop = f.models.get<Desktop>();
    SymbolLibrary& symbols = f.models.get<SymbolLibrary>();
    UndoState& undo = f.models.get<UndoState>();
    registerSchematicProperties(f.registry, desktop);
    registerMarkers(f.registry, desktop);
    registerSchematicPlacement(f.registry, f.wb, desktop, symbols, undo);
    registerNetlist(f.registry, f.wb, desktop, symbols);
    ProbeState& probe = f.models.get<ProbeState>();
    registerProbing(f.registry, f.wb, desktop, probe);
    // probePoint: [x, y], where the mouse is over the schematic before the run
    // (a key's probe point); the run step {"probePoint": [x, y]} moves it.
    auto loadProbe = [&probe](const json& j, const char* where) {
        // Only an array of exactly two numbers is accepted. Setting `has` is what makes the
        // section write the point back.
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            throw std::runtime_error(std::string(where) + ": expected [x, y]");
        probe.has = true;
        probe.x = j[0].get<double>();
        probe.y = j[1].get<double>();
    };
    // The section's reader loads the point, and its writer gives [x, y], or null while no point
    // was ever loaded.
    f.sections["probePoint"] = Section{[loadProbe](const json& j) { loadProbe(j, "probePoint"); },
                                       [&probe]() { return probe.has ? json::array({probe.x, probe.y}) : json(nullptr); }};
    // The step shares the loader and differs only in the label its errors carry.
    f.steps["probePoint"] = [loadProbe](const json& j) { loadProbe(j, "probePoint step"); };
    // A command run by a key step runs with ProcessingAccelerator() 1.
    f.ready.push_back([&probe, &steps = f.steps]() {
        // When no "key" step exists at this point, keys are left unwrapped.
        auto key = steps.find("key");
        if (key == steps.end()) return;
        // The old step is copied out before `key->second` is replaced, so the wrapper calls it
        // rather than itself.
        Step pressed = key->second;
        key->second = [&probe, pressed](const json& j) {
            // Sets `accelerator` for the length of the call and clears it on the way out, even
            // when `pressed` throws. It always ends false, whatever it was before.
            struct Flag {
                bool& b;
                explicit Flag(bool& x) : b(x) { b = true; }
                ~Flag() { b = false; }
            } flag(probe.accelerator);
            pressed(j);
        };
    });
    SymbolSheet& sheet = f.models.get<SymbolSheet>();
    registerSymbolImport(f.registry, f.wb, desktop, sheet);
    // The section has no reader, only a writer, and it gives the pins by name alone.
    f.sections["symbolSheet"] = Section{nullptr, [&sheet]() {
                                            if (!sheet.has) return json(nullptr);
                                            json pins = json::array();
                                            for (const auto& p : sheet.symbol.pins) pins.push_back(p.name);
                                            return json{{"symbol", sheet.symbol.name}, {"from", sheet.from},
                                                        {"origin", json::array({sheet.origin.x, sheet.origin.y})}, {"pins", pins}};
                                        }};
    f.sections["undo"] = Section{[&undo](const json& j) {
                                     // The object must have exactly one member, `open`, holding an
                                     // integer.
                                     if (!j.is_object() || j.size() != 1 || !j.contains("open") || !j["open"].is_number_integer())
                                         throw std::runtime_error("undo: expected {\"open\": N}");
                                     undo.open = j["open"].get<int>();
                                 },
                                 [&undo]() { return json{{"open", undo.open}}; }};
}

}  // namespace vh
