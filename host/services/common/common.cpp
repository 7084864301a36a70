// The small stateless families that share the workbench's own model (options,
// system values, messages, dialogs, the sandbox's files, paths, vectors, text,
// math, waveforms, derived quantities, timers, user functions), put in
// together.
#include <stdexcept>

#include "../../lang/errors.h"
#include "../groups/groups.h"
#include "family.h"

namespace vh {

void addCommonFamily(Family& f) {
    registerOptions(f.registry, f.wb);
    registerSystem(f.registry, f.wb);
    registerMessages(f.registry, f.wb);
    registerDialogs(f.registry, f.wb);
    registerFiles(f.registry, f.wb, f.interp);
    registerVectors(f.registry, f.wb);
    registerText(f.registry, f.wb);
    registerMath(f.registry, f.wb);
    registerTimers(f.registry, f.wb);
    registerUserFunctions(f.registry, f.wb);
    registerPaths(f.registry, f.wb);
    registerNumeric(f.registry, f.wb);
    registerCrossings(f.registry, f.wb);
    registerWaveforms(f.registry, f.wb, f.models.get<DataGroups>());
    registerDerived(f.registry, f.wb, f.models.get<DataGroups>());
    // Files of the sandbox (given by `files`) made read-only; in the record,
    // the read-only files at the end.
    f.sections["readOnly"] = Section{[&wb = f.wb](const json& j) {
                                         if (!j.is_array()) throw std::runtime_error("readOnly: expected a list of paths");
                                         for (const auto& p : j) {
                                             if (!p.is_string()) throw std::runtime_error("readOnly: expected a list of paths");
                                             std::string path = p.get<std::string>();
                                             bool ok = false;
                                             try {
                                                 ok = wb.files.setReadOnly(wb.files.key(wb.translate(path)), true);
                                             } catch (const ScriptError& e) {
                                                 throw std::runtime_error("readOnly: " + std::string(e.what()));
                                             }
                                             if (!ok) throw std::runtime_error("readOnly: '" + path + "' is not a file of the sandbox");
                                         }
                                     },
                                     [&wb = f.wb]() {
                                         json out = json::array();
                                         for (const auto& k : wb.files.readOnlyFiles()) out.push_back(wb.files.relative(k));
                                         return out;
                                     }};
    // {"timer": ID} fires a timer as its period elapsing would.
    f.steps["timer"] = [&wb = f.wb, &in = f.interp](const json& id) {
        if (!id.is_number_integer()) throw HostFault("timer step: expected a timer id");
        for (const auto& t : wb.timers) {
            if (t.id != id.get<int>()) continue;
            if (!t.running) throw HostFault("timer " + std::to_string(t.id) + " is not running");
            std::string command = t.command;  // the command may change the timers
            in.runLine(command);
            return;
        }
        throw HostFault("no timer " + id.dump());
    };
}

}  // namespace vh
