// Dialogs asked of the person at the terminal (veldrane-host shell).
#pragma once

#include <functional>
#include <string>

#include "../services/common/workbench.h"

namespace vh {

// Asks each dialog as a person expects when the shell runs on a terminal:
// a message box shows its text and buttons ([Y]es / [N]o / [C]ancel) and
// takes a letter or a word; a list shows numbered choices; NewValueDialog
// asks field by field, Enter keeping the default; a wrong answer asks again;
// Ctrl-D cancels where the dialog can be cancelled.  The menu editor and the
// add/remove chooser show their long lists as numbered rows.  Other dialogs, and all
// dialogs with piped input, take a text or JSON on one line as before.
class TerminalDialogs : public Answerer {
public:
    // `readLine` reads one line after showing the prompt; false at the end of input.
    TerminalDialogs(bool tty, std::function<bool(const std::string& prompt, std::string& line)> readLine)
        : tty_(tty), readLine_(std::move(readLine)) {}
    json answer(const std::string& dialog, const json& args) override;

private:
    // One answer, blanks trimmed; false at the end of input (the dialog is cancelled).
    bool ask(const std::string& prompt, std::string& line);
    json messageBox(const json& args);
    json list(const std::string& dialog, const json& choices);
    json newValues(const json& args);
    json path(const std::string& dialog, const json& args);
    json menuEditor(const json& args);  // MenuModifier (terminal_editors.cpp)
    json addRemove(const json& args);   // AddRemoveDialog (terminal_editors.cpp)
    json raw(const std::string& dialog, const json& args);
    bool tty_;
    std::function<bool(const std::string&, std::string&)> readLine_;
};

}  // namespace vh
