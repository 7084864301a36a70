// System values, paths and the product's version.
#include "workbench.h"

namespace vh {

void registerSystem(Registry& r, Workbench& wb) {
    r.add(FunctionDef{"SystemValue", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::string name = argText(a, 0, "SystemValue");
        auto it = wb.system.find(lower(name));
        if (it == wb.system.end()) throw ScriptError("SystemValue: unknown value '" + name + "'");
        return Value::text(it->second);
    }});
    r.add(FunctionDef{"GetPath", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::string name = argText(a, 0, "GetPath");
        auto it = wb.paths.find(lower(name));
        if (it == wb.paths.end()) throw ScriptError("GetPath: unknown path '" + name + "'");
        return Value::text(wb.translate(it->second));
    }});
    r.add(FunctionDef{"TranslateLogicalPath", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        return Value::text(wb.translate(argText(a, 0, "TranslateLogicalPath")));
    }});
    // seconds(): the time as seconds since 1970.  The reference host has no
    // clock: the system value 'clock' (a scenario sets it), else 1700000000.
    r.add(FunctionDef{"seconds", 0, 0, [&wb](Interpreter&, const std::vector<Value>&) {
        auto it = wb.system.find("clock");
        double t = 1700000000;
        if (it != wb.system.end() && !parseNumber(it->second, t)) throw ScriptError("seconds: the clock '" + it->second + "' is not a number");
        return Value::number(t);
    }});
    // GetOpenProject(): the open project's file, '' when none (the system value 'open_project').
    r.add(FunctionDef{"GetOpenProject", 0, 0, [&wb](Interpreter&, const std::vector<Value>&) {
        auto it = wb.system.find("open_project");
        return Value::text(it == wb.system.end() ? std::string() : it->second);
    }});
    // GetDriveType(PATH): 'Remote' for a path on a drive the system value
    // 'remote_drives' lists (letters with colons: "N: P:"), else 'Fixed'.
    r.add(FunctionDef{"GetDriveType", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::string path = wb.translate(argText(a, 0, "GetDriveType"));
        auto it = wb.system.find("remote_drives");
        if (path.size() >= 2 && path[1] == ':' && it != wb.system.end()) {
            std::string drive = lower(path.substr(0, 2));
            std::string list = lower(it->second);
            for (std::size_t p = list.find(drive); p != std::string::npos; p = list.find(drive, p + 1))
                if (p + 2 == list.size() || list[p + 2] == ' ') return Value::text("Remote");
        }
        return Value::text("Fixed");
    }});
    // Elements 0 and 6 the product name, 1 and 5 the version.
    r.add(FunctionDef{"VersionInfo", 0, 0, [](Interpreter&, const std::vector<Value>&) {
        return Value::texts({"Veldrane", "5.50", "4", "785", "Windows", "5.50", "Veldrane"});
    }});
}

}  // namespace vh
