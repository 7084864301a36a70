// The graph's measurement dialogs: MeasureDialog (choose a measurement, or
// define one on its custom tab) and ManageMeasureDialog (edit the user's
// measurement definitions).  Both are answered by the user's part; the host
// refuses an answer the dialog could not give.  docs/graphs.md describes them.
#include <set>

#include "../../lang/errors.h"
#include "graphs_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// TEXT split at `sep`, every piece kept; one empty piece after a final `sep`
// dropped.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
        auto q = text.find(sep, p);
        out.push_back(text.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    if (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

// An answer of at most one text ([] cancels); a list of texts for `many`.
std::vector<std::string> answerTexts(const std::string& dialog, const json& answer, bool many) {
    std::vector<std::string> out;
    if (answer.is_string()) {
        out.push_back(answer.get<std::string>());
        return out;
    }
    const char* form = many ? ": the answer must be a list of texts ([] for Cancel)"
                            : ": the answer must be one text, the chosen record ([] for Cancel)";
    if (!answer.is_array()) throw HostFault(dialog + form);
    for (const auto& e : answer) {
        if (!e.is_string()) throw HostFault(dialog + form);
        out.push_back(e.get<std::string>());
    }
    if (!many && out.size() > 1) throw HostFault(dialog + form);
    return out;
}

bool isFlag(const std::string& f) { return f.empty() || f == "0" || f == "1"; }

// A row of MeasureDialog: KEY;DESCRIPTION;REQUIRES CURSORS;BUILT-IN, the
// description escaped (\; for ';', \n for a line break).
struct Row {
    std::string key;
    bool needsCursors = false;
};

Row readRow(const std::string& row, std::size_t index) {
    // The last two fields and the key hold no ';'; the description holds \; only.
    auto first = row.find(';');
    auto last = row.rfind(';');
    auto before = last == std::string::npos || last == 0 ? std::string::npos : row.rfind(';', last - 1);
    if (first == std::string::npos || before == std::string::npos || before <= first)
        throw HostFault("MeasureDialog: row " + std::to_string(index) + " '" + row +
                        "' is not KEY;DESCRIPTION;REQUIRES CURSORS;BUILT-IN");
    Row r;
    r.key = row.substr(0, first);
    std::string cursors = row.substr(before + 1, last - before - 1);
    std::string builtin = row.substr(last + 1);
    if (r.key.empty() || !isFlag(cursors) || !isFlag(builtin))
        throw HostFault("MeasureDialog: row " + std::to_string(index) + " '" + row +
                        "' is not KEY;DESCRIPTION;REQUIRES CURSORS;BUILT-IN");
    r.needsCursors = cursors == "1";
    return r;
}

// Checks MeasureDialog's answer against what the dialog offers.
void checkChoice(const std::string& answer, const std::vector<Row>& rows, bool haveCursors) {
    std::vector<std::string> f = split(answer, '|');
    const std::string& key = f[0];
    if (key.empty()) return;  // confirmed without a choice: the script says so
    const Row* row = nullptr;
    for (const auto& r : rows)
        if (iequals(r.key, key)) row = &r;
    if (!row) throw HostFault("MeasureDialog: '" + key + "' is no measurement of the dialog");
    bool custom = iequals(key, "Custom");
    std::size_t most = custom ? 10 : 4;
    if (f.size() > most)
        throw HostFault("MeasureDialog: the record '" + answer + "' has more than " + std::to_string(most) + " fields");
    for (std::size_t i = 1; i < f.size() && i < 4; ++i)
        if (!isFlag(f[i])) throw HostFault("MeasureDialog: field " + std::to_string(i) + " of '" + answer + "' is not 0 or 1");
    if (custom && f.size() > 6 && !isFlag(f[6]))
        throw HostFault("MeasureDialog: the save field of '" + answer + "' is not 0 or 1");
    if (!haveCursors && row->needsCursors)
        throw HostFault("MeasureDialog: '" + key + "' needs the cursors, and the dialog offers it only with cursors");
    if (!haveCursors && f.size() > 1 && f[1] == "1")
        throw HostFault("MeasureDialog: the span between the cursors is offered only with cursors");
}

// Checks ManageMeasureDialog's answer: KEY;EXPRESSION;TEMPLATE;LABEL;LONG
// DESCRIPTION;REQUIRES CURSORS each, keys unique; [''] alone for none left.
void checkDefinitions(const std::vector<std::string>& lines) {
    if (lines.size() == 1 && lines[0].empty()) return;
    std::set<std::string> keys;
    for (const auto& line : lines) {
        std::vector<std::string> f = split(line, ';');
        if (f[0].empty() || f.size() > 6)
            throw HostFault("ManageMeasureDialog: '" + line +
                            "' is not KEY;EXPRESSION;TEMPLATE;LABEL;LONG DESCRIPTION;REQUIRES CURSORS");
        if (f.size() > 5 && !isFlag(f[5]))
            throw HostFault("ManageMeasureDialog: the requires-cursors field of '" + line + "' is not 0 or 1");
        if (!keys.insert(lower(f[0])).second)
            throw HostFault("ManageMeasureDialog: the key '" + f[0] + "' is given twice");
    }
}

}  // namespace

void registerMeasureDialogs(Registry& r, Workbench& wb) {
    // MeasureDialog(ROWS, RECORD, CURSORS): ROWS one KEY;DESCRIPTION;REQUIRES
    // CURSORS;BUILT-IN each, RECORD the selection to start from, CURSORS
    // 'haveCursors' when the graph's cursors are on.  The answer: the chosen
    // selection record, or nothing for Cancel.
    r.add(FunctionDef{"MeasureDialog", 3, 3, [&wb](Interpreter&, const Args& a) {
        std::vector<Row> rows;
        for (std::size_t i = 0; i < a[0].size(); ++i) rows.push_back(readRow(a[0].textAt(i), i));
        bool haveCursors = !a[2].empty() && iequals(a[2].textAt(0), "haveCursors");
        std::vector<std::string> answer = answerTexts("MeasureDialog", wb.ask("MeasureDialog", argsJson(a)), false);
        if (answer.empty()) return Value::emptyText();
        checkChoice(answer[0], rows, haveCursors);
        return Value::texts(answer);
    }});

    // ManageMeasureDialog(ROWS): the definitions manager.  The answer: the new
    // list of the user's definitions, nothing for Cancel or no change, ['']
    // when every one was removed.
    r.add(FunctionDef{"ManageMeasureDialog", 1, 1, [&wb](Interpreter&, const Args& a) {
        std::vector<std::string> lines =
            answerTexts("ManageMeasureDialog", wb.ask("ManageMeasureDialog", argsJson(a)), true);
        if (lines.empty()) return Value::emptyText();
        checkDefinitions(lines);
        return Value::texts(lines);
    }});
}

}  // namespace vh
