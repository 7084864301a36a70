// Vector built-ins: Length, Range, rows and columns, order, search, makers,
// Iff, sums and extremes, Vec and MkVec.
#include <cmath>
#include <map>

#include "builtin_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

// Fixture for the vector built-ins. The helpers used below (eval, number, numbers, text, texts,
// errorOf, setComplex, survivesOddArguments) and the members registry, wb and in come from
// BuiltinTest.
class Vectors : public BuiltinTest {
protected:
    // gtest builds a new fixture for each TEST_F, so every test starts with a fresh registry that
    // already holds the vector built-ins.
    Vectors() { vh::registerVectors(registry, wb); }

    // A waveform y = [1, 5, 3, 5, 2] over x = [0, 10, 20, 30, 40] in volts,
    // in two runs starting at 0 and 3.
    void setWave() {
        // The maximum 5 occurs twice, at indexes 1 and 3, so tests can check that the first of two
        // equal extremes wins.
        vh::Value y = vh::Value::numbers({1, 5, 3, 5, 2});
        // The x vector is attached as a shared pointer to a const Value, separate from the y
        // elements.
        y.setX(std::make_shared<const vh::Value>(vh::Value::numbers({0, 10, 20, 30, 40})));
        y.setUnits("V");
        // Run starts {0, 3} split the samples into [1, 5, 3] and [5, 2].
        y.setDivisions({0, 3});
        // Stored as a global so that expressions can name it as wave.
        in.setGlobal("wave", y);
    }
};

// A single text such as 'abc' is one element. MakeString(0) is an empty text vector, so its length
// is 0.
TEST_F(Vectors, LengthCountsElementsNotCharacters) {
    EXPECT_EQ(number("Length([4, 5, 6])"), 3);
    EXPECT_EQ(number("Length('abc')"), 1);
    EXPECT_EQ(number("Length(MakeString(0))"), 0);
}

// Both ends are included: indexes 1 to 2 of [10, 20, 30, 40] give [20, 30]. Without a last index
// the range runs to the end, so 2 gives [30, 40].
TEST_F(Vectors, RangeTakesElementsFromFirstToLastIncluded) {
    EXPECT_EQ(numbers("Range([10, 20, 30, 40], 1, 2)"), (Numbers{20, 30}));
    EXPECT_EQ(numbers("Range([10, 20, 30, 40], 2)"), (Numbers{30, 40}));
    EXPECT_EQ(texts("Range(['a', 'b', 'c'], 0, 0)"), (Strings{"a"}));
}

TEST_F(Vectors, RangeKeepsTheXValuesUnitsAndDivisionsOfItsPart) {
    setWave();
    // Indexes 1 to 3 keep y [5, 3, 5] and x [10, 20, 30]. The run start 0 stays at 0, and the
    // start 3 moves back by the first index to 3 - 1 = 2.
    vh::Value r = eval("Range(wave, 1, 3)");
    EXPECT_EQ(r.reals(), (Numbers{5, 3, 5}));
    ASSERT_TRUE(r.x());
    EXPECT_EQ(r.x()->reals(), (Numbers{10, 20, 30}));
    EXPECT_EQ(r.units(), "V");
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 2}));  // the second run starts at old index 3

    // A one-element range still carries a one-element x vector, here x[3] = 30.
    vh::Value one = eval("Range(wave, 3, 3)");
    ASSERT_TRUE(one.x());
    EXPECT_EQ(one.x()->reals(), (Numbers{30}));
}

// 3 equals the length, so it is one past the end. A reversed pair names both indexes, and an empty
// vector is reported before any index is checked.
TEST_F(Vectors, RangeRefusesIndexesOutsideTheVector) {
    EXPECT_EQ(errorOf("Range([1, 2, 3], 3)"), "Range: index 3 out of range (vector of length 3)");
    EXPECT_EQ(errorOf("Range([1, 2, 3], -1, 1)"), "Range: index -1 out of range (vector of length 3)");
    EXPECT_EQ(errorOf("Range([1, 2, 3], 2, 1)"), "Range: the last index 1 is before the first 2");
    EXPECT_EQ(errorOf("Range(MakeString(0), 0, 0)"), "Range: the vector is empty");
}

// Fields are split at ';' and counted from 0, so column 7 is the eighth field. The row 'short;row'
// has only two fields and matches neither column 7 nor column 4, which shows that a missing field
// is not treated as an empty one.
TEST_F(Vectors, SelectRowsMatchesOneFieldWithoutRegardToCase) {
    in.setGlobal("catalog", vh::Value::texts({
        "BC547;npn;q;Small signal;;;;Veldrane",
        "IRF540;nmos;x;Power;;;;DRAVONI",
        "1N4148;diode;d;Switching;;;;veldrane",
        "short;row",
    }));
    // Both spellings of the last field match, and the matching rows come back in their input
    // order.
    EXPECT_EQ(texts("SelectRows(catalog, 'Veldrane', 7)"),
              (Strings{"BC547;npn;q;Small signal;;;;Veldrane", "1N4148;diode;d;Switching;;;;veldrane"}));
    EXPECT_EQ(texts("SelectRows(catalog, 'NMOS', 1)"), (Strings{"IRF540;nmos;x;Power;;;;DRAVONI"}));
    // Empty fields count as columns: column 4 is empty in the first three rows.
    EXPECT_EQ(texts("SelectRows(catalog, '', 4)").size(), 3u);
    // No matching row gives an empty result, not an error.
    EXPECT_TRUE(eval("SelectRows(catalog, 'none', 0)").empty());
}

TEST_F(Vectors, SelectRowsWithOtherSeparators) {
    // Vector names split at '#': the poles and the zeros of a pole-zero run.
    in.setGlobal("names", vh::Value::texts({"pole#1", "zero#1", "POLE#2", "poles#3"}));
    // The whole field is compared, ignoring case, so 'poles#3' does not match 'pole' while
    // 'POLE#2' does.
    EXPECT_EQ(texts("SelectRows(names, 'pole', 0, '#')"), (Strings{"pole#1", "POLE#2"}));
    // Blank separators: runs of blanks count as one, leading blanks make no empty field.
    in.setGlobal("lines", vh::Value::texts({"* .POP comment", "  .pop  TRIG_GATE=X1", ".tran 1u"}));
    // Field 0 of '* .POP comment' is '*', so that row does not match. In the second row the
    // leading blanks are skipped, which makes '.pop' field 0.
    EXPECT_EQ(texts("SelectRows(lines, '.POP', 0, ' ')"), (Strings{"  .pop  TRIG_GATE=X1"}));
}

// Each row gives exactly one result. Row 'Max' has no field 1 and gives '' there.
TEST_F(Vectors, SelectColumnsGivesFieldsOfEachRow) {
    in.setGlobal("defs", vh::Value::texts({"RMS;RMS(data);;RMS;Root mean square;0;", "Mean;Mean1(data)", "Max"}));
    EXPECT_EQ(texts("SelectColumns(defs, 0)"), (Strings{"RMS", "Mean", "Max"}));
    EXPECT_EQ(texts("SelectColumns(defs, 1)"), (Strings{"RMS(data)", "Mean1(data)", ""}));
    EXPECT_EQ(texts("SelectColumns(defs, 2)"), (Strings{"", "", ""}));
    // A span is joined by the first separator; fields past the end of a row are left out.
    EXPECT_EQ(texts("SelectColumns(defs, 0, 1)"), (Strings{"RMS;RMS(data)", "Mean;Mean1(data)", "Max"}));
    // In the first row, fields 3 to 5 are 'RMS', 'Root mean square' and '0'. The empty text after
    // the final ';' does not appear in the join, and rows without those columns give ''.
    EXPECT_EQ(texts("SelectColumns(defs, 3, 9)"), (Strings{"RMS;Root mean square;0", "", ""}));
    // The double blank counts as one separator, so the fields are a, b, c, and columns 1 to 2
    // joined by ' ' give 'b c'.
    EXPECT_EQ(texts("SelectColumns(['a b  c'], 1, 2, ' ')"), (Strings{"b c"}));
    // Each character of '|;' separates fields, and the span is joined with the first one, '|'.
    EXPECT_EQ(texts("SelectColumns(['x|y|z'], 1, 2, '|;')"), (Strings{"y|z"}));
}

// Both refusals quote the offending numbers in the message.
TEST_F(Vectors, SelectColumnsRefusesAReversedSpan) {
    EXPECT_EQ(errorOf("SelectColumns(['a;b'], 1, 0)"), "SelectColumns: the last column 0 is before the first 1");
    EXPECT_EQ(errorOf("SelectColumns(['a;b'], -1)"), "SelectColumns: the first column must be 0 or more, not -1");
}

// The result is the list of indexes that put the vector in ascending order. For example, [3, 1, 2]
// gives 1 (value 1), 2 (value 2), then 0 (value 3).
TEST_F(Vectors, SortIdxGivesTheStableAscendingOrder) {
    struct Case { const char* expr; Numbers order; };
    const Case cases[] = {
        {"SortIdx([3, 1, 2])", {1, 2, 0}},
        {"SortIdx([2, 1, 2, 1])", {1, 3, 0, 2}},                 // ties keep their order
        {"SortIdx(['b', 'A', 'a', 'C'])", {1, 2, 0, 3}},         // without regard to case
        {"SortIdx(['10', '9', '100', '-1'])", {3, 1, 0, 2}},     // texts that are all numbers sort as numbers
        {"SortIdx(['10', '9', 'x'])", {0, 1, 2}},                // otherwise as texts
        {"SortIdx(MakeString(0))", {}},
    };
    // Streaming the expression into the failure message identifies which case failed.
    for (const auto& c : cases) EXPECT_EQ(numbers(c.expr), c.order) << c.expr;
}

// Since 7 leaves remainder 1 when divided by 3, the key (i * 7) % 3 equals i % 3. The 60 elements
// are 20 each of keys 0, 1 and 2. The expected order is every index with key 0 in ascending order,
// then key 1, then key 2.
TEST_F(Vectors, SortIdxKeepsTiesInOrderInALongVector) {
    // Long enough that an unstable sort would reorder the ties.
    Numbers keys, expected;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        keys.push_back((i * 7) % 3);
        // Key 0 gives 'Same', key 1 gives 'zulu' and key 2 gives 'SAME', so the two case variants
        // interleave by index.
        names.push_back((i * 7) % 3 == 0 ? "Same" : ((i * 7) % 3 == 1 ? "zulu" : "SAME"));
    }
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 60; ++i)
            if ((i * 7) % 3 == k) expected.push_back(i);
    in.setGlobal("keys", vh::Value::numbers(keys));
    EXPECT_EQ(numbers("SortIdx(keys)"), expected);
    // "Same" and "SAME" tie; "zulu" comes after them.
    Numbers textOrder;
    for (int i = 0; i < 60; ++i)
        if (names[i] != "zulu") textOrder.push_back(i);
    for (int i = 0; i < 60; ++i)
        if (names[i] == "zulu") textOrder.push_back(i);
    in.setGlobal("names", vh::Value::texts(names));
    // Because 'Same' and 'SAME' tie, their indexes stay in plain ascending order (0, 2, 3, 5,
    // ...), followed by every 'zulu' index.
    EXPECT_EQ(numbers("SortIdx(names)"), textOrder);
}

TEST_F(Vectors, SortIdxOrdersComplexByMagnitudeAndPutsNaNLast) {
    setComplex("z", {3, 0, 1}, {4, 1, 0});  // magnitudes 5, 1, 1
    // Magnitudes 1 and 1 tie, so index 1 stays ahead of 2, and magnitude 5 comes last.
    EXPECT_EQ(numbers("SortIdx(z)"), (Numbers{1, 2, 0}));
    in.setGlobal("withNaN", vh::Value::numbers({2, std::nan(""), 1}));
    // Values 1 (index 2) and 2 (index 0) come first, and NaN (index 1) goes after every number.
    EXPECT_EQ(numbers("SortIdx(withNaN)"), (Numbers{2, 0, 1}));
}

TEST_F(Vectors, SortGivesTheValuesInThatOrder) {
    // Sort uses the case-blind order that SortIdx uses, so 'Curve1' comes before 'curve2'.
    EXPECT_EQ(texts("Sort(['curve3', 'Curve1', 'curve2'])"), (Strings{"Curve1", "curve2", "curve3"}));
    EXPECT_EQ(numbers("Sort([0.5, -2, 7])"), (Numbers{-2, 0.5, 7}));
}

// Search returns the index of the first equal element, or -1 when there is none. Text matching
// ignores case, so 'Beta' stops at 'beta' (index 1) before reaching 'BETA'.
TEST_F(Vectors, SearchFindsTheFirstEqualElement) {
    struct Case { const char* expr; double index; };
    const Case cases[] = {
        {"Search(['Alpha', 'beta', 'BETA'], 'Beta')", 1},
        {"Search(['Alpha', 'beta'], 'gamma')", -1},
        {"Search([1, 2, 3, 2], 2)", 1},
        {"Search(['1', '2.0'], 2)", 1},      // a text that reads as a number equals it
        {"Search([5, 6], '6')", 1},
        {"Search(MakeString(0), 'a')", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(number(c.expr), c.index) << c.expr;
}

TEST_F(Vectors, MakeStringAndUnitVecMakeVectorsOfALength) {
    // MakeString(n) fills with '' and MakeString(n, fill) repeats fill. UnitVec(n) gives n ones.
    EXPECT_EQ(texts("MakeString(3)"), (Strings{"", "", ""}));
    EXPECT_EQ(texts("MakeString(2, 'x')"), (Strings{"x", "x"}));
    EXPECT_EQ(numbers("UnitVec(3)"), (Numbers{1, 1, 1}));
    EXPECT_TRUE(eval("UnitVec(0)").empty());
    EXPECT_EQ(errorOf("MakeString(-1)"), "MakeString: the length must be 0 or more, not -1");
    // A non-number is reported by its argument position, here 1.
    EXPECT_EQ(errorOf("UnitVec('many')"), "UnitVec: argument 1 is not a number");
}

// Going over limits.vectorSize throws HostFault rather than returning an error value. 1e15 is
// refused without any attempt to allocate it.
TEST_F(Vectors, LengthsOverTheSizeLimitAreRefusedBeforeAllocating) {
    in.limits.vectorSize = 1000;
    EXPECT_THROW(eval("UnitVec(1001)"), vh::HostFault);
    EXPECT_THROW(eval("MakeString(1e15)"), vh::HostFault);
    // Many copies of a long text count by their characters.
    in.setGlobal("long", vh::Value::text(std::string(100, 'x')));
    // 11 copies of 100 characters is 1100, over the limit of 1000. 10 copies is exactly 1000 and
    // passes, so the limit is inclusive.
    EXPECT_THROW(eval("MakeString(11, long)"), vh::HostFault);
    EXPECT_EQ(eval("MakeString(10, long)").size(), 10u);
}

TEST_F(Vectors, IffChoosesByTheConditionsFirstElement) {
    // Text equality ignores case, so the condition is true and -1 is chosen.
    EXPECT_EQ(number("Iff('moveUp' = 'MOVEUP', -1, 1)"), -1);
    EXPECT_EQ(text("Iff(0, 'yes', 'no')"), "no");
    // Only the first condition element counts: 1 is true, so the whole [1, 2] is returned.
    EXPECT_EQ(numbers("Iff([1, 0], [1, 2], [3])"), (Numbers{1, 2}));
    EXPECT_EQ(number("Iff(MakeString(0), 1, 2)"), 2);  // an empty condition is false
    // A text condition that does not read as a number is an error, quoting the text.
    EXPECT_EQ(errorOf("Iff('maybe', 1, 2)"), "Iff: condition 'maybe' is not a number");
}

TEST_F(Vectors, SumAndMeanOverAllElements) {
    EXPECT_EQ(number("Sum([1, 2, 3.5])"), 6.5);
    EXPECT_EQ(number("Sum(UnitVec(0))"), 0);
    EXPECT_EQ(number("Mean([1, 2, 3, 6])"), 3);
    // '2k' reads as 2000, so the texts sum to 1 + 2000 = 2001.
    EXPECT_EQ(number("Sum(['1', '2k'])"), 2001);
    setComplex("z", {1, 3}, {2, -4});
    // The mean of 1+2i and 3-4i is (4 - 2i) / 2 = 2 - 1i, and the result stays complex.
    vh::Value m = eval("Mean(z)");
    ASSERT_TRUE(m.isComplex());
    EXPECT_EQ(m.real(0), 2);
    EXPECT_EQ(m.imag(0), -1);
    EXPECT_EQ(errorOf("Mean(UnitVec(0))"), "Mean: the vector is empty");
    // Sum of an empty vector is 0, but Mean of one is an error. A text that is not a number is
    // quoted.
    EXPECT_EQ(errorOf("Sum(['1', 'two'])"), "Sum: 'two' is not a number");
}

TEST_F(Vectors, MaximumAndMinimumCarryTheXPositionOfTheExtreme) {
    setWave();
    // The result is a single element that keeps the units and an x vector holding the extreme's x.
    vh::Value mx = eval("Maximum(wave)");
    EXPECT_EQ(mx.reals(), (Numbers{5}));
    ASSERT_TRUE(mx.x());
    EXPECT_EQ(mx.x()->reals(), (Numbers{10}));  // the first of two equal maxima
    EXPECT_EQ(mx.units(), "V");

    vh::Value mn = eval("Minimum(wave)");
    EXPECT_EQ(mn.reals(), (Numbers{1}));
    EXPECT_EQ(mn.x()->reals(), (Numbers{0}));

    // Within an x range (bounds in either order), ends included.
    vh::Value part = eval("Maximum(wave, 40, 15)");
    EXPECT_EQ(part.reals(), (Numbers{5}));
    EXPECT_EQ(part.x()->reals(), (Numbers{30}));
    // Between x 20 and 40 the values are 3, 5, 2, so the minimum is 2.
    EXPECT_EQ(eval("Minimum(wave, 20, 40)").reals(), (Numbers{2}));
}

TEST_F(Vectors, MaximumAndMinimumWithoutXOrOfComplexValues) {
    EXPECT_EQ(number("Maximum([-7, 2, -1])"), 2);
    EXPECT_EQ(number("Minimum([-7, 2, -1])"), -7);
    // Without x the bounds are indexes: indexes 2 to 3 hold 1 and 8, giving 8.
    EXPECT_EQ(number("Maximum([4, 9, 1, 8], 2, 3)"), 8);  // without x the index is the x
    setComplex("z", {3, 0}, {4, -6});
    // Complex values compare by magnitude and the magnitude is returned: |3+4i| = 5 and |0-6i| =
    // 6.
    EXPECT_EQ(number("Maximum(z)"), 6);
    EXPECT_EQ(number("Minimum(z)"), 5);
    EXPECT_EQ(errorOf("Maximum(UnitVec(0))"), "Maximum: the vector is empty");
    // Without x, 5..6 lie outside indexes 0..1, so no point is found. A single bound is refused.
    EXPECT_EQ(errorOf("Minimum([1, 2], 5, 6)"), "Minimum: no point lies between x = 5 and 6");
    EXPECT_EQ(errorOf("Maximum([1, 2], 5)"), "Maximum: an x range needs both bounds");
}

TEST_F(Vectors, MaximumOfALongVectorFindsTheFirstOfEqualExtremes) {
    // Past one block of the scan: NaN first, the largest twice (the first wins), the
    // smallest in the last, partial block.
    Numbers y(2001, 1.0), x(2001);
    // x = 0.5 * i, so index 700 has x 350 and index 1999 has x 999.5.
    for (std::size_t i = 0; i < y.size(); ++i) x[i] = 0.5 * static_cast<double>(i);
    // The NaN at index 0 is skipped rather than taken as the maximum.
    y[0] = std::nan("");
    y[700] = y[1500] = 9;
    y[1999] = -4;
    vh::Value w = vh::Value::numbers(y);
    w.setX(std::make_shared<const vh::Value>(vh::Value::numbers(x)));
    in.setGlobal("long", w);
    vh::Value mx = eval("Maximum(long)");
    EXPECT_EQ(mx.real(0), 9);
    EXPECT_EQ(mx.x()->real(0), 350);
    vh::Value mn = eval("Minimum(long)");
    EXPECT_EQ(mn.real(0), -4);
    EXPECT_EQ(mn.x()->real(0), 999.5);
    // 1/0 - 1/0 is infinity minus infinity, which is NaN. A vector holding only NaN gives NaN
    // rather than an error.
    EXPECT_TRUE(std::isnan(number("Maximum([1/0 - 1/0])"))) << "nothing but NaN";
}

// Names that form a plain identifier after ':' come back as they are. ':1' starts with a digit,
// and 'n+1' and 'R1#p' hold operator characters, so they need the Vec form. In that form a quote
// is written doubled.
TEST_F(Vectors, MkVecWritesNamesThatCannotStandInAnExpressionInTheVecForm) {
    const std::map<std::string, std::string> cases = {
        {"':out'", ":out"},
        {"':X1.n_2'", ":X1.n_2"},
        {"':1'", "Vec(':1')"},
        {"':n+1'", "Vec(':n+1')"},
        {"'R1#p'", "Vec('R1#p')"},
        {"':a''b'", "Vec(':a''b')"},
    };
    for (const auto& [arg, expected] : cases) EXPECT_EQ(text("MkVec(" + arg + ")"), expected) << arg;
}

// Vec looks names up through in.groupVector. The lambda returns a pointer into the local map,
// which stays valid because the map outlives every eval in this test.
TEST_F(Vectors, VecReadsVariablesAndGroupVectorsByName) {
    std::map<std::string, vh::Value> group = {
        {"n+1", vh::Value::numbers({1.5})},
        {"R1#1", vh::Value::numbers({2e-3})},
        {"out", vh::Value::numbers({3})},
    };
    in.groupVector = [&group](const std::string& name) -> const vh::Value* {
        auto it = group.find(name);
        return it == group.end() ? nullptr : &it->second;
    };
    in.setGlobal("out", vh::Value::numbers({9}));
    EXPECT_EQ(number("Vec(':n+1')"), 1.5);
    EXPECT_EQ(number("Vec('R1#1')"), 2e-3);   // no variable of that name: the group's vector
    // A global named out (9) is found before the group's out. The ':' prefix in ':out' goes to the
    // group and gives 3.
    EXPECT_EQ(number("Vec('out')"), 9);       // a variable comes first
    EXPECT_EQ(number("Vec(':out')"), 3);
    EXPECT_EQ(errorOf("Vec('R9#1')"), "Vec: no vector 'R9#1'");
    // What MkVec writes evaluates to the vector.
    EXPECT_EQ(number(text("MkVec(':n+1')")), 1.5);
}

TEST_F(Vectors, IsStrAndIsNum) {
    EXPECT_EQ(number("IsStr('1')"), 1);
    EXPECT_EQ(number("IsStr(1)"), 0);
    // '1k' and ' 2 ' (surrounding blanks) read as numbers, while 'FALSE' and '' do not.
    EXPECT_EQ(numbers("IsNum(['1k', 'FALSE', '', ' 2 '])"), (Numbers{1, 0, 0, 1}));
    EXPECT_EQ(numbers("IsNum([3, 4])"), (Numbers{1, 1}));
}

TEST_F(Vectors, OddArgumentsGiveAValueOrAnError) {
    // These built-in names are handed to the base fixture's odd-argument check.
    survivesOddArguments({"Length", "IsStr", "IsNum", "Vec", "MkVec", "Range", "SelectRows", "SelectColumns", "SortIdx", "Sort", "Search", "MakeString", "UnitVec", "Iff", "Sum", "Mean", "Maximum", "Minimum"});
}

}  // namespace
}  // namespace vhtest
