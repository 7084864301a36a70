/*
 * Answers dialog requests at a terminal. `answer` picks an interactive handler from the dialog
 * name and argument shape when `tty_` is set, and otherwise falls back to `raw`. Every handler
 * except `raw` reads through `ask`, which wraps `readLine_` and trims the line. An empty JSON
 * array means the dialog was cancelled. `MessageBox` without a Cancel button, and `raw`, throw
 * `HostFault` when input ends.
 */
#include "terminal_dialogs.h"

#include <iostream>

#include "../lang/errors.h"
#include "../lang/value.h"

namespace vh {

namespace {

// Strips only spaces and tabs. An all-blank string makes `b` npos and yields "", and whenever `b`
// is found `e` is found too.
std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The kind is compared after `lower`, so "YesNo" matches "yesno". Any unknown kind falls back to a
// single Ok button.
const char* buttonsOf(const std::string& kind) {
    std::string k = lower(kind);
    if (k == "okcancel") return "Ok|Cancel";
    if (k == "yesno") return "Yes|No";
    if (k == "yesnocancel") return "Yes|No|Cancel";
    return "Ok";
}

// Keeps empty pieces: "a||b" gives "a", "", "b", and "" gives one empty string, so the result is
// never empty.
std::vector<std::string> splitBars(const std::string& s) {
    std::vector<std::string> out;
    std::size_t p = 0;
    for (;;) {
        std::size_t bar = s.find('|', p);
        out.push_back(s.substr(p, bar == std::string::npos ? std::string::npos : bar - p));
        if (bar == std::string::npos) return out;
        p = bar + 1;
    }
}

// The texts of a JSON argument: one text, or a list of them.
std::vector<std::string> textsOf(const json& a) {
    std::vector<std::string> out;
    // An argument that is neither a string nor an array gives an empty list. Non-string array
    // elements appear as their JSON text.
    if (a.is_string()) out.push_back(a.get<std::string>());
    if (a.is_array())
        for (const auto& e : a) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    return out;
}

}  // namespace

bool TerminalDialogs::ask(const std::string& prompt, std::string& line) {
    if (!readLine_(prompt, line)) {
        std::cout << "\n";  // the end of input (Ctrl-D) leaves the cursor after the prompt
        return false;
    }
    line = trimmed(line);
    return true;
}

json TerminalDialogs::answer(const std::string& dialog, const json& args) {
    // Without a terminal every dialog goes to `raw`, and so do dialogs whose arguments fail these
    // shape checks.
    if (tty_ && dialog == "MessageBox" && args.is_array() && !args.empty()) return messageBox(args);
    if (tty_ && dialog == "NewValueDialog" && args.is_array() && !args.empty()) return newValues(args);
    // A choice list with one or no texts is left to `raw` rather than listed.
    if (tty_ && (dialog == "RadioSelect" || dialog == "SelectDialog") && args.is_array() && !args.empty() &&
        textsOf(args[0]).size() > 1)
        return list(dialog, args[0]);
    if (tty_ && dialog == "MenuModifier" && args.is_array() && !args.empty()) return menuEditor(args);
    if (tty_ && dialog == "AddRemoveDialog" && args.is_array() && args.size() >= 2) return addRemove(args);
    if (tty_ && (dialog == "ChooseDir" || dialog == "GetUserFile" || dialog == "GetVeldraneFile")) return path(dialog, args);
    return raw(dialog, args);
}

json TerminalDialogs::path(const std::string& dialog, const json& args) {
    std::cout << "\n" << (dialog == "ChooseDir" ? "Choose a folder" : "Choose a file");
    std::vector<std::string> shown;
    for (const auto& a : args)
        for (const auto& t : textsOf(a))
            if (!t.empty()) shown.push_back(t);
    // Prints hints as " (a, b)", or nothing when there are no non-empty texts.
    for (std::size_t i = 0; i < shown.size(); ++i) std::cout << (i ? ", " : " (") << shown[i] << (i + 1 == shown.size() ? ")" : "");
    std::cout << "\n";
    std::string line;
    // Empty input or end of input cancels with an empty array.
    if (!ask("  path in the sandbox (empty cancels): ", line) || line.empty()) return json::array();
    return line;
}

json TerminalDialogs::messageBox(const json& args) {
    std::vector<std::string> text = textsOf(args[0]);
    std::string title = args.size() > 1 ? textsOf(args[1]).front() : "";
    // Only a string third argument selects the button kind, otherwise Ok.
    std::vector<std::string> buttons = splitBars(buttonsOf(args.size() > 2 && args[2].is_string() ? args[2].get<std::string>() : "Ok"));
    std::cout << "\n" << (title.empty() ? "Message" : title) << ": " << (text.empty() ? "" : text.front()) << "\n";
    std::string choices;
    // "Yes|No" is shown as "[Y]es / [N]o".
    for (const auto& b : buttons) choices += (choices.empty() ? "" : " / ") + ("[" + b.substr(0, 1) + "]" + b.substr(1));
    // End of input counts as Cancel only when Cancel is the last button.
    bool cancel = buttons.back() == "Cancel";
    for (;;) {
        std::string line;
        if (!ask("  " + choices + ": ", line)) {
            if (cancel) return "Cancel";
            throw HostFault("dialog MessageBox left without an answer");
        }
        // Enter alone accepts the button only when it is the sole choice.
        if (line.empty() && buttons.size() == 1) return buttons.front();
        for (const auto& b : buttons)
            if (!line.empty() && (iequals(line, b) || iequals(line, b.substr(0, 1)))) return b;
        std::cout << "  Answer one of: " << choices << " (a letter or the word)\n";
    }
}

json TerminalDialogs::list(const std::string& dialog, const json& choicesArg) {
    std::vector<std::string> choices = textsOf(choicesArg);
    std::cout << "\n" << dialog << ":\n";
    for (std::size_t i = 0; i < choices.size(); ++i) std::cout << "  " << i + 1 << ") " << choices[i] << "\n";
    for (;;) {
        std::string line;
        if (!ask("  number or text (empty cancels): ", line) || line.empty()) return json::array();
        std::size_t n = 0;
        // Digits only, since empty input has already returned.
        bool number = line.find_first_not_of("0123456789") == std::string::npos;
        // Only the first nine digits are parsed, so `stoul` stays in range. "0" or a longer number
        // falls through to text matching.
        if (number) n = static_cast<std::size_t>(std::stoul(line.substr(0, 9)));
        // Numbers are one-based: "2" picks `choices[1]`.
        if (number && n >= 1 && n <= choices.size()) return choices[n - 1];
        for (const auto& c : choices)
            if (iequals(c, line)) return c;
        std::cout << "  Answer 1 to " << choices.size() << ", or one of the texts\n";
    }
}

json TerminalDialogs::newValues(const json& args) {
    std::vector<std::string> labels = textsOf(args[0]);
    std::vector<std::string> defaults = args.size() > 1 ? textsOf(args[1]) : std::vector<std::string>{};
    std::string title = args.size() > 2 ? textsOf(args[2]).front() : "";
    std::cout << "\n" << (title.empty() ? "NewValueDialog" : title) << " (Enter keeps a default, Ctrl-D cancels)\n";
    json out = json::array();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // A label is NAME, or NAME:TYPE, or NAME:LIST:a|b|c.
        std::vector<std::string> parts;
        std::string label = labels[i];
        // "Size:LIST:S|M|L" gives the name Size and the choices S, M, L. "Age:INT" keeps only the
        // name, and the type is ignored.
        std::size_t c1 = label.find(':');
        std::string name = label.substr(0, c1);
        std::vector<std::string> choices;
        if (c1 != std::string::npos) {
            std::string type = label.substr(c1 + 1);
            std::size_t c2 = type.find(':');
            // LIST is case-insensitive. "X:LIST" without a second colon has no choices and takes
            // free text.
            if (iequals(type.substr(0, c2), "LIST") && c2 != std::string::npos) choices = splitBars(type.substr(c2 + 1));
        }
        std::string def = i < defaults.size() ? defaults[i] : "";
        std::string prompt = "  " + name;
        if (!choices.empty()) {
            std::string all;
            for (const auto& c : choices) all += (all.empty() ? "" : "|") + c;
            prompt += " (" + all + ")";
        }
        prompt += def.empty() ? ": " : " [" + def + "]: ";
        for (;;) {
            std::string line;
            // End of input part-way discards the earlier answers and cancels the whole dialog.
            if (!ask(prompt, line)) return json::array();
            if (line.empty()) line = def;
            if (choices.empty()) {
                out.push_back(line);
                break;
            }
            std::string chosen;
            for (const auto& c : choices)
                if (iequals(c, line)) chosen = c;
            if (!chosen.empty()) {
                out.push_back(chosen);
                break;
            }
            std::cout << "  Answer one of the choices\n";
        }
    }
    return out;
}

json TerminalDialogs::raw(const std::string& dialog, const json& args) {
    std::cout << "[" << dialog << "] " << args.dump() << "\n";
    std::string line;
    // Reads through `readLine_` directly, so the answer is not trimmed.
    if (!readLine_("  answer (a text, or JSON such as [\"a\",\"b\"]; empty cancels): ", line))
        throw HostFault("dialog " + dialog + " left without an answer");
    if (line.empty()) return json::array();
    // Only input starting with `[` or `"` is tried as JSON. A failed parse falls back to returning
    // the text as it stands.
    if (line[0] == '[' || line[0] == '"') {
        try {
            return json::parse(line);
        } catch (...) {
        }
    }
    return line;
}

}  // namespace vh
