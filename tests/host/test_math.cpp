// Element-wise mathematical built-ins over real and complex vectors.
#include <cmath>

#include "builtin_fixture.h"

namespace vhtest {
namespace {

using Numbers = std::vector<double>;

// π to more digits than a double holds, for the expected angles.
constexpr double kPi = 3.14159265358979323846;

class Math : public BuiltinTest {
protected:
    // Registers the math built-ins into the fixture's registry before any test evaluates.
    Math() { vh::registerMath(registry, wb); }

    // An AC response with x = frequency, units V, two runs.
    void setResponse() {
        // The elements are 3+4j, 0+2j and -1+0j. Their magnitudes are 5, 2, 1 and their phases are
        // about 53.13°, 90° and 180°.
        vh::Value v = vh::Value::complexes({3, 0, -1}, {4, 2, 0});
        v.setX(std::make_shared<const vh::Value>(vh::Value::numbers({10, 100, 1000})));
        v.setUnits("V");
        v.setDivisions({0, 2});
        in.setGlobal("resp", v);
    }
};

TEST_F(Math, RealFunctions) {
    struct Case { const char* expr; double value; };
    const Case cases[] = {
        {"abs(-2)", 2},         {"mag(-2)", 2},        {"re(-2)", -2},          {"im(-2)", 0},
        {"sqrt(16)", 4},        {"exp(0)", 1},          {"ln(exp(2))", 2},      {"log(1000)", 3},
        {"log10(0.01)", -2},    {"sin(0)", 0},          {"cos(0)", 1},          {"tan(atan(0.5))", 0.5},
        {"atan(1)", kPi / 4},   {"floor(-1.5)", -2},    {"ceil(1.2)", 2},       {"round(2.5)", 3},
        {"round(-2.5)", -3},    {"dB(10)", 20},         {"db(-0.1)", -20},      {"ph(-1)", 180},
        {"phase(1)", 0},        {"arg_rad(-1)", kPi},   {"floor('3.7')", 3},    {"sqrt(0)", 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(number(c.expr), c.value, 1e-12) << c.expr;
}

TEST_F(Math, LogarithmOfZeroIsMinusInfinity) {
    EXPECT_EQ(number("ln(0)"), -HUGE_VAL);
    EXPECT_EQ(number("db(0)"), -HUGE_VAL);
}

TEST_F(Math, ComplexArguments) {
    setComplex("z", {3}, {4});
    struct Case { const char* expr; double value; };
    const Case cases[] = {
        {"mag(z)", 5},  {"abs(z)", 5}, {"re(z)", 3}, {"real(z)", 3}, {"im(z)", 4}, {"imag(z)", 4},
        {"ph(z)", 53.13010235415598}, {"arg_rad(z)", 0.9272952180016122}, {"db(z)", 13.979400086720377},
    };
    for (const auto& c : cases) EXPECT_NEAR(number(c.expr), c.value, 1e-12) << c.expr;

    setComplex("w", {-3}, {4});
    vh::Value root = eval("sqrt(w)");  // (1 + 2j)^2 = -3 + 4j
    ASSERT_TRUE(root.isComplex());
    EXPECT_NEAR(root.real(0), 1, 1e-12);
    EXPECT_NEAR(root.imag(0), 2, 1e-12);
    vh::Value e = eval("exp(w - re(w))");  // exp(4j)
    EXPECT_NEAR(e.real(0), std::cos(4.0), 1e-12);
    EXPECT_NEAR(e.imag(0), std::sin(4.0), 1e-12);
    // ceil acts on each part: -1.5 becomes -1 and 2 stays 2.
    vh::Value up = eval("ceil(w / 2)");  // -1.5 + 2j
    EXPECT_EQ(up.real(0), -1);
    EXPECT_EQ(up.imag(0), 2);
}

TEST_F(Math, NegativeRealsGiveComplexRootsAndLogarithms) {
    // A negative element makes the whole result complex: sqrt(-4) = 2j.
    vh::Value r = eval("sqrt([4, -4])");
    ASSERT_TRUE(r.isComplex());
    EXPECT_EQ(r.real(0), 2);
    EXPECT_EQ(r.imag(0), 0);
    EXPECT_NEAR(r.real(1), 0, 1e-12);
    EXPECT_NEAR(r.imag(1), 2, 1e-12);
    vh::Value l = eval("ln(-1)");
    ASSERT_TRUE(l.isComplex());
    EXPECT_NEAR(l.imag(0), kPi, 1e-12);
    // log(-100) = 2 + j·π/ln 10, so the real part is 2.
    vh::Value g = eval("log(-100)");
    EXPECT_NEAR(g.real(0), 2, 1e-12);
    EXPECT_FALSE(eval("sqrt([4, 9])").isComplex());
}

TEST_F(Math, NormDividesByTheLargestMagnitude) {
    EXPECT_EQ(numbers("norm([1, -4, 2])"), (Numbers{0.25, -1, 0.5}));
    // The magnitudes are 5 and 1, so both elements are divided by 5.
    setComplex("z", {3, 0.6}, {4, 0.8});
    vh::Value n = eval("norm(z)");
    ASSERT_TRUE(n.isComplex());
    EXPECT_NEAR(n.real(0), 0.6, 1e-12);
    EXPECT_NEAR(n.imag(0), 0.8, 1e-12);
    EXPECT_NEAR(n.real(1), 0.12, 1e-12);
    EXPECT_NEAR(n.imag(1), 0.16, 1e-12);
    // norm([2, 20]) is [0.1, 1], whose db is -20 and 0.
    Numbers normDb = numbers("db(norm([2, 20]))");
    ASSERT_EQ(normDb.size(), 2u);
    EXPECT_NEAR(normDb[0], -20, 1e-12);
    EXPECT_NEAR(normDb[1], 0, 1e-12);
    EXPECT_EQ(errorOf("norm([0, 0])"), "norm: the vector has no finite non-zero element to divide by");
}

TEST_F(Math, MinAndMaxPairElements) {
    EXPECT_EQ(numbers("min([1, 5], [3, 2])"), (Numbers{1, 2}));
    // A single number is paired with every element of the other argument.
    EXPECT_EQ(numbers("max([1, 5], 3)"), (Numbers{3, 5}));
    EXPECT_EQ(numbers("max(0, [-1, 1])"), (Numbers{0, 1}));
    EXPECT_EQ(errorOf("min([1, 2], [1, 2, 3])"), "min: vectors of different lengths (2 and 3)");
    setComplex("z", {1}, {1});
    EXPECT_EQ(errorOf("max(z, 1)"), "max: complex values have no order");
}

TEST_F(Math, ResultsKeepTheXVectorAndDivisions) {
    setResponse();
    struct Case { const char* fn; const char* units; };
    const Case cases[] = {
        {"mag", "V"}, {"re", "V"}, {"im", "V"}, {"db", "dB"}, {"ph", "deg"}, {"arg_rad", "rad"},
        {"norm", ""}, {"sqrt", ""}, {"floor", "V"},
    };
    for (const auto& c : cases) {
        // db, ph and arg_rad set their own units, norm and sqrt drop them, and the others keep V.
        vh::Value r = eval(std::string(c.fn) + "(resp)");
        ASSERT_TRUE(r.x()) << c.fn;
        EXPECT_EQ(r.x()->reals(), (Numbers{10, 100, 1000})) << c.fn;
        EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 2})) << c.fn;
        EXPECT_EQ(r.units(), c.units) << c.fn;
    }
    EXPECT_EQ(eval("mag(resp)").reals(), (Numbers{5, 2, 1}));
    EXPECT_EQ(eval("ph(resp)").reals(), (Numbers{std::atan2(4.0, 3.0) * 180 / kPi, 90, 180}));
    // min and max take them from the full-length argument.
    vh::Value m = eval("max(1.5, mag(resp))");
    ASSERT_TRUE(m.x());
    EXPECT_EQ(m.reals(), (Numbers{5, 2, 1.5}));
}

TEST_F(Math, TextThatIsNotANumberIsAnError) {
    EXPECT_EQ(errorOf("sqrt('abc')"), "sqrt: 'abc' is not a number");
    EXPECT_EQ(errorOf("db(['1', 'x'])"), "db: 'x' is not a number");
    in.setGlobal("none", vh::Value());
    // An empty value gives an empty result rather than an error.
    EXPECT_TRUE(eval("sin(none)").empty());
}

TEST_F(Math, FieldGivesBitsShiftedDown) {
    struct Case { const char* expr; double value; };
    const Case cases[] = {
        {"Field(131072, 17, 18)", 1},          {"Field(262144, 17, 18)", 2},   {"Field(393216 + 255, 17, 18)", 3},
        {"Field(128 + 131072, 7, 7)", 1},      {"Field(127, 7, 7)", 0},        {"Field(0, 0, 0)", 0},
        {"Field(255, 4, 7)", 15},              {"Field(5, 0, 1)", 1},          {"Field('262144', 17, 18)", 2},
        {"Field(2^40 + 2^33, 33, 40)", 129},   {"Field(4294967295, 0, 31)", 4294967295.0},
        {"Field(2^63, 63, 63)", 1},            {"Field(2^53 - 1, 0, 63)", 9007199254740991.0},
    };
    for (const auto& c : cases) EXPECT_EQ(number(c.expr), c.value) << c.expr;
    EXPECT_EQ(numbers("Field([131072, 0, 262145], 17, 18)"), (Numbers{1, 0, 2}));
    struct Bad { const char* expr; const char* message; };
    // The value must be a whole number from 0 to 2^64-1. The bit positions must be whole numbers
    // from 0 to 63, with last not below first.
    const Bad bad[] = {
        {"Field(-1, 0, 1)", "Field: -1 is not a whole number from 0 to 2^64-1"},
        {"Field(1.5, 0, 1)", "Field: 1.5 is not a whole number from 0 to 2^64-1"},
        {"Field(2^64, 0, 1)", "Field: 1.844674407e+19 is not a whole number from 0 to 2^64-1"},
        {"Field(1, 3, 2)", "Field: the last bit (2) is below the first (3)"},
        {"Field(1, -1, 2)", "Field: the first bit must be a whole number from 0 to 63, not -1"},
        {"Field(1, 0, 64)", "Field: the last bit must be a whole number from 0 to 63, not 64"},
        {"Field(1, 0.5, 1)", "Field: the first bit must be a whole number from 0 to 63, not 0.5"},
        {"Field('x', 0, 1)", "Field: 'x' is not a number"},
    };
    for (const auto& b : bad) EXPECT_EQ(errorOf(b.expr), b.message) << b.expr;
}

TEST_F(Math, LocateFindsTheLastElementNotAbove) {
    in.setGlobal("e12", vh::Value::numbers({1, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2}));
    struct Case { const char* expr; double index; };
    // The result is the index of the last element not above the value, and -1 below the first.
    // Duplicates give the last one, so [1, 2, 2, 3] with 2 gives 2.
    const Case cases[] = {
        {"Locate(e12, 0.5)", -1}, {"Locate(e12, 1)", 0},   {"Locate(e12, 1.19999)", 0},
        {"Locate(e12, 4.7)", 8},  {"Locate(e12, 5)", 8},   {"Locate(e12, 8.2)", 11},
        {"Locate(e12, 9.99)", 11}, {"Locate(e12, 100)", 11},
        // a value on the series up to rounding, enlarged by 1e-14 of itself
        {"Locate(e12, (4.7e3/1e3)*1.00000000000001)", 8}, {"Locate(e12, 0.82e1*1.00000000000001)", 11},
        {"Locate([1, 2, 2, 3], 2)", 2}, {"Locate([5], 5)", 0}, {"Locate([5], 4)", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(number(c.expr), c.index) << c.expr;
    EXPECT_EQ(numbers("Locate(e12, [0.5, 1, 9])"), (Numbers{-1, 0, 11}));
    in.setGlobal("none", vh::Value());
    // An empty vector has no element not above 3, so the result is -1.
    EXPECT_EQ(number("Locate(none, 3)"), -1);
    EXPECT_EQ(errorOf("Locate([1, 3, 2], 2)"), "Locate: the vector is not in ascending order (element 2)");
    EXPECT_EQ(errorOf("Locate(e12, 'abc')"), "Locate: 'abc' is not a number");
    in.setGlobal("nan", vh::Value::number(std::nan("")));
    EXPECT_EQ(errorOf("Locate(e12, nan)"), "Locate: the position to locate is not a number");
    // A NaN element fails the order check at its own index.
    EXPECT_EQ(errorOf("Locate([1, nan], 2)"), "Locate: the vector is not in ascending order (element 1)");
}

TEST_F(Math, OddArgumentsGiveAValueOrAnError) {
    // Runs the fixture's odd-argument check over each listed name.
    survivesOddArguments({"abs", "mag", "re", "real", "im", "imag", "ph", "phase", "arg_rad", "db", "norm", "sqrt", "exp", "ln", "log", "log10", "sin", "cos", "tan", "atan", "floor", "ceil", "round", "min", "max", "Field", "Locate"});
}

}  // namespace
}  // namespace vhtest
