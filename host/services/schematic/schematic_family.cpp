// The schematic family put together: its built-ins and its scenario sections
// (the schematics themselves are set up and recorded with their windows, see
// documents/; `undo` shows a bracket left open).
#include "schematic_family.h"

#include "../../lang/errors.h"

namespace vh {

Symbol componentSymbol(Workbench& wb, const std::string& path) {
    if (path.find('\t') != std::string::npos) throw ScriptError("Inst: a file name cannot hold a tab");
    std::string key = wb.files.key(wb.translate(path));
    const std::string* text = wb.files.read(key);
    if (!text) throw ScriptError("Inst: cannot open component '" + path + "'");
    SchematicFile f = readSchematic(*text, "Inst: '" + path + "'");
    if (f.doc.embedded.empty()) throw ScriptError("Inst: '" + path + "' holds no symbol");
    return f.doc.embedded.front();
}

void addSchematicFamily(Family& f) {
    Desktop& desktop = f.models.get<Desktop>();
    SymbolLibrary& symbols = f.models.get<SymbolLibrary>();
    UndoState& undo = f.models.get<UndoState>();
    registerSchematicProperties(f.registry, desktop);
    registerSchematicPlacement(f.registry, f.wb, desktop, symbols, undo);
    f.sections["undo"] = Section{[&undo](const json& j) {
                                     if (!j.is_object() || j.size() != 1 || !j.contains("open") || !j["open"].is_number_integer())
                                         throw std::runtime_error("undo: expected {\"open\": N}");
                                     undo.open = j["open"].get<int>();
                                 },
                                 [&undo]() { return json{{"open", undo.open}}; }};
}

}  // namespace vh
