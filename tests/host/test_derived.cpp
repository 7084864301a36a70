// The derived-quantity built-ins (GroupDelay, SumNoise, Expr, VectorsInGroup,
// Date, Time) against values worked out by hand.
#include <cmath>
#include <complex>

#include "builtin_fixture.h"
#include "services/groups/groups.h"

namespace vhtest {
namespace {

using Numbers = std::vector<double>;
using vh::Value;

// pi to double precision, used for the expected delays.
const double kPi = 3.14159265358979323846;

// A complex waveform of H(f) over the frequencies, x in Hertz.
template <class H>
Value response(const Numbers& f, H h, const std::string& units = "V") {
    // The transfer function h is sampled at each frequency to build a complex value in the given
    // units. Its x vector is the frequencies, in Hertz.
    Numbers re, im;
    for (double x : f) {
        std::complex<double> z = h(x);
        re.push_back(z.real());
        im.push_back(z.imag());
    }
    Value v = Value::complexes(re, im);
    Value xv = Value::numbers(f);
    xv.setUnits("Hertz");
    v.setX(std::make_shared<const Value>(std::move(xv)));
    v.setUnits(units);
    return v;
}

// A first-order low pass with its corner at 1 kHz: H = 1/(1 + j f/1000), so its phase is
// -atan(f/1000).
std::complex<double> lowPass(double f) { return 1.0 / std::complex<double>(1, f / 1000); }

class Derived : public BuiltinTest {
protected:
    vh::DataGroups data;
    Derived() {
        // The three families share the workbench and the DataGroups. VectorsInGroup reads groups
        // that a test adds to data.
        vh::registerDerived(registry, wb, data);
        vh::registerVectors(registry, wb);
        vh::registerWaveforms(registry, wb, data);
    }
};

TEST_F(Derived, GroupDelayOfALowPassByCentralAndOneSidedDifferences) {
    in.setGlobal("h", response({900, 1000, 1100}, lowPass));
    Value g = eval("GroupDelay(h)");
    EXPECT_EQ(g.units(), "Secs");
    ASSERT_TRUE(g.x());
    EXPECT_EQ(g.x()->units(), "Hertz");
    ASSERT_EQ(g.size(), 3u);
    // The phase is -atan(f/fc): at 1 kHz the slope over 900 and 1100 Hz.
    EXPECT_NEAR(g.real(1), (std::atan(1.1) - std::atan(0.9)) / (2 * kPi * 200), 1e-15);
    EXPECT_NEAR(g.real(1), 79.710e-6, 0.001e-6);
    EXPECT_NEAR(g.real(0), (std::atan(1.0) - std::atan(0.9)) / (2 * kPi * 100), 1e-15);
    EXPECT_NEAR(g.real(2), (std::atan(1.1) - std::atan(1.0)) / (2 * kPi * 100), 1e-15);
    // Closer points come near the exact 1/(4 pi fc).
    in.setGlobal("h", response({990, 1000, 1010}, lowPass));
    EXPECT_NEAR(numbers("GroupDelay(h)")[1], 79.579e-6, 0.001e-6);
}

TEST_F(Derived, GroupDelayOfADelayLineUnwrapsThePhase) {
    // exp(-j 2 pi f tau): the phase falls through -pi five times up to 5 MHz;
    // unwrapped, the delay is tau at every point, the ends included.
    Numbers f;
    // There are 51 points from 0 to 5 MHz. Each 100 kHz step changes the phase by -0.2 pi, well
    // inside plus or minus pi, so each jump across -pi can be undone by adding 2 pi.
    for (int k = 0; k <= 50; ++k) f.push_back(k * 100e3);
    const double tau = 1e-6;
    in.setGlobal("d", response(f, [tau](double x) { return std::polar(1.0, -2 * kPi * x * tau); }));
    for (double g : numbers("GroupDelay(d)")) EXPECT_NEAR(g, tau, 1e-18);
    // Two runs with delays of 1 and 2 us, each division on its own.
    Value one = response({0, 1e5, 2e5, 3e5}, [](double x) { return std::polar(2.0, -2 * kPi * x * 1e-6); });
    Value two = response({0, 2e5, 4e5}, [](double x) { return std::polar(0.5, -2 * kPi * x * 2e-6); });
    Numbers re = one.reals(), im = one.imags(), xs = one.x()->reals();
    for (std::size_t i = 0; i < two.size(); ++i) re.push_back(two.real(i)), im.push_back(two.imag(i)), xs.push_back(two.x()->real(i));
    Value both = Value::complexes(re, im);
    Value xv = Value::numbers(xs);
    xv.setDivisions({0, 4});
    both.setX(std::make_shared<const Value>(xv));
    both.setDivisions({0, 4});
    in.setGlobal("both", both);
    Value g = eval("GroupDelay(both)");
    ASSERT_EQ(g.size(), 7u);
    EXPECT_EQ(g.divisions(), (std::vector<std::size_t>{0, 4}));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(g.real(i), i < 4 ? 1e-6 : 2e-6, 1e-18) << i;
}

TEST_F(Derived, GroupDelayOfRealDataAndItsErrors) {
    // Real data has phase 0 (or 180 degrees): no delay but across a sign change.
    in.setGlobal("r", response({1, 2, 3, 4}, [](double) { return std::complex<double>(3, 0); }));
    for (double g : numbers("GroupDelay(r)")) EXPECT_EQ(g, 0);
    in.setGlobal("plain", Value::numbers({1, 2, 3}));
    EXPECT_EQ(numbers("GroupDelay(plain)"), (Numbers{0, 0, 0}));
    in.setGlobal("one", response({1}, lowPass));
    in.setGlobal("back", response({2, 1}, lowPass));
    in.setGlobal("bad", response({1, 2}, [](double) { return std::complex<double>(std::nan(""), 0); }));
    // The checks raise these errors in turn: data that is not numeric, fewer than two points, an x
    // that does not rise (reported as the later value after the earlier one), and a NaN point,
    // counted from 0.
    EXPECT_EQ(errorOf("GroupDelay('x')"), "GroupDelay: the data is not numeric");
    EXPECT_EQ(errorOf("GroupDelay(one)"), "GroupDelay: needs at least two points");
    EXPECT_EQ(errorOf("GroupDelay(back)"), "GroupDelay: the x values must rise (1 after 2)");
    EXPECT_EQ(errorOf("GroupDelay(bad)"), "GroupDelay: point 0 is not a number");
}

TEST_F(Derived, SumNoiseIntegratesTheSquaredMagnitudeAlongX) {
    // 10 nV/rtHz flat over 1 kHz to 101 kHz: sqrt(1e5 * 1e-16).
    in.setGlobal("n", response({1e3, 51e3, 101e3}, [](double) { return std::complex<double>(10e-9, 0); }, "V/rtHz"));
    Value s = eval("SumNoise(n)");
    EXPECT_NEAR(s.real(0), 3.16227766e-6, 1e-14);
    EXPECT_EQ(s.units(), "V");
    EXPECT_FALSE(s.x());
    // Trapezoids over |v|^2 (not over |v|): 0 and 2 over a unit span give sqrt(2).
    in.setGlobal("ramp", response({0, 1}, [](double f) { return std::complex<double>(0, 2 * f); }, "A/rtHz"));
    EXPECT_NEAR(number("SumNoise(ramp)"), std::sqrt(2.0), 1e-15);
    EXPECT_EQ(eval("SumNoise(ramp)").units(), "A");
    // One value per division; a one-point division gives 0; other units give none.
    Value two = Value::numbers({1, 1, 5});
    Value xv = Value::numbers({0, 4, 9});
    xv.setDivisions({0, 2});
    two.setX(std::make_shared<const Value>(xv));
    two.setDivisions({0, 2});
    two.setUnits("V");
    in.setGlobal("two", two);
    Value r = eval("SumNoise(two)");
    EXPECT_EQ(r.reals(), (Numbers{2, 0}));
    EXPECT_EQ(r.divisions(), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(r.units(), "");
    EXPECT_EQ(errorOf("SumNoise('a')"), "SumNoise: the data is not numeric");
    EXPECT_EQ(errorOf("SumNoise([])"), "SumNoise: the vector is empty");
    in.setGlobal("nan", Value::numbers({1, std::nan("")}));
    EXPECT_EQ(errorOf("SumNoise(nan)"), "SumNoise: point 1 is not a number");
}

TEST_F(Derived, ExprGivesWhatMkVecGives) {
    // A name starting with a colon is returned unchanged. Any other text is wrapped in Vec('...'),
    // with its doubled quote kept.
    EXPECT_EQ(text("Expr(':out')"), ":out");
    EXPECT_EQ(text("Expr('R1#p')"), "Vec('R1#p')");
    EXPECT_EQ(text("Expr('N2')"), "Vec('N2')");
    EXPECT_EQ(text("Expr(':n+1')"), "Vec(':n+1')");
    EXPECT_EQ(text("Expr('it''s')"), "Vec('it''s')");
}

TEST_F(Derived, VectorsInGroupNamesAGroupsVectors) {
    vh::DataGroup g;
    g.name = "noise1";
    Value n = Value::numbers({1, 2});
    n.setUnits("V/rtHz");
    g.set("onoise", n);
    g.set("N2", Value::complexes({1, 2}, {0, 1}));
    Value v1 = Value::numbers({1, 2});
    v1.setUnits("V");
    g.set("N1", v1);
    g.set("Analysis", Value::text("Noise"));
    data.add(g);
    data.find("global")->set("onlyGlobal", Value::number(1));
    // Vectors are listed in the order they were added. Adding the empty group later makes the
    // default call return nothing, so with no name, or an empty one, the group used is the latest
    // one added. The global group's vectors are listed only when asked for by name.
    EXPECT_EQ(texts("VectorsInGroup()"), (std::vector<std::string>{"onoise", "N2", "N1", "Analysis"}));
    EXPECT_EQ(texts("VectorsInGroup('')"), texts("VectorsInGroup()"));
    // Group names match without regard to case. RealOnly drops the complex vector N2.
    EXPECT_EQ(texts("VectorsInGroup('NOISE1', 'RealOnly')"), (std::vector<std::string>{"onoise", "N1", "Analysis"}));
    // With a list of options, each surviving vector gives one text. phystype turns the unit V into
    // Voltage and leaves V/rtHz and the text vector empty.
    EXPECT_EQ(texts("VectorsInGroup('noise1', ['realonly', 'phystype'])"), (std::vector<std::string>{"", "Voltage", ""}));
    EXPECT_EQ(texts("VectorsInGroup('global')"), (std::vector<std::string>{"onlyGlobal"}));
    EXPECT_EQ(errorOf("VectorsInGroup('tran9')"), "VectorsInGroup: there is no data group 'tran9'");
    EXPECT_EQ(errorOf("VectorsInGroup('', 'all')"), "VectorsInGroup: unknown option 'all' (realonly or phystype)");
    vh::DataGroup empty;
    empty.name = "empty";
    data.add(empty);
    EXPECT_EQ(eval("VectorsInGroup()").size(), 0u);
}

TEST_F(Derived, DateAndTimeReadTheWorkbenchClock) {
    // The fixture's clock reads 1700000000 seconds. A negative count gives a time before 1970, and
    // a clock text that is not a number is refused.
    EXPECT_EQ(text("Date() & ' ' & Time()"), "2023-11-14 22:13:20");  // the clock seconds() reads: 1700000000
    wb.system["clock"] = "951868799";  // the last second of 29 February 2000
    EXPECT_EQ(text("Date() & ' ' & Time()"), "2000-02-29 23:59:59");
    wb.system["clock"] = "-1";
    EXPECT_EQ(text("Date() & ' ' & Time()"), "1969-12-31 23:59:59");
    wb.system["clock"] = "noon";
    EXPECT_EQ(errorOf("Time()"), "Time: the clock 'noon' is not a number of seconds");
}

TEST_F(Derived, SurviveOddArguments) { survivesOddArguments({"GroupDelay", "SumNoise", "Expr", "VectorsInGroup", "Date", "Time"}); }

}  // namespace
}  // namespace vhtest
