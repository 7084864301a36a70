// Numeric built-ins (YFromX, Interp, Truncate, Histogram, rms1, fft, diff,
// integ) and XFromY's slope argument, against values worked out by hand.
#include <cmath>
#include <complex>
#include <limits>

#include "builtin_fixture.h"
#include "services/graphs/graphs_family.h"

namespace vhtest {
namespace {

using Numbers = std::vector<double>;
using vh::Value;

const double kPi = 3.14159265358979323846;

Value wave(Numbers y, Numbers x, const std::string& units = "", const std::string& xUnits = "") {
    Value v = Value::numbers(std::move(y));
    Value xv = Value::numbers(std::move(x));
    xv.setUnits(xUnits);
    v.setX(std::make_shared<const Value>(std::move(xv)));
    v.setUnits(units);
    return v;
}

// Two runs in one vector: y and x joined, both divided where the second starts.
Value twoRuns(Numbers y1, Numbers x1, Numbers y2, Numbers x2) {
    std::size_t split = y1.size();
    y1.insert(y1.end(), y2.begin(), y2.end());
    x1.insert(x1.end(), x2.begin(), x2.end());
    Value xv = Value::numbers(std::move(x1));
    xv.setDivisions({0, split});
    Value v = Value::numbers(std::move(y1));
    v.setX(std::make_shared<const Value>(std::move(xv)));
    v.setDivisions({0, split});
    return v;
}

void expectNear(const Numbers& got, const Numbers& want, double tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

class Numeric : public BuiltinTest {
protected:
    Numeric() {
        vh::registerNumeric(registry, wb);
        vh::registerMath(registry, wb);
        vh::registerCurveFunctions(registry);
        vh::registerCrossings(registry, wb);
    }
    Numbers xOf(const std::string& expr) {
        Value v = eval(expr);
        return v.x() ? v.x()->reals() : Numbers{};
    }
};

TEST_F(Numeric, YFromXAtAndBetweenSamples) {
    in.setGlobal("w", wave({0, 10, 20, 40}, {0, 1, 2, 4}, "V"));
    struct Case {
        const char* expr;
        Numbers want;
    } cases[] = {
        {"YFromX(w, 1, 1)", {10}}, {"YFromX(w, 3)", {30}}, {"YFromX(w, 0)", {0}}, {"YFromX(w, 4)", {40}},
        {"YFromX(w, 0.25, 1)", {2.5}}, {"YFromX(w, 5)", {}}, {"YFromX(w, -1)", {}},
    };
    for (const auto& c : cases) expectNear(eval(c.expr).empty() ? Numbers{} : numbers(c.expr), c.want, 1e-12, c.expr);
    EXPECT_EQ(eval("YFromX(w, 3)").units(), "V");
    // One value for each run that reaches x.
    in.setGlobal("runs", twoRuns({0, 2}, {0, 2}, {4, 8, 0}, {0, 1, 5}));
    expectNear(numbers("YFromX(runs, 1)"), {1, 8}, 1e-12, "two runs");
    expectNear(numbers("YFromX(runs, 4)"), {2}, 1e-12, "only the second run reaches 4");
    Value c = Value::complexes({0, 2}, {0, -4});
    c.setX(std::make_shared<const Value>(Value::numbers({0, 1})));
    in.setGlobal("c", c);
    Value got = eval("YFromX(c, 0.5)");
    ASSERT_TRUE(got.isComplex());
    EXPECT_NEAR(got.real(0), 1, 1e-12);
    EXPECT_NEAR(got.imag(0), -2, 1e-12);
    // Order 2: the parabola through the segment and the nearer sample beyond it;
    // y = x^2 sampled at 0, 1, 3 gives back x^2.
    in.setGlobal("p", wave({0, 1, 9}, {0, 1, 3}));
    EXPECT_NEAR(number("YFromX(p, 2, 2)"), 4, 1e-12);
    EXPECT_NEAR(number("YFromX(p, 2, 1)"), 5, 1e-12);
    EXPECT_NEAR(number("YFromX(p, 1, 2)"), 1, 1e-12) << "a sample is itself";
    EXPECT_NE(errorOf("YFromX(w, 1, 3)").find("YFromX: the interpolation order must be 1"), std::string::npos);
}

TEST_F(Numeric, XFromYFindsEachCrossingOnce) {
    in.setGlobal("w", wave({0, 2, 0, 2}, {0, 1, 2, 3}, "V", "s"));
    // 0 at x 0..3, a touch of 3 at x 2, a pause on the level 1 at x 5..6, an end on 0.
    in.setGlobal("f", wave({0, 0, 3, 0, 0.5, 1, 1, 2, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    struct Case {
        const char* expr;
        Numbers want;
    } cases[] = {
        {"XFromY(w, 1)", {0.5, 1.5, 2.5}},
        {"XFromY(w, 1, 1, 1)", {0.5, 2.5}},
        {"XFromY(w, 1, 1, -1)", {1.5}},
        {"XFromY(w, 2)", {1, 3}},              // a peak touching the level is met there
        {"XFromY(w, 2, 1, 1)", {}},            // but neither rises nor falls through it
        {"XFromY(w, 0, 1, -1)", {}},           // nor does a trough or a start on the level
        {"XFromY(f, 0)", {0, 3, 8}},           // a flat start once, at its first point; the end
        {"XFromY(f, 1, 1, 1)", {1 + 1.0 / 3, 5}},  // through a pause: once, where it arrives
        {"XFromY(f, 1, 1, -1)", {2 + 2.0 / 3, 7.5}},
        {"XFromY(f, 3)", {2}},
        {"XFromY(f, 4)", {}},
    };
    for (const auto& c : cases) expectNear(eval(c.expr).empty() ? Numbers{} : numbers(c.expr), c.want, 1e-12, c.expr);
    EXPECT_EQ(eval("XFromY(w, 1)").units(), "s") << "the crossings are x positions";
    in.setGlobal("plain", Value::numbers({0, 4}));
    expectNear(numbers("XFromY(plain, 1)"), {0.25}, 1e-12, "the index is the x without an x vector");
    Value c = Value::complexes({0, 0.6}, {0, 0.8});
    c.setX(std::make_shared<const Value>(Value::numbers({0, 2})));
    in.setGlobal("c", c);
    expectNear(numbers("XFromY(c, 0.5)"), {1}, 1e-12, "the magnitude of complex data");
    // Each run on its own: the result is divided like the data.
    in.setGlobal("runs", twoRuns({0, 2, 0}, {0, 1, 2}, {10, 12}, {0, 2}));
    Value r = eval("XFromY(runs, 1)");
    expectNear(r.reals(), {0.5, 1.5}, 1e-12, "only run 0 meets 1");
    r = eval("XFromY(runs, 11)");
    expectNear(r.reals(), {1}, 1e-12, "run 1");
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 0})) << "run 0 has none";
}

TEST_F(Numeric, XFromYOrderTwoFollowsTheParabola) {
    // y = x^2 sampled at 0, 1, 3: the parabola through the samples is y itself.
    in.setGlobal("p", wave({0, 1, 9}, {0, 1, 3}));
    expectNear(numbers("XFromY(p, 4, 2)"), {2}, 1e-12, "quadratic");
    expectNear(numbers("XFromY(p, 4, 1)"), {1.75}, 1e-12, "linear");
    expectNear(numbers("XFromY(p, 4, 2, 1)"), {2}, 1e-12, "rising");
    // Two points only: the straight line.
    in.setGlobal("two", wave({0, 4}, {0, 1}));
    expectNear(numbers("XFromY(two, 1, 2)"), {0.25}, 1e-12, "two points");
}

TEST_F(Numeric, XFromYRefusesWhatItCannotMeasure) {
    in.setGlobal("w", wave({0, 2, 0, 2}, {0, 1, 2, 3}));
    in.setGlobal("gap", wave({0, std::nan(""), 2}, {0, 1, 2}));
    in.setGlobal("inf", wave({0, std::numeric_limits<double>::infinity(), 2}, {0, 1, 2}));
    struct Case {
        const char* expr;
        const char* error;
    } cases[] = {
        {"XFromY(w, 1, 1, 2)", "XFromY: the slope"},
        {"XFromY(w, 1, 3)", "XFromY: the interpolation order must be 1"},
        {"XFromY(gap, 1)", "XFromY: value 1 is not a number"},
        {"XFromY(inf, 1)", "XFromY: value 1 is infinite"},
        {"XFromY(w, 1/0)", "XFromY: the level"},
        {"XFromY([], 1)", "XFromY: the vector is empty"},
    };
    for (const auto& c : cases) EXPECT_NE(errorOf(c.expr).find(c.error), std::string::npos) << c.expr << ": " << errorOf(c.expr);
}

TEST_F(Numeric, InterpResamplesEvenly) {
    in.setGlobal("w", wave({0, 10, 20, 40}, {0, 1, 2, 4}, "V", "s"));
    expectNear(numbers("Interp(w, 5)"), {0, 10, 20, 30, 40}, 1e-12, "linear");
    expectNear(xOf("Interp(w, 5)"), {0, 1, 2, 3, 4}, 1e-12, "x");
    EXPECT_EQ(eval("Interp(w, 5)").units(), "V");
    EXPECT_EQ(eval("Interp(w, 5)").x()->units(), "s");
    // Order 2 is exact for a parabola, between samples too.
    in.setGlobal("sq", wave({0, 1, 4, 9}, {0, 1, 2, 3}));
    expectNear(numbers("Interp(sq, 7, 2)"), {0, 0.25, 1, 2.25, 4, 6.25, 9}, 1e-12, "order 2");
    expectNear(numbers("Interp(sq, 7, 3)"), {0, 0.25, 1, 2.25, 4, 6.25, 9}, 1e-12, "order 3");
    in.setGlobal("runs", twoRuns({0, 2}, {0, 2}, {4, 8}, {10, 12}));
    Value r = eval("Interp(runs, 3)");
    expectNear(r.reals(), {0, 1, 2, 4, 6, 8}, 1e-12, "each run");
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 3}));
    expectNear(r.x()->reals(), {0, 1, 2, 10, 11, 12}, 1e-12, "each run's x");
    // Constant data stays exactly constant at any order (a flat pulse top has no spread).
    in.setGlobal("flat", wave({1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 8}));
    for (const char* expr : {"Interp(flat, 5000, 2)", "Interp(flat, 101, 5)"}) {
        Value r = eval(expr);
        for (double y : r.reals()) ASSERT_EQ(y, 1) << expr;
    }
}

TEST_F(Numeric, TruncateCutsAtFractionalBounds) {
    in.setGlobal("w", wave({0, 1, 2, 4}, {0, 1, 2, 4}, "V", "s"));
    struct Case {
        const char* expr;
        Numbers x;
    } cases[] = {
        {"Truncate(w, 0.5, 3)", {0.5, 1, 2, 3}}, {"Truncate(w, 2.5)", {2.5, 4}}, {"Truncate(w, 1.2, 1.7)", {1.2, 1.7}},
        {"Truncate(w, 1, 2)", {1, 2}},           {"Truncate(w, -5, 0.5)", {0, 0.5}}, {"Truncate(w, 3, 3)", {3}},
    };
    // y = x, so the values equal their x.
    for (const auto& c : cases) {
        expectNear(numbers(c.expr), c.x, 1e-12, c.expr);
        expectNear(xOf(c.expr), c.x, 1e-12, c.expr);
    }
    EXPECT_EQ(eval("Truncate(w, 1, 2)").x()->units(), "s");
    EXPECT_NE(errorOf("Truncate(w, 5, 6)").find("Truncate: no data between 5 and 6"), std::string::npos);
    EXPECT_NE(errorOf("Truncate(w, 2, 1)").find("Truncate: the end"), std::string::npos);
    in.setGlobal("runs", twoRuns({0, 2}, {0, 2}, {4, 8}, {0, 4}));
    Value r = eval("Truncate(runs, 1)");
    expectNear(r.reals(), {1, 2, 5, 8}, 1e-12, "each run to its own end");
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 2}));
}

TEST_F(Numeric, HistogramCountsIntoEqualBins) {
    Value d = Value::numbers({1, 2, 2, 3, 3, 3, 4, 4, 4, 4});
    d.setUnits("V");
    in.setGlobal("d", d);
    expectNear(numbers("Histogram(d, 3)"), {1, 2, 7}, 0, "the largest goes in the last bin");
    expectNear(xOf("Histogram(d, 3)"), {1.5, 2.5, 3.5}, 1e-12, "bin centres");
    EXPECT_EQ(eval("Histogram(d, 3)").x()->units(), "V");
    expectNear(numbers("Histogram(d, 1)"), {10}, 0, "one bin");
    in.setGlobal("same", Value::numbers({5, 5}));
    expectNear(numbers("Histogram(same, 2)"), {0, 2}, 0, "one value");
    expectNear(xOf("Histogram(same, 2)"), {4.75, 5.25}, 1e-12, "a unit range about it");
    in.setGlobal("runs", twoRuns({0, 1}, {0, 1}, {10, 10, 20}, {0, 1, 2}));
    expectNear(numbers("Histogram(runs, 2)"), {1, 1, 2, 1}, 0, "each run");
    EXPECT_NE(errorOf("Histogram(d, 0)").find("Histogram: the number of bins"), std::string::npos);
    EXPECT_NE(errorOf("Histogram(d, 1.5)").find("Histogram: the number of bins"), std::string::npos);
}

TEST_F(Numeric, Rms1IntegratesOverUnevenX) {
    // A triangle 0..1..0 over x 0, 1, 3: the integral of y^2 is 1/3 + 2/3.
    in.setGlobal("tri", wave({0, 1, 0}, {0, 1, 3}, "V"));
    EXPECT_NEAR(number("rms1(tri)"), std::sqrt(1.0 / 3.0), 1e-12);
    EXPECT_EQ(eval("rms1(tri)").units(), "V");
    // A sine over two whole periods, sampled three times as densely near its
    // peaks as elsewhere (a plain mean of the squares would come out high).
    Numbers x, y;
    for (double t = 0; t < 2.0 - 1e-9; t += (std::fabs(std::sin(2 * kPi * t)) > 0.7 ? 0.0005 : 0.0015))
        x.push_back(t), y.push_back(3 * std::sin(2 * kPi * t));
    x.push_back(2.0), y.push_back(0.0);
    in.setGlobal("sine", wave(y, x));
    EXPECT_NEAR(number("rms1(sine)"), 3 / std::sqrt(2.0), 5e-5);
    double meanSquare = 0;
    for (double v : y) meanSquare += v * v / y.size();
    EXPECT_GT(std::sqrt(meanSquare) - 3 / std::sqrt(2.0), 1e-2);  // the fixture does show the fault
    in.setGlobal("runs", twoRuns({2, 2}, {0, 1}, {0, 1, 0}, {0, 1, 3}));
    Value r = eval("rms1(runs)");
    expectNear(r.reals(), {2, std::sqrt(1.0 / 3.0)}, 1e-12, "each run");
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 1}));
    // Complex: the magnitude squared, |3+4i| = 5 throughout.
    Value c = Value::complexes({3, 3}, {4, 4});
    c.setX(std::make_shared<const Value>(Value::numbers({0, 2})));
    in.setGlobal("c", c);
    EXPECT_NEAR(number("rms1(c)"), 5, 1e-12);
    in.setGlobal("one", Value::number(-2));
    EXPECT_NEAR(number("rms1(one)"), 2, 0);
}

TEST_F(Numeric, FftGivesAmplitudesAtTheirFrequencies) {
    // 1 + 2 cos(2 pi 5 t) + 0.5 cos(2 pi 12 t), 64 samples 1/64 s apart.
    const std::size_t n = 64;
    Numbers x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) / n;
        y[i] = 1 + 2 * std::cos(2 * kPi * 5 * x[i]) + 0.5 * std::cos(2 * kPi * 12 * x[i]);
    }
    in.setGlobal("w", wave(y, x, "V", "s"));
    Value f = eval("fft(w, 'none')");
    ASSERT_EQ(f.size(), n / 2 + 1);
    ASSERT_TRUE(f.isComplex());
    EXPECT_EQ(f.units(), "V");
    EXPECT_EQ(f.x()->units(), "Hz");
    for (std::size_t k = 0; k <= n / 2; ++k) {
        double want = k == 0 ? 1 : k == 5 ? 2 : k == 12 ? 0.5 : 0;
        EXPECT_NEAR(std::abs(std::complex<double>(f.real(k), f.imag(k))), want, 1e-12) << "bin " << k;
        EXPECT_NEAR(f.x()->real(k), static_cast<double>(k), 1e-9) << "frequency of bin " << k;
    }
    EXPECT_NEAR(f.real(5), 2, 1e-12);  // a cosine has phase 0
    // The default Hann window keeps the amplitude at a whole-period bin and
    // spreads half of it to each neighbour.
    Value h = eval("fft(w)");
    EXPECT_NEAR(std::abs(std::complex<double>(h.real(5), h.imag(5))), 2, 1e-12);
    EXPECT_NEAR(std::abs(std::complex<double>(h.real(6), h.imag(6))), 1, 1e-12);
    EXPECT_NEAR(std::abs(std::complex<double>(h.real(12), h.imag(12))), 0.5, 1e-12);
    EXPECT_NEAR(std::abs(std::complex<double>(h.real(9), h.imag(9))), 0, 1e-12);
    // Any length: 15 points 0.1 apart give 8 bins 1/1.5 Hz apart.
    in.setGlobal("odd", wave(Numbers(15, 2.0), Numbers{0, .1, .2, .3, .4, .5, .6, .7, .8, .9, 1, 1.1, 1.2, 1.3, 1.4}));
    Value o = eval("fft(odd, 'rectangular')");
    ASSERT_EQ(o.size(), 8u);
    EXPECT_NEAR(o.x()->real(7), 7 / 1.5, 1e-9);
    EXPECT_NEAR(o.real(0), 2, 1e-12);
    // Complex data: all n bins, e^(i 2 pi 3 t) over 8 samples is bin 3 alone.
    Numbers re(8), im(8), tx(8);
    for (std::size_t i = 0; i < 8; ++i) {
        tx[i] = i / 8.0;
        re[i] = std::cos(2 * kPi * 3 * tx[i]);
        im[i] = std::sin(2 * kPi * 3 * tx[i]);
    }
    Value c = Value::complexes(re, im);
    c.setX(std::make_shared<const Value>(Value::numbers(tx)));
    in.setGlobal("c", c);
    Value cf = eval("fft(c, 'none')");
    ASSERT_EQ(cf.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(std::abs(std::complex<double>(cf.real(k), cf.imag(k))), k == 3 ? 1 : 0, 1e-12) << "bin " << k;
    // Each run its own spectrum.
    in.setGlobal("runs", twoRuns({1, 1}, {0, 1}, {3, 3, 3, 3}, {0, 1, 2, 3}));
    Value r = eval("fft(runs, 'none')");
    expectNear(r.reals(), {1, 0, 3, 0, 0}, 1e-12, "each run");
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 2}));
    // As the Fourier plot composes it: the magnitude cut to a frequency range.
    Value cut = eval("Truncate(mag(fft(Interp(w, 64, 2), 'none')), 4.5, 12)");
    expectNear(cut.reals(), {1, 2, 0, 0, 0, 0, 0, 0, 0.5}, 1e-9, "4.5 Hz (half way to bin 5) to 12 Hz");
    expectNear(cut.x()->reals(), {4.5, 5, 6, 7, 8, 9, 10, 11, 12}, 1e-9, "its frequencies");
    EXPECT_NE(errorOf("fft(w, 'blackman')").find("fft: unknown window 'blackman'"), std::string::npos);
}

TEST_F(Numeric, DiffAndIntegAlongX) {
    // y = x^2 on x 0, 1, 3: one-sided at the ends, central inside.
    in.setGlobal("sq", wave({0, 1, 9}, {0, 1, 3}, "V", "s"));
    expectNear(numbers("diff(sq)"), {1, 3, 4}, 1e-12, "diff");
    EXPECT_EQ(eval("diff(sq)").units(), "V/s");
    EXPECT_TRUE(eval("diff(sq)").x() == eval("sq").x());
    // The integral of a ramp on uneven x is x^2/2, from 0 at the start.
    in.setGlobal("ramp", wave({0, 1, 3, 4}, {0, 1, 3, 4}, "V", "s"));
    expectNear(numbers("integ(ramp)"), {0, 0.5, 4.5, 8}, 1e-12, "integ");
    EXPECT_EQ(eval("integ(ramp)").units(), "V*s");
    // Without an x vector the index is the x: crossing times to periods.
    in.setGlobal("times", Value::numbers({0, 1, 3, 6}));
    expectNear(numbers("diff(times)"), {1, 1.5, 2.5, 3}, 1e-12, "same length as the data");
    in.setGlobal("runs", twoRuns({0, 2}, {0, 1}, {5, 5, 7}, {0, 1, 2}));
    expectNear(numbers("diff(runs)"), {2, 2, 0, 1, 2}, 1e-12, "each run");
    expectNear(numbers("integ(runs)"), {0, 1, 0, 5, 11}, 1e-12, "each run from 0");
    Value c = Value::complexes({1, 1}, {2, 2});
    c.setX(std::make_shared<const Value>(Value::numbers({0, 2})));
    in.setGlobal("c", c);
    Value ci = eval("integ(c)");
    ASSERT_TRUE(ci.isComplex());
    EXPECT_NEAR(ci.real(1), 2, 1e-12);
    EXPECT_NEAR(ci.imag(1), 4, 1e-12);
    in.setGlobal("one", Value::number(3));
    expectNear(numbers("integ(one)"), {0}, 0, "one point");
}

TEST_F(Numeric, BadDataGivesAClearError) {
    in.setGlobal("none", Value::numbers({}));
    in.setGlobal("one", Value::number(1));
    in.setGlobal("gap", wave({1, std::nan(""), 3}, {0, 1, 2}));
    in.setGlobal("words", Value::texts({"a", "b"}));
    in.setGlobal("flat", wave({1, 2}, {1, 1}));
    in.setGlobal("nan", Value::number(std::nan("")));
    struct Case {
        const char* expr;
        const char* message;
    } cases[] = {
        {"rms1(none)", "rms1: the vector is empty"},
        {"fft(none)", "fft: the vector is empty"},
        {"Histogram(none, 2)", "Histogram: the vector is empty"},
        {"YFromX(none, 1)", "YFromX: the vector is empty"},
        {"fft(one)", "fft: needs at least two points"},
        {"diff(one)", "diff: needs at least two points"},
        {"Interp(one, 4)", "Interp: needs at least two points"},
        {"rms1(gap)", "rms1: the data holds a value that is not a number"},
        {"fft(gap)", "fft: value 1 is not a number"},
        {"integ(gap)", "integ: the data holds a value that is not a number"},
        {"diff(gap)", "diff: the data near point 0 is not a number"},
        {"Histogram(gap, 2)", "Histogram: value 1 is "},
        {"Interp(gap, 5)", "Interp: the data near "},
        {"YFromX(gap, 1)", "YFromX: the data at 1 is not a number"},
        {"integ(words)", "integ: the data is not numeric"},
        {"rms1(flat)", "rms1: the x values span nothing"},
        {"Interp(flat, 3)", "Interp: the x values span nothing"},
        {"fft(flat)", "fft: the x values must ascend"},
        {"Interp(gap, 1)", "Interp: the number of points must be a whole number from 2"},
        {"YFromX(gap, nan)", "YFromX: argument 2 is not a number"},
    };
    for (const auto& c : cases) EXPECT_NE(errorOf(c.expr).find(c.message), std::string::npos) << c.expr << ": " << errorOf(c.expr);
}

TEST_F(Numeric, SurvivesOddArguments) {
    survivesOddArguments({"YFromX", "Interp", "Truncate", "Histogram", "rms1", "fft", "diff", "integ", "XFromY"});
}

}  // namespace
}  // namespace vhtest
