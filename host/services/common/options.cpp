// Options: the host's option store.
#include "workbench.h"

namespace vh {

void registerOptions(Registry& r, Workbench& wb) {
    r.add(FunctionDef{"GetOption", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::string name = argText(a, 0, "GetOption");
        // An option that is not set reads as the text FALSE, so a script cannot tell it from an
        // option set to FALSE.
        return Value::text(wb.hasOption(name) ? wb.option(name) : "FALSE");
    }});
    // Set NAME VALUE..., or Set NAME=VALUE; /temp keeps it for this run only.
    r.add(CommandDef{"Set", 1, -1, {{"temp"}}, [&wb](Interpreter&, const CommandArgs& c) {
        std::string name = c.words[0], value;
        auto eq = name.find('=');
        // With NAME=VALUE the text after the first '=' starts the value and later words follow
        // with single spaces: "Set a= b c" gives name "a", value "b c".
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            for (std::size_t i = 1; i < c.words.size(); ++i) value += (value.empty() ? "" : " ") + c.words[i];
        } else {
            for (std::size_t i = 1; i < c.words.size(); ++i) value += (i > 1 ? " " : "") + c.words[i];
        }
        // Reached by a first word such as "=x".
        if (name.empty()) throw ScriptError("Set: no option name");
        wb.setOption(name, value, c.has("temp"));
    }});
    r.add(CommandDef{"Unset", 1, -1, {}, [&wb](Interpreter&, const CommandArgs& c) {
        // Each word is a separate option name.
        for (const auto& w : c.words) wb.unsetOption(w);
    }});
}

}  // namespace vh
