// The generic dialogs.  Each is answered by the user's part: the scenario's
// answers, or the person at the terminal.  Cancel gives an empty result.
#include "workbench.h"

namespace vh {

namespace {

// An answer is a list of texts ([] cancels) or one text.
Value answerValue(const std::string& dialog, const json& answer) {
    if (answer.is_string()) return Value::text(answer.get<std::string>());
    if (answer.is_number()) return Value::number(answer.get<double>());
    if (!answer.is_array()) throw HostFault(dialog + ": the answer must be a text or a list of texts");
    std::vector<std::string> out;
    for (const auto& e : answer) {
        if (e.is_string()) out.push_back(e.get<std::string>());
        else if (e.is_number()) out.push_back(formatNumber(e.get<double>()));
        else throw HostFault(dialog + ": the answer must be a list of texts");
    }
    return Value::texts(std::move(out));
}

// Checks a NewValueDialog answer against its labels: one value each, LIST
// values among their choices.
void checkNewValues(const Value& labels, const Value& answer) {
    if (answer.empty()) return;
    if (answer.size() != labels.size())
        throw HostFault("NewValueDialog: " + std::to_string(answer.size()) + " values answered for " +
                        std::to_string(labels.size()) + " fields");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::string label = labels.textAt(i);
        auto c1 = label.find(':');
        if (c1 == std::string::npos) continue;
        std::string type = label.substr(c1 + 1);
        auto c2 = type.find(':');
        if (!iequals(type.substr(0, c2), "LIST") || c2 == std::string::npos) continue;
        std::string choices = type.substr(c2 + 1);
        std::string given = answer.textAt(i);
        bool found = false;
        std::size_t p = 0;
        while (p <= choices.size()) {
            auto bar = choices.find('|', p);
            std::string c = choices.substr(p, bar == std::string::npos ? std::string::npos : bar - p);
            if (iequals(c, given)) found = true;
            if (bar == std::string::npos) break;
            p = bar + 1;
        }
        if (!found) throw HostFault("NewValueDialog: '" + given + "' is not a choice of " + label);
    }
}

}  // namespace

void registerDialogs(Registry& r, Workbench& wb) {
    // NewValueDialog(labels, defaults [, title]).
    r.add(FunctionDef{"NewValueDialog", 1, 4, [&wb](Interpreter&, const std::vector<Value>& a) {
        Value v = answerValue("NewValueDialog", wb.ask("NewValueDialog", argsJson(a)));
        if (v.isNumber()) throw HostFault("NewValueDialog: the answer must be a list of texts");
        checkNewValues(a[0], v);
        return v;
    }});
    // The others give what the user chose, or an empty result on cancel.
    for (const char* name : {"RadioSelect", "SelectDialog", "TreeListDialog", "EditObjectPropertiesDialog",
                             "GetUserFile", "GetVeldraneFile", "ChooseDir"}) {
        std::string n = name;
        r.add(FunctionDef{n, 0, 8, [&wb, n](Interpreter&, const std::vector<Value>& a) {
            Value v = answerValue(n, wb.ask(n, argsJson(a)));
            if (v.isString() && v.size() == 1 && v.str(0).empty() &&
                (n == "GetUserFile" || n == "GetVeldraneFile" || n == "ChooseDir"))
                return Value::emptyText();
            return v;
        }});
    }
}

}  // namespace vh
