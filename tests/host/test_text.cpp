// Text built-ins: Val, Str, Scan, Parse, FormatNumber, characters and joins.
#include <cmath>

#include "builtin_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

// MakeString and Length come from the vector built-ins, so those are registered as well.
class Text : public BuiltinTest {
protected:
    Text() {
        vh::registerText(registry, wb);
        vh::registerVectors(registry, wb);  // MakeString, Length in the cases
    }
};

// M is milli and meg is mega, in any case. Text after the number, such as Ohm or a spaced V, is
// ignored, and so is a bare e, so "1e" reads 1.
TEST_F(Text, ValReadsTheLeadingNumberWithItsSuffix) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"10k", 10e3},   {"1meg", 1e6},   {"1MEG", 1e6},     {"2.2u", 2.2e-6}, {"47n", 47e-9},
        {"10p", 10e-12}, {"3f", 3e-15},   {"1.5mV", 1.5e-3}, {"5%", 5},        {"1%", 1},
        {" -3.5e2 ", -350}, {"+.5", 0.5}, {"4.7kOhm", 4700}, {"12 V", 12},     {"1e", 1},
        {"1M", 1e-3},    {"1Meg", 1e6},   {"4.7u", 4.7e-6},  {"2.2p", 2.2e-12}, // M is milli, as SPICE reads it
        // No number at the start: 0, so that the text of an unset option does no harm.
        {"FALSE", 0},    {"", 0},         {"k10", 0},        {"-", 0},         {".", 0},
    };
    for (const auto& c : cases) {
        double got = number(std::string("Val('") + c.text + "')");
        // The allowed error is relative to the expected value, so the cases that expect 0 must
        // give exactly 0.
        EXPECT_NEAR(got, c.value, std::fabs(c.value) * 1e-12) << c.text;
    }
}

TEST_F(Text, ValWorksOnEachElementAndPassesNumbers) {
    // Each element is converted on its own, and a text with no leading number gives 0.
    EXPECT_EQ(numbers("Val(['1', '2k', 'x'])"), (Numbers{1, 2000, 0}));
    EXPECT_EQ(number("Val(7)"), 7);
    // An empty vector gives an empty result.
    EXPECT_TRUE(eval("Val(MakeString(0))").empty());
}

TEST_F(Text, StrPrintsNumbersAsTheLanguageDoes) {
    EXPECT_EQ(text("Str(3)"), "3");
    // 0.1 + 0.2 prints as 0.3 and 1/3 as ten digits, so Str rounds to ten significant digits and
    // drops trailing zeros.
    EXPECT_EQ(text("Str(0.1 + 0.2)"), "0.3");
    EXPECT_EQ(text("Str(1/3)"), "0.3333333333");
    EXPECT_EQ(text("Str(-2.5e-9)"), "-2.5e-09");
    EXPECT_EQ(texts("Str([1, 20])"), (Strings{"1", "20"}));
    EXPECT_EQ(text("Str('as is')"), "as is");
}

// The separator argument is a set of single characters, with tab as the default. An empty text
// gives no fields. An empty separator set does not split at all.
TEST_F(Text, ScanKeepsEmptyFieldsAndDropsOneAfterAFinalSeparator) {
    struct Case { const char* expr; Strings fields; };
    const Case cases[] = {
        {"Scan('a;b;c', ';')", {"a", "b", "c"}},
        {"Scan('a;;c;', ';')", {"a", "", "c"}},
        {"Scan(';a', ';')", {"", "a"}},
        {"Scan(';', ';')", {""}},
        {"Scan(';;', ';')", {"", ""}},
        {"Scan('', ';')", {}},
        {"Scan('')", {}},
        // Without separators: tab; other characters stay in the fields.
        {"Scan(Char(9) & '17' & Char(9) & 'Empty')", {"", "17", "Empty"}},
        {"Scan('LoadModelIndex /ne; buildcat /ne' & Char(9) & 'x, y')", {"LoadModelIndex /ne; buildcat /ne", "x, y"}},
        {"Scan('no separator')", {"no separator"}},
        {"Scan('a,b;c', ',;')", {"a", "b", "c"}},
        {"Scan('a,b;c', ',')", {"a", "b;c"}},
        {"Scan('\\\\srv\\share', '/\\')", {"", "", "srv", "share"}},
        {"Scan('C:' & '.', ':')", {"C", "."}},
        {"Scan('it''s' & '''', '''')", {"it", "s"}},
        {"Scan('User''s Manual|Reference', '|')", {"User's Manual", "Reference"}},
        {"Scan('a b', '')", {"a b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(c.expr), c.fields) << c.expr;
}

// Fourteen values each end in ';', giving fifteen pieces, but the final empty one is dropped, so
// fourteen are left.
TEST_F(Text, ScanGivesBackFourteenStoredValuesIncludingEmptyOnes) {
    // Print options: 14 values each followed by ';', the captions (2 and 4) empty.
    in.setGlobal("stored", vh::Value::text("1;1;;1;;0;0;1;1;0;10;10;0;Arial;"));
    Strings fields = texts("Scan(stored, ';')");
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields[2], "");
    EXPECT_EQ(fields[4], "");
    EXPECT_EQ(fields[13], "Arial");
    // All fourteen empty: still fourteen.
    EXPECT_EQ(number("Length(Scan(';;;;;;;;;;;;;;', ';'))"), 14);
}

TEST_F(Text, ScanAndParseTakeOneText) {
    EXPECT_EQ(errorOf("Scan(['a;b', 'c'], ';')"), "Scan: takes one text, not a vector of 2");
    EXPECT_TRUE(eval("Parse(MakeString(0))").empty());
    // A number is turned into text first, so 12.5 splits at its point.
    EXPECT_EQ(texts("Scan(12.5, '.')"), (Strings{"12", "5"}));
}

// Runs of separators make no empty fields. The default separators include space and tab.
TEST_F(Text, ParseDropsEmptyFields) {
    struct Case { const char* expr; Strings fields; };
    const Case cases[] = {
        {"Parse('  a  b' & Char(9) & 'c ')", {"a", "b", "c"}},
        {"Parse('STEP Type=Parameter  Values=10,1,10', '= ')", {"STEP", "Type", "Parameter", "Values", "10,1,10"}},
        {"Parse('')", {}},
        {"Parse('   ')", {}},
        // Without 'quoted' a double quote is an ordinary character.
        {"Parse('a=\"b c\"', '= ')", {"a", "\"b", "c\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(c.expr), c.fields) << c.expr;
}

// The option is matched without regard to case. Quotes are removed, and a quoted part joins the
// characters next to it into one field.
TEST_F(Text, ParseQuotedKeepsQuotedTextWhole) {
    struct Case { const char* value; Strings fields; };
    const Case cases[] = {
        {"curveLabel=\"R1 out\" nowarn=true", {"curveLabel", "R1 out", "nowarn", "true"}},
        {"curveLabel=\"a=b\"", {"curveLabel", "a=b"}},
        {"label=\"\" x=1", {"label", "", "x", "1"}},            // an empty quoted text is a field
        {"pre\"fix part\"post", {"prefix partpost"}},
        {"open=\"no end", {"open", "no end"}},                  // an open quote runs to the end
    };
    for (const auto& c : cases) {
        in.setGlobal("value", vh::Value::text(c.value));
        EXPECT_EQ(texts("Parse(value, ' =', 'quoted')"), c.fields) << c.value;
        EXPECT_EQ(texts("Parse(value, ' =', 'QUOTED')"), c.fields) << c.value;
    }
    EXPECT_EQ(errorOf("Parse('a', ' ', 'quotes')"), "Parse: unknown option 'quotes' (the option is 'quoted')");
}

// The second argument is the count of significant digits. The suffixes run from f to T, with Meg
// for a million; values outside that range use exponent notation.
TEST_F(Text, FormatNumberEngineering) {
    struct Case { const char* args; const char* out; };
    const Case cases[] = {
        {"4700, 4", "4.7k"},
        {"4700, 1", "5k"},
        {"1e6, 4", "1Meg"},
        {"2.2e9, 3", "2.2G"},
        {"3e12, 3", "3T"},
        {"0.001234567, 3", "1.23m"},
        {"0.1234, 3", "123m"},
        {"1.5e-5, 3", "15u"},
        {"-2.5e-9, 3", "-2.5n"},
        {"33e-12, 2", "33p"},
        {"4e-15, 2", "4f"},
        {"5600, 4", "5.6k"},           // the E12 steps as the value editors write them
        {"0.82, 4", "820m"},
        {"820, 4", "820"},
        {"10000, 4", "10k"},
        {"999.96, 4", "1k"},           // rounding carries into the next power of a thousand
        {"999.94, 4", "999.9"},
        {"123456, 2", "120k"},
        {"1, 8", "1"},
        {"0, 4", "0"},
        {"47, 3, 'eng'", "47"},
        {"1e-18, 3", "1e-18"},         // beyond f and T: plain notation
        {"1.5e15, 3", "1.5e+15"},
        {"'2k', 3", "2k"},             // a text that reads as a number
    };
    for (const auto& c : cases) EXPECT_EQ(text(std::string("FormatNumber(") + c.args + ")"), c.out) << c.args;
}

// noeng keeps plain notation until the digits run out. % multiplies by 100. int rounds halves away
// from zero, and -0.2 prints as 0 with no minus sign.
TEST_F(Text, FormatNumberOptions) {
    struct Case { const char* args; const char* out; };
    const Case cases[] = {
        {"1000, 5, 'noeng'", "1000"},
        {"1700000000, 11, 'noeng'", "1700000000"},
        {"12, 10, 'NoEng'", "12"},
        {"0.1, 15, 'noeng'", "0.1"},
        {"123456, 3, 'noeng'", "1.23e+05"},
        {"0.1, 2, '%'", "10%"},
        {"1 - 0.1, 2, '%'", "90%"},
        {"0.1234, 4, '%%'", "12.34%"},
        {"3.6, 0, 'int'", "4"},
        {"-2.5, 0, 'int'", "-3"},
        {"-0.2, 0, 'int'", "0"},
        {"1234, 0", "1k"},             // fewer than one digit counts as one
    };
    for (const auto& c : cases) EXPECT_EQ(text(std::string("FormatNumber(") + c.args + ")"), c.out) << c.args;
    // Each element of a vector is formatted on its own.
    EXPECT_EQ(texts("FormatNumber([1000, 0.5], 3)"), (Strings{"1k", "500m"}));
}

TEST_F(Text, FormatNumberFailures) {
    EXPECT_EQ(errorOf("FormatNumber(1, 3, 'V')"), "FormatNumber: unknown option 'V' (use eng, noeng, %, or int)");
    EXPECT_EQ(errorOf("FormatNumber('FALSE', 3)"), "FormatNumber: 'FALSE' is not a number");
    EXPECT_EQ(errorOf("FormatNumber(1, 'x')"), "FormatNumber: argument 2 is not a number");
}

// Codes must be whole numbers from 1 to 255. A vector of codes gives a vector of one-character
// texts.
TEST_F(Text, CharMakesCharactersFromCodes) {
    EXPECT_EQ(text("Char(9)"), "\t");
    EXPECT_EQ(texts("Char([72, 105])"), (Strings{"H", "i"}));
    EXPECT_EQ(text("'a' & Char(10) & 'b'"), "a\nb");
    EXPECT_EQ(errorOf("Char(0)"), "Char: 0 is not a character code from 1 to 255");
    EXPECT_EQ(errorOf("Char(256)"), "Char: 256 is not a character code from 1 to 255");
    EXPECT_EQ(errorOf("Char(65.5)"), "Char: 65.5 is not a character code from 1 to 255");
}

// SubStr starts at 0 and clips the count at the end of the text, and a start past the end gives an
// empty text. StrStr ignores case and gives -1 when the text is not found.
TEST_F(Text, StrLenSubStrAndStrStr) {
    EXPECT_EQ(numbers("StrLen(['hello', ''])"), (Numbers{5, 0}));
    struct Case { const char* expr; const char* out; };
    const Case cases[] = {
        {"SubStr('Rload', 0, 1)", "R"},
        {"SubStr('PIN_ABC', 4)", "ABC"},
        {"SubStr('abc', 1, 10)", "bc"},
        {"SubStr('abc', 5)", ""},
        {"SubStr('abc', 1, 0)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.expr), c.out) << c.expr;
    EXPECT_EQ(texts("SubStr(['Q1', 'M2'], 0, 1)"), (Strings{"Q", "M"}));
    EXPECT_EQ(errorOf("SubStr('abc', -1)"), "SubStr: the start must be 0 or more, not -1");
    EXPECT_EQ(errorOf("SubStr('abc', 0, -2)"), "SubStr: the count must be 0 or more, not -2");

    EXPECT_EQ(number("StrStr('Hello', 'LL')"), 2);
    EXPECT_EQ(number("StrStr('abc', 'x')"), -1);
    EXPECT_EQ(numbers("StrStr(['a#1', 'b'], '#')"), (Numbers{1, -1}));
}

TEST_F(Text, JoinStringArrayJoinsIntoOneText) {
    EXPECT_EQ(text("JoinStringArray(['a', 'b', 'c'], ';')"), "a;b;c");
    EXPECT_EQ(text("JoinStringArray(['a', 'b'])"), "ab");
    // Numbers are printed as Str prints them.
    EXPECT_EQ(text("JoinStringArray([1, 2.5], ', ')"), "1, 2.5");
    EXPECT_EQ(text("JoinStringArray(MakeString(0), ';')"), "");
    in.limits.vectorSize = 100;
    // The 50 texts are within the limit of 100, but the 49 three-character separators make 147
    // characters, and the call throws.
    EXPECT_THROW(eval("JoinStringArray(MakeString(50), '123')"), vh::HostFault);
}

// The fixture's check is run on each of these built-ins with odd arguments.
TEST_F(Text, OddArgumentsGiveAValueOrAnError) {
    survivesOddArguments({"Val", "Str", "Scan", "Parse", "FormatNumber", "Char", "StrLen", "SubStr", "StrStr", "JoinStringArray"});
}

}  // namespace
}  // namespace vhtest
