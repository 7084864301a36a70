// What the graph's measurement commands rest on: result templates and
// escaped dialog rows, the settings sections that keep the user's
// definitions, the two measurement dialogs' answers, and expression texts
// whose mistakes are errors.
#include <gtest/gtest.h>

#include <deque>

#include "builtin_fixture.h"
#include "services/graphs/graphs_family.h"
#include "services/workspace/workspace.h"

using namespace vh;

namespace {

// Answers each dialog from a queue, as a scenario does.
struct Queue : Answerer {
    std::deque<json> answers;
    json answer(const std::string& dialog, const json&) override {
        if (answers.empty()) throw HostFault("no answer for " + dialog);
        json a = answers.front();
        answers.pop_front();
        return a;
    }
};

class MeasureSupportTest : public vhtest::BuiltinTest {
protected:
    Workspace ws;
    Queue queue;
    vhtest::Errors errors;
    MeasureSupportTest() {
        registerText(registry, wb);
        registerVectors(registry, wb);
        registerWorkspace(registry, wb, ws);
        registerMeasureDialogs(registry, wb);
        wb.answerer = &queue;
        in.setObserver(&errors);
    }
    // The message a command line ends with ("" when it succeeds).
    std::string failure(const std::string& line) {
        std::size_t before = errors.messages.size();
        in.runLine(line);
        return errors.messages.size() == before ? "" : errors.messages.back();
    }
};

TEST_F(MeasureSupportTest, ResolveTemplateReadsLeftToRight) {
    in.setGlobal("names", Value::texts({"y1", "uy1", "x1", "ux1"}));
    in.setGlobal("values", Value::texts({"100m", "V", "2.5u", "Secs"}));
    const struct {
        const char* tpl;
        const char* out;
    } cases[] = {
        {"%y1%%uy1%", "100mV"},
        {"%Y1%%UY1% @%x1%%ux1%", "100mV @2.5uSecs"},     // names without regard to case
        {"Settling 1%%", "Settling 1%"},                  // %% is one %
        {"Rise 10%-90%", "Rise 10%-90%"},                 // a % that opens no name stays
        {"{FormatNumber(%y1%,2,'%%')}", "{FormatNumber(100m,2,'%')}"},  // braces are the caller's
        {"%%y1%", "%y1%"},                                // %% first, then plain text
        {"%y2% of %y1%", "%y2% of 100m"},                 // an unknown name stays, reading goes on
        {"50%", "50%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        in.setGlobal("tpl", Value::text(c.tpl));
        EXPECT_EQ(text("ResolveTemplate(tpl, names, values)"), c.out) << c.tpl;
    }
    EXPECT_EQ(text("ResolveTemplate('a%b%', MakeString(0), MakeString(0))"), "a%b%");
    EXPECT_EQ(errorOf("ResolveTemplate('%y1%', names, 'x')"), "ResolveTemplate: 4 names but 1 values");
    EXPECT_EQ(errorOf("ResolveTemplate(['a', 'b'], names, values)"), "ResolveTemplate: takes one template, not a vector of 2");
}

TEST_F(MeasureSupportTest, EscapeStringMakesOneFieldOfEachText) {
    in.setGlobal("t", Value::texts({"two\r\nlines; and \\n kept", "", "plain"}));
    EXPECT_EQ(texts("EscapeString(t)"), (std::vector<std::string>{"two\\nlines\\; and \\n kept", "", "plain"}));
}

TEST_F(MeasureSupportTest, SettingsKeepKeysPerSection) {
    EXPECT_TRUE(texts("ReadConfigSetting('CustomMeasure')").empty());
    EXPECT_EQ(text("ReadConfigSetting('CustomMeasure', 'Zed')"), "");
    EXPECT_EQ(failure("WriteConfigSetting CustomMeasure Zed 'Mean1(data);;Z;zz;1'"), "");
    EXPECT_EQ(failure("WriteConfigSetting custommeasure 'My peak' 'Maximum(data);{x};Pk;%'"), "");
    // Another spelling of a key replaces its value and keeps the first spelling.
    EXPECT_EQ(failure("WriteConfigSetting CUSTOMMEASURE ZED 'Mean1(data)'"), "");
    EXPECT_EQ(texts("ReadConfigSetting('CustomMeasure')"), (std::vector<std::string>{"Zed", "My peak"}));
    EXPECT_EQ(text("ReadConfigSetting('CustomMeasure', 'zed')"), "Mean1(data)");
    EXPECT_EQ(text("ReadConfigSetting('CustomMeasure', 'my peak')"), "Maximum(data);{x};Pk;%");
    // Two words delete; a key or section that is not there is no error and makes nothing.
    EXPECT_EQ(failure("WriteConfigSetting CustomMeasure zed"), "");
    EXPECT_EQ(failure("WriteConfigSetting CustomMeasure zed"), "");
    EXPECT_EQ(failure("WriteConfigSetting Other key"), "");
    EXPECT_EQ(texts("ReadConfigSetting('CustomMeasure')"), std::vector<std::string>{"My peak"});
    EXPECT_EQ(ws.settings.size(), 1u);
    // One line each; a key needs a name.
    in.setGlobal("twoLines", Value::text("a\nb"));
    EXPECT_EQ(failure("WriteConfigSetting CustomMeasure k {twoLines}"),
              "WriteConfigSetting: a value cannot hold a line break");
    EXPECT_EQ(failure("WriteConfigSetting CustomMeasure '' x"), "WriteConfigSetting: the key needs a name");
}

TEST_F(MeasureSupportTest, MeasureDialogGivesOnlyWhatItOffers) {
    in.setGlobal("rows", Value::texts({"Custom;Custom measurement definition.\\nSelect a tab;;1", "RMS;Measures RMS;;1",
                                       "Rise;Edge\\; with cursors;1;1", "Zed;zz;1;0"}));
    const std::string call = "MeasureDialog(rows, 'RMS|0|0|0', ";
    struct Case {
        const char* answer;  // a JSON answer
        bool cursors;
        const char* result;  // the text given back; nullptr: refused (a fault)
    };
    const Case cases[] = {
        {R"(["RMS|0|1|1"])", false, "RMS|0|1|1"},
        {R"(["rise|1|0|0|"])", true, "rise|1|0|0|"},  // a final '|' allowed, keys without regard to case
        {R"(["Zed|1"])", true, "Zed|1"},
        {R"(["Custom|0|0|0|Pk|Maximum(data)|1||My peak|two\nlines"])", false,
         "Custom|0|0|0|Pk|Maximum(data)|1||My peak|two\nlines"},
        {R"(["|0|0|0"])", false, "|0|0|0"},  // confirmed without a choice: the script says so
        {R"([""])", false, ""},
        {R"(["Peak|0|0|0"])", true, nullptr},     // not a row of the dialog
        {R"(["Rise|1|0|0"])", false, nullptr},    // needs the cursors
        {R"(["RMS|1|0|0"])", false, nullptr},     // the span needs the cursors
        {R"(["RMS|0|2|0"])", true, nullptr},      // a flag is 0 or 1
        {R"(["RMS|0|0|0|x"])", true, nullptr},    // only the custom tab has more fields
        {R"(["RMS", "Zed"])", true, nullptr},     // one choice
        {R"({"key": "RMS"})", true, nullptr},
    };
    for (const auto& c : cases) {
        queue.answers.push_back(json::parse(c.answer));
        std::string expr = call + (c.cursors ? "'haveCursors')" : "'')");
        if (c.result) {
            EXPECT_EQ(text(expr), c.result) << c.answer;
        } else {
            EXPECT_THROW(eval(expr), HostFault) << c.answer;
        }
        queue.answers.clear();
    }
    queue.answers.push_back(json::array());
    EXPECT_TRUE(eval(call + "'')").empty());
    // A row is four fields; the description may hold \; but the others no ';'.
    for (const char* row : {"RMS;no flags", "RMS;;1", ";Keyless;;1", "RMS;d;2;1"}) {
        in.setGlobal("bad", Value::texts({row}));
        queue.answers.push_back(json::array());
        EXPECT_THROW(eval("MeasureDialog(bad, 'RMS', '')"), HostFault) << row;
        queue.answers.clear();
    }
}

TEST_F(MeasureSupportTest, ManageMeasureDialogGivesTheNewDefinitions) {
    in.setGlobal("rows", Value::texts({"RMS;RMS1(data);;RMS;Measures RMS;;1;", "Zed;Mean1(data);;Z;zz;1;"}));
    queue.answers.push_back(json{"Zed;Mean1(data)*2;;Z;two\nlines;1;", "New;Maximum(data)"});
    EXPECT_EQ(texts("ManageMeasureDialog(rows)"), (std::vector<std::string>{"Zed;Mean1(data)*2;;Z;two\nlines;1;", "New;Maximum(data)"}));
    queue.answers.push_back(json{""});  // every definition removed
    EXPECT_EQ(texts("ManageMeasureDialog(rows)"), std::vector<std::string>{""});
    queue.answers.push_back(json::array());  // Cancel
    EXPECT_TRUE(eval("ManageMeasureDialog(rows)").empty());
    for (const json& bad : {json{"Zed;a", "zed;b"}, json{"Zed;a", ""}, json{";a;b"}, json{"Zed;a;b;c;d;2"}, json{"K;a;b;c;d;;x"}}) {
        queue.answers.push_back(bad);
        EXPECT_THROW(eval("ManageMeasureDialog(rows)"), HostFault) << bad.dump();
        queue.answers.clear();
    }
}

TEST_F(MeasureSupportTest, MistakesInAUsersExpressionTextAreErrors) {
    for (const char* e : {"Foo(1)", "Length(1, 2)", "1 +"}) {
        EXPECT_THROW(in.evaluateText(e, true), ScriptError) << e;
    }
    // A text of the library's own (Plot, Curve) stays strict, also after a user's text.
    EXPECT_THROW(in.evaluateText("Foo(1)"), LanguageFault);
    EXPECT_THROW(in.evaluateText("Length(1, 2)"), LanguageFault);
}

}  // namespace
