// The component editors' dialogs.  Each shows its arguments, takes the user's
// answer (the scenario's, or the person's at the terminal) and gives it back
// in the shape the editor scripts read; [] is cancel and gives an empty
// vector.  An answer of another shape is a fault naming the dialog: the real
// dialog could not have given it.
#include "../../lang/errors.h"
#include "components.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// The record's view of the arguments: one item each, a list for a vector of
// other than one element; numbers stay numbers (ValueDialog's starting values).
json shownArgs(const Args& args) {
    json out = json::array();
    for (const auto& v : args) {
        json e = valueJson(v);
        out.push_back(v.size() == 1 ? e[0] : e);
    }
    return out;
}

[[noreturn]] void wrongShape(const std::string& dialog, const std::string& shape) {
    throw HostFault(dialog + ": the answer must be " + shape);
}

// The answer as texts: a list whose items are texts or numbers (numbers
// written as the language prints them).
std::vector<std::string> answerTexts(const std::string& dialog, const json& answer, const std::string& shape) {
    if (!answer.is_array()) wrongShape(dialog, shape);
    std::vector<std::string> out;
    for (const auto& e : answer) {
        if (e.is_string()) out.push_back(e.get<std::string>());
        else if (e.is_number()) out.push_back(formatNumber(e.get<double>()));
        else wrongShape(dialog, shape);
    }
    return out;
}

Value textsOrCancel(std::vector<std::string> texts) {
    return texts.empty() ? Value::emptyText() : Value::texts(std::move(texts));
}

bool isTrueFalse(const std::string& s) { return iequals(s, "true") || iequals(s, "false"); }

}  // namespace

void registerEditorDialogs(Registry& r, Workbench& wb) {
    // SourceDialog(VALUE): a source's value.  Answer [NEW] or [] (cancel).
    r.add(FunctionDef{"SourceDialog", 1, 1, [&wb](Interpreter&, const Args& a) {
        const char* shape = "[VALUE] or [] (cancel)";
        auto t = answerTexts("SourceDialog", wb.ask("SourceDialog", shownArgs(a)), shape);
        if (t.size() > 1) wrongShape("SourceDialog", shape);
        return textsOrCancel(std::move(t));
    }});

    // ValueDialog(VALUES, LABELS, TITLE, HELP): one field per label, started at
    // the number of VALUES of the same place.  Answer one value per field, or
    // [] (cancel).  A list of another length is given back as it is: the
    // editors write only a complete answer.
    r.add(FunctionDef{"ValueDialog", 4, 4, [&wb](Interpreter&, const Args& a) {
        if (!a[0].isNumber()) throw HostFault("ValueDialog: the starting values must be numbers");
        if (a[0].size() != a[1].size())
            throw HostFault("ValueDialog: give one number per label (" + std::to_string(a[0].size()) + " values for " +
                            std::to_string(a[1].size()) + " labels)");
        auto t = answerTexts("ValueDialog", wb.ask("ValueDialog", shownArgs(a)), "a list of the fields' values, or [] (cancel)");
        return textsOrCancel(std::move(t));
    }});

    // NewPassiveDialog(VALUE, [TITLE, SERIES] [, NAMES, VALUES]): a passive's
    // value chosen from a preferred-value series, with a page of parameters
    // when NAMES are given.  Answer [VALUE, SERIES, one answer per name...] or
    // [] (cancel); answers left out at the end are empty, and the result
    // always has 2 + (number of names) elements.
    r.add(FunctionDef{"NewPassiveDialog", 2, 4, [&wb](Interpreter&, const Args& a) {
        if (a.size() == 3) throw HostFault("NewPassiveDialog: give the parameter names and their values, or neither");
        if (a[1].size() != 2) throw HostFault("NewPassiveDialog: the second argument is [TITLE, SERIES]");
        std::size_t names = 0;
        if (a.size() == 4) {
            if (a[2].size() != a[3].size())
                throw HostFault("NewPassiveDialog: " + std::to_string(a[2].size()) + " parameter names but " +
                                std::to_string(a[3].size()) + " values");
            names = a[2].size();
        }
        std::string shape = names ? "[VALUE, SERIES, up to " + std::to_string(names) + " parameter answers] or [] (cancel)"
                                  : std::string("[VALUE] or [VALUE, SERIES], or [] (cancel)");
        auto t = answerTexts("NewPassiveDialog", wb.ask("NewPassiveDialog", shownArgs(a)), shape);
        if (t.empty()) return Value::emptyText();
        if (t.size() > 2 + names) wrongShape("NewPassiveDialog", shape);
        t.resize(2 + names);
        return Value::texts(std::move(t));
    }});

    // EditReactiveDialog([VALUE, IC], OPTIONS [, NAMES, VALUES]): a capacitor's
    // or inductor's value, initial condition and parameters; OPTIONS holds the
    // title, the series, the kind, then (native engine) the four analysis
    // enables 'true'/'false'.  Answer [VALUE, IC, N, N parameter answers, the
    // enables...] or [] (cancel).  Enables left out at the end are not ticked.
    r.add(FunctionDef{"EditReactiveDialog", 2, 4, [&wb](Interpreter&, const Args& a) {
        if (a.size() == 3) throw HostFault("EditReactiveDialog: give the parameter names and their values, or neither");
        if (a[0].size() != 2) throw HostFault("EditReactiveDialog: the first argument is [VALUE, INITIAL CONDITION]");
        if (a[1].size() < 3) throw HostFault("EditReactiveDialog: the options are [TITLE, SERIES, KIND, enables...]");
        std::size_t enables = a[1].size() - 3;
        for (std::size_t k = 3; k < a[1].size(); ++k)
            if (!isTrueFalse(a[1].textAt(k))) throw HostFault("EditReactiveDialog: option " + std::to_string(k) + " must be 'true' or 'false'");
        std::size_t names = 0;
        if (a.size() == 4) {
            if (a[2].size() != a[3].size())
                throw HostFault("EditReactiveDialog: " + std::to_string(a[2].size()) + " parameter names but " +
                                std::to_string(a[3].size()) + " values");
            names = a[2].size();
        }
        std::string shape = "[VALUE, IC, N, N parameter answers (N at most " + std::to_string(names) + "), up to " +
                            std::to_string(enables) + " enables 'true'/'false'] or [] (cancel)";
        auto t = answerTexts("EditReactiveDialog", wb.ask("EditReactiveDialog", shownArgs(a)), shape);
        if (t.empty()) return Value::emptyText();
        double n = -1;
        if (t.size() < 3 || !parseNumber(t[2], n) || n < 0 || n > static_cast<double>(names) || n != static_cast<long>(n))
            wrongShape("EditReactiveDialog", shape);
        std::size_t count = static_cast<std::size_t>(n);
        if (t.size() < 3 + count || t.size() > 3 + count + enables) wrongShape("EditReactiveDialog", shape);
        for (std::size_t k = 3 + count; k < t.size(); ++k)
            if (!isTrueFalse(t[k])) wrongShape("EditReactiveDialog", shape);
        return Value::texts(std::move(t));
    }});

    // EditPotDialog([RESISTANCE, POSITION, RUNSIM, STEP]): a potentiometer.
    // Answer the same four numbers (texts that read as numbers too), or []
    // (cancel).  The result is numbers.
    r.add(FunctionDef{"EditPotDialog", 1, 1, [&wb](Interpreter&, const Args& a) {
        if (!a[0].isNumber() || a[0].size() != 4) throw HostFault("EditPotDialog: the argument is [RESISTANCE, POSITION, RUNSIM, STEP]");
        const char* shape = "[RESISTANCE, POSITION, RUNSIM, STEP] (numbers) or [] (cancel)";
        auto t = answerTexts("EditPotDialog", wb.ask("EditPotDialog", shownArgs(a)), shape);
        if (t.empty()) return Value::emptyText();
        if (t.size() != 4) wrongShape("EditPotDialog", shape);
        std::vector<double> out(4);
        for (std::size_t k = 0; k < 4; ++k)
            if (!parseNumber(t[k], out[k])) wrongShape("EditPotDialog", shape);
        return Value::numbers(std::move(out));
    }});

    // InputSchem(TEXT, PROMPT), InputGraph(TEXT, PROMPT): a line typed in the
    // input box of the schematic or the graph window, started at TEXT.
    // Answer [LINE] (it may be empty) or [] (cancel).
    for (const char* name : {"InputSchem", "InputGraph"}) {
        std::string n = name;
        r.add(FunctionDef{n, 2, 2, [&wb, n](Interpreter&, const Args& a) {
            const char* shape = "[LINE] or [] (cancel)";
            auto t = answerTexts(n, wb.ask(n, shownArgs(a)), shape);
            if (t.size() > 1) wrongShape(n, shape);
            return textsOrCancel(std::move(t));
        }});
    }
}

}  // namespace vh
