// Definitions of library models (definitions.h).
#include "definitions.h"

#include "../../lang/errors.h"
#include "../menus/menus.h"

namespace vh {

std::map<std::string, std::vector<std::string>> libraryDefinitions(const Workbench& wb, const ModelLibraries& m, bool dravoni) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& key : installedKeys(wb, m)) {
        LibraryFile f = readLibrary(wb, key);
        if (!f.ok || f.lib.dravoni != dravoni) continue;
        std::optional<SpiceError> err;
        const std::vector<SpiceStatement> statements = spiceStatements(*wb.files.read(key), err);
        // Top-level definitions only: those inside a .subckt are its own.
        int depth = 0;
        std::vector<std::string>* open = nullptr;
        for (const auto& st : statements) {
            const std::vector<std::string> w = spiceWords(st.text);
            if (w.empty()) continue;
            const bool model = iequals(w[0], ".model"), subckt = iequals(w[0], ".subckt");
            if (depth == 0 && (model || subckt) && w.size() > 1) {
                auto [it, fresh] = out.emplace(lower(w[1]), std::vector<std::string>());
                open = fresh ? &it->second : nullptr;
            }
            if (open) open->push_back(st.text);
            if (subckt) ++depth;
            else if (iequals(w[0], ".ends") && depth > 0) --depth;
            if (depth == 0) open = nullptr;
        }
    }
    return out;
}

std::vector<std::string> libraryDefinition(const Workbench& wb, const ModelLibraries& m, const std::string& name,
                                           bool dravoni) {
    auto all = libraryDefinitions(wb, m, dravoni);
    auto it = all.find(lower(name));
    return it == all.end() ? std::vector<std::string>() : it->second;
}

void registerDeviceDefinition(Family& fam) {
    Workbench& wb = fam.wb;
    ModelLibraries& m = fam.models.get<ModelLibraries>();
    MenuModel& menus = fam.models.get<MenuModel>();
    // GetDeviceDefinition(NAME, 'x' [, ENGINE]): the definition of the
    // subcircuit NAME (without regard to case) in the installed libraries of
    // ENGINE ('Veldrane' or 'DRAVONI', without regard to case; the current
    // simulator mode when not given): its statements from the `.subckt` line
    // to its `.ends`, one text each, `+` lines joined onto the line they
    // continue and comments left out.  The first installed file that
    // defines the name counts.  Empty when none does, when that is a
    // `.model`, or for another engine.
    fam.registry.add(FunctionDef{"GetDeviceDefinition", 2, 3, [&wb, &m, &menus](Interpreter&, const std::vector<Value>& a) {
        std::string name = argText(a, 0, "GetDeviceDefinition");
        std::string letter = argText(a, 1, "GetDeviceDefinition");
        if (!iequals(letter, "x"))
            throw HostFault("GetDeviceDefinition: only the letter 'x' (subcircuits) is modelled, not '" + letter + "'");
        std::string engine = a.size() > 2 ? argText(a, 2, "GetDeviceDefinition") : menus.simulatorMode();
        bool dravoni = iequals(engine, "DRAVONI");
        if (!dravoni && !iequals(engine, "Veldrane")) return Value();
        std::vector<std::string> lines = libraryDefinition(wb, m, name, dravoni);
        if (lines.empty() || !iequals(spiceWords(lines[0])[0], ".subckt")) return Value();
        return Value::texts(lines);
    }});
}

}  // namespace vh
