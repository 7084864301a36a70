// The component editors' built-ins that are not dialogs: Evaluate of a
// constant expression and the device-parameter table.
#include "builtin_fixture.h"
#include "services/components/components.h"

namespace vhtest {
namespace {

// Each test gets a fresh fixture, which registers only Evaluate and GetDeviceParameterNames into
// the inherited registry. The DeviceParameters table is a member so that a test can add entries to
// it and GetDeviceParameterNames then answers from them.
class Components : public BuiltinTest {
protected:
    vh::DeviceParameters table;
    Components() {
        vh::registerEvaluate(registry);
        vh::registerDeviceParameters(registry, table);
    }
};

TEST_F(Components, EvaluateGivesTheValueOfAConstantExpression) {
    struct Case { const char* text; double value; };
    // The cases cover the suffixes meg, k, u and n, unary signs, powers and nested brackets.
    // "-(1+2)^2" gives -9 because the power binds to the bracket before the leading minus applies.
    // A negative exponent gives 2^-1 = 0.5. Spaces around the text are ignored.
    const Case cases[] = {
        {"1meg", 1e6},   {"2*50", 100},     {"-(1+2)^2", -9}, {"0.99", 0.99}, {"50n", 50e-9},
        {"1u/2", 0.5e-6}, {"2^-1", 0.5},    {"+3 - -2", 5},   {" 4.7k ", 4700}, {"(((1)))", 1},
        {"10/4-2*3", -3.5}, {"1e3", 1000},
    };
    for (const auto& c : cases) {
        vh::Value v = vh::evaluateConstant(c.text);
        ASSERT_TRUE(v.isNumber() && v.size() == 1) << c.text;
        // The tolerance is relative to the expected value, 1e-12 of it. No case expects 0, so no
        // case needs an exact match.
        EXPECT_NEAR(v.real(0), c.value, 1e-12 * std::abs(c.value)) << c.text;
    }
    // The same evaluation also works through the interpreter, not only through the C++ entry
    // point.
    EXPECT_EQ(number("Evaluate('2*50')"), 100);
}

TEST_F(Components, EvaluateRefusesAnythingButNumbersAndArithmetic) {
    in.setGlobal("count", vh::Value::number(3));
    // Variables, function calls, indexing, comparison, logical and bit operators, unbalanced
    // brackets, text literals, vectors and the empty text are all refused. Each is refused with
    // the same message, which quotes the text.
    const char* refused[] = {
        "count", "ReadFile('x')", "1+", "", "'abc'", "[1, 2]", "1 = 1", "1 && 1", "!0", "count*2",
        "abs(-1)", "global:count", ":time", "1 & 2", "e12[0]", "(1", "1meg)", "Execute('x')",
    };
    for (const char* text : refused) {
        // The text reaches Evaluate through the global t rather than as a literal. This lets
        // quotes inside a case such as ReadFile('x') pass through unchanged.
        in.setGlobal("t", vh::Value::text(text));
        EXPECT_EQ(errorOf("Evaluate(t)"), std::string("Evaluate: '") + text + "' is not a constant expression") << text;
    }
    // A vector of texts is not one expression.
    EXPECT_EQ(errorOf("Evaluate(['1', '2'])"), "Evaluate: the argument must be one text");
}

TEST_F(Components, DeviceParameterNamesByLetterAndLevel) {
    // With nothing set in the table, both r and L answer TC1 and TC2. The letter may be lower
    // case, and a level may be given or left out. Q has no names.
    EXPECT_EQ(texts("GetDeviceParameterNames('r')"), (std::vector<std::string>{"TC1", "TC2"}));
    EXPECT_EQ(texts("GetDeviceParameterNames('L', 1)"), (std::vector<std::string>{"TC1", "TC2"}));
    EXPECT_TRUE(eval("GetDeviceParameterNames('Q')").empty());
    // "m:3" holds names for level 3 only, and "M" holds names for every other level. Asking for M
    // at level '2' (a text level) finds no level-2 entry and falls back to "M".
    table.set("m:3", {"L", "W"});
    table.set("M", {"L"});
    table.set("C", {});
    EXPECT_EQ(texts("GetDeviceParameterNames('M', 3)"), (std::vector<std::string>{"L", "W"}));
    EXPECT_EQ(texts("GetDeviceParameterNames('m', '2')"), (std::vector<std::string>{"L"}));
    EXPECT_EQ(texts("GetDeviceParameterNames('M')"), (std::vector<std::string>{"L"}));
    // C was set to an empty list. It gives an empty result that is still typed as strings, which
    // sets it apart from a letter with no entry at all.
    vh::Value none = eval("GetDeviceParameterNames('c')");
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.isString());
}

TEST_F(Components, OddArgumentsGiveAValueOrAnError) {
    // Every named built-in must either return a value or raise a script error when given unusual
    // arguments.
    survivesOddArguments({"Evaluate", "GetDeviceParameterNames"});
}

}  // namespace
}  // namespace vhtest
