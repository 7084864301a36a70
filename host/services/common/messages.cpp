// Messages: the command shell's output, message boxes, hints and the progress box.
#include <memory>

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

bool knownIcon(const std::string& icon) {
    static const std::vector<std::string> icons = {"", "warn", "question", "stop", "info"};
    for (const auto& i : icons)
        if (lower(icon) == i) return true;
    return false;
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
        if (!knownIcon(icon)) throw HostFault("MessageBox: unknown icon '" + icon + "'");
        const auto& buttons = buttonsOf(kind);
        json answer = wb.ask("MessageBox", json::array({text, title, kind, icon}));
        if (!answer.is_string()) throw HostFault("MessageBox: the answer must name a button");
        for (const auto& b : buttons)
            if (iequals(b, answer.get<std::string>())) return Value::text(b);
        throw HostFault("MessageBox: answer '" + answer.get<std::string>() + "' is not one of its buttons (" + kind + ")");
    }});
    // Progress(value [, options]): the progress box.  Options 'open' (shows it;
    // an open box stays and takes the value), 'showAbort' (with an abort
    // button) and 'close'; without 'open' the box must be open.  Each call is
    // recorded among the dialogs as {"dialog": "Progress", "args": [value,
    // options...]}.  Gives 0: the user never aborts here.
    auto progressOpen = std::make_shared<bool>(false);
    r.add(FunctionDef{"Progress", 1, 2, [&wb, progressOpen](Interpreter&, const std::vector<Value>& a) {
        const double value = argNumber(a, 0, "Progress");
        if (!(value >= 0 && value <= 100)) throw ScriptError("Progress: the value " + a[0].textAt(0) + " is not from 0 to 100");
        json args = json::array({value});
        bool open = false, close = false;
        if (a.size() > 1)
            for (std::size_t i = 0; i < a[1].size(); ++i) {
                const std::string o = a[1].textAt(i);
                if (iequals(o, "open")) open = true;
                else if (iequals(o, "close")) close = true;
                else if (!iequals(o, "showAbort")) throw HostFault("Progress: unknown option '" + o + "' (open, showAbort, close)");
                args.push_back(o);
            }
        if (open && close) throw HostFault("Progress: 'open' and 'close' together");
        if (!open && !*progressOpen) throw HostFault("Progress: no progress box is open");
        *progressOpen = !close;
        wb.record.dialogs.push_back(json{{"dialog", "Progress"}, {"args", args}});
        return Value::number(0);
    }});
    // Hint [/id ID] [/icon ICON] [/help TOPIC] TEXT: a hint box (`\\` in the text
    // breaks its line) that the user closes.  It needs no answer and returns
    // at once, so the host only records the call.
    r.add(CommandDef{"Hint", 1, 1, {{"id", true}, {"icon", true}, {"help", true}}, [](Interpreter&, const CommandArgs& c) {
        if (c.has("icon") && !knownIcon(c.arg("icon"))) throw HostFault("Hint: unknown icon '" + c.arg("icon") + "'");
        long long topic = 0;
        if (c.has("help") && (!parseWhole(c.arg("help"), topic) || topic < 0))
            throw HostFault("Hint: the help topic '" + c.arg("help") + "' is not a number");
    }});
}

}  // namespace vh
