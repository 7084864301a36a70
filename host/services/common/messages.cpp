// Messages: the command shell's output and message boxes.
#include "workbench.h"

namespace vh {

namespace {

const std::vector<std::string>& buttonsOf(const std::string& kind) {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"ok", {"Ok"}},
        {"okcancel", {"Ok", "Cancel"}},
        {"yesno", {"Yes", "No"}},
        {"yesnocancel", {"Yes", "No", "Cancel"}},
    };
    auto it = table.find(lower(kind));
    if (it == table.end()) throw HostFault("MessageBox: unknown buttons '" + kind + "'");
    return it->second;
}

}  // namespace

void registerMessages(Registry& r, Workbench& wb) {
    r.add(CommandDef{"Echo", 0, -1, {}, [&wb](Interpreter&, const CommandArgs& c) {
        std::string line;
        for (std::size_t i = 0; i < c.words.size(); ++i) line += (i ? " " : "") + c.words[i];
        wb.echo(line);
    }, false});
    // MessageBox(message [, buttons]) where message is a text or [text, title]
    // and buttons is [buttons, icon]; the result names the button pressed.
    r.add(FunctionDef{"MessageBox", 1, 2, [&wb](Interpreter&, const std::vector<Value>& a) {
        if (a[0].empty()) throw ScriptError("MessageBox: no message");
        std::string text = a[0].textAt(0);
        std::string title = a[0].size() > 1 ? a[0].textAt(1) : "";
        std::string kind = "Ok", icon = "";
        if (a.size() > 1 && !a[1].empty()) {
            kind = a[1].textAt(0);
            if (a[1].size() > 1) icon = a[1].textAt(1);
        }
        static const std::vector<std::string> icons = {"", "warn", "question", "stop", "info"};
        bool known = false;
        for (const auto& i : icons) known = known || lower(icon) == i;
        if (!known) throw HostFault("MessageBox: unknown icon '" + icon + "'");
        const auto& buttons = buttonsOf(kind);
        json answer = wb.ask("MessageBox", json::array({text, title, kind, icon}));
        if (!answer.is_string()) throw HostFault("MessageBox: the answer must name a button");
        for (const auto& b : buttons)
            if (iequals(b, answer.get<std::string>())) return Value::text(b);
        throw HostFault("MessageBox: answer '" + answer.get<std::string>() + "' is not one of its buttons (" + kind + ")");
    }});
}

}  // namespace vh
