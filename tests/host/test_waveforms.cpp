// Waveform built-ins: Ref, RefName, Units, SetUnits, PhysType, Mean1,
// Maxima, Minima and ComposeDigital, against values worked out by hand.
#include <cmath>
#include <limits>

#include "builtin_fixture.h"
#include "services/groups/groups.h"

namespace vhtest {
namespace {

using Numbers = std::vector<double>;
using Starts = std::vector<std::size_t>;
using vh::Value;

// Used in the expected lists, where expectSame counts NaN as equal to NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a number vector with an attached x vector. xUnits goes on the x vector only, so the y
// values carry no units.
Value wave(Numbers y, Numbers x, const std::string& xUnits = "") {
    Value v = Value::numbers(std::move(y));
    Value xv = Value::numbers(std::move(x));
    xv.setUnits(xUnits);
    v.setX(std::make_shared<const Value>(std::move(xv)));
    return v;
}

// Element-wise equality in which NaN equals NaN.
void expectSame(const Numbers& got, const Numbers& want, const std::string& what) {
    // ASSERT returns from the helper on a size mismatch, so the indexing below never runs past
    // either vector.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The tolerance is 1e-12 times max(1, |want|): absolute near zero and relative for large
        // values.
        if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
        else EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, std::fabs(want[i]))) << what << " [" << i << "]";
    }
}

// Fixture that registers the vector, math and waveform built-ins. It also sends group lookups such
// as ':name' and Vec to the groups member.
class Waveforms : public BuiltinTest {
protected:
    // Holds the data groups that tests add. The waveform built-ins and in.groupVector both read
    // from it.
    vh::DataGroups groups;

    Waveforms() {
        vh::registerVectors(registry, wb);
        vh::registerMath(registry, wb);
        vh::registerWaveforms(registry, wb, groups);
        // The lambda captures this, so it reads whatever groups holds at the time each expression
        // is evaluated.
        in.groupVector = [this](const std::string& name) { return groups.vector(name); };
    }

    // A transient group: time in seconds, out (volts) and bus bits on it,
    // linked the way data files and scenarios link them.
    vh::DataGroup& transientGroup() {
        // The group is built locally and moved into groups.add, and the reference that add returns
        // lets callers add more vectors later.
        vh::DataGroup g;
        g.name = "tran1";
        Value time = Value::numbers({0, 1, 2, 3, 4, 5});
        time.setUnits("Secs");
        g.set("time", time);
        // Each linked vector gets its own copy of the group's time vector as x, and the link is
        // recorded as a (name, "time") pair in xNames.
        auto link = [&g](const std::string& name, Value v) {
            v.setX(std::make_shared<const Value>(*g.vector("time")));
            g.set(name, v);
            g.xNames.emplace_back(name, "time");
        };
        Value out = Value::numbers({0, 2, 1, 3, 0, 1});
        out.setUnits("V");
        link("out", out);
        // The 0.5 at index 4 is the undefined state X for ComposeDigital.
        link("bus#0", Value::numbers({0, 1, 0, 1, 0.5, 1}));
        link("bus#1", Value::numbers({0, 0, 1, 1, 1, 1}));
        link("bus#2", Value::numbers({1, 1, 1, 1, 1, 0}));
        // Carries the physical type Logic with no units, a type that no units would give.
        Value dig = Value::numbers({0, 1, 1, 0, 0, 1});
        dig.setPhysType("Logic");
        link("dig", dig);
        return groups.add(std::move(g));
    }

    Numbers xOf(const std::string& expr) {
        Value v = eval(expr);
        EXPECT_TRUE(v.x()) << expr << " has no x vector";
        return v.x() ? v.x()->reals() : Numbers{};
    }
};

// ---------------------------------------------------------------- attributes

TEST_F(Waveforms, RefGivesTheXVectorOrElseTheIndexes) {
    // With an x vector, Ref returns it along with its units.
    in.setGlobal("w", wave({5, 6, 7}, {0.1, 0.2, 0.4}, "Secs"));
    Value x = eval("Ref(w)");
    EXPECT_EQ(x.reals(), (Numbers{0.1, 0.2, 0.4}));
    EXPECT_EQ(x.units(), "Secs");
    // The maximum of w is 7 at x 0.4, so Ref of it is [0.4].
    EXPECT_EQ(numbers("Ref(Maximum(w))"), (Numbers{0.4}));

    Value plain = Value::numbers({9, 8, 7, 6});
    plain.setDivisions({0, 2});
    in.setGlobal("plain", plain);
    // Without x, Ref gives the indexes 0 to 3 and keeps the run starts {0, 2}.
    Value idx = eval("Ref(plain)");
    EXPECT_EQ(idx.reals(), (Numbers{0, 1, 2, 3}));
    EXPECT_EQ(idx.divisions(), (Starts{0, 2}));
    EXPECT_EQ(eval("Ref(MakeString(0))").size(), 0u);
}

TEST_F(Waveforms, UnitsAndPhysicalTypes) {
    const struct {
        const char* units;
        const char* type;
    } cases[] = {
        {"Secs", "Time"},    {"s", "Time"},           {"S", "Time"},           {"Hertz", "Frequency"}, {"Hz", "Frequency"},
        {"V", "Voltage"},    {"A", "Current"},        {"W", "Power"},          {"Ohm", "Resistance"},  {"Sie", "Conductance"},
        {"F", "Capacitance"}, {"H", "Inductance"},    {"J", "Energy"},         {"C", "Charge"},        {"deg", "Phase"},
        {"", ""},            {"V/rtHz", ""},          {"counts", ""},
    };
    for (const auto& c : cases) {
        Value v = Value::numbers({1, 2});
        v.setUnits(c.units);
        in.setGlobal("v", v);
        EXPECT_EQ(text("Units(v)"), c.units);
        // The physical type is derived from the units. Both 's' and 'S' read as Time, and units it
        // does not know give ''.
        EXPECT_EQ(text("PhysType(v)"), c.type) << c.units;
    }
    // A bare number has no units, so '' is returned.
    EXPECT_EQ(text("Units(3)"), "");
}

TEST_F(Waveforms, SetUnitsGivesANewValueWhoseTypeFollowsTheUnits) {
    transientGroup();
    EXPECT_EQ(text("PhysType(:dig)"), "Logic");  // a stored type that no units give
    // SetUnits returns a new value. It keeps the elements and the very same x object, as the
    // shared_ptr comparison below checks.
    Value v = eval("SetUnits(:dig, 'V')");
    EXPECT_EQ(v.units(), "V");
    EXPECT_EQ(v.reals(), (Numbers{0, 1, 1, 0, 0, 1}));
    ASSERT_TRUE(v.x());
    EXPECT_EQ(v.x(), groups.vector("dig")->x());
    in.setGlobal("v", v);
    EXPECT_EQ(text("PhysType(v)"), "Voltage");
    EXPECT_EQ(text("PhysType(:dig)"), "Logic");  // the group's vector is untouched
    EXPECT_EQ(text("Units(SetUnits(:out, ''))"), "");
    EXPECT_EQ(text("PhysType(Ref(:out))"), "Time");
    // :out * 2 has no units, so no type is derived.
    EXPECT_EQ(text("PhysType(:out * 2)"), "");  // arithmetic other than + and - drops the units
    EXPECT_EQ(errorOf("SetUnits(:out, 5)"), "SetUnits: the units must be one text");
    // A number or a vector of two texts is refused in the same way.
    EXPECT_EQ(errorOf("SetUnits(:out, ['V', 'A'])"), "SetUnits: the units must be one text");
}

TEST_F(Waveforms, ElementsKeepUnitsAndXYPairsVectors) {
    Value t = wave({1e-3, 3e-3, 4e-3}, {0, 1, 2});
    t.setUnits("Secs");
    in.setGlobal("t", t);
    // t[1] - t[0] keeps the unit Secs.
    EXPECT_EQ(text("Units(t[1] - t[0])"), "Secs") << "an element keeps its vector's units";
    EXPECT_EQ(text("Units(t[[0, 2]])"), "Secs");
    EXPECT_EQ(text("RefName(t[1])"), "") << "but not its x vector";
    // XY: the values against another vector as x.
    in.setGlobal("f", Value::numbers({500, 1000}));
    // Range(t, 0, 1) is [1e-3, 3e-3], with units Secs. XY makes those the x of f's 2 values.
    Value r = eval("XY(f, Range(t, 0, 1))");
    ASSERT_TRUE(r.x());
    EXPECT_EQ(r.x()->reals(), (std::vector<double>{1e-3, 3e-3}));
    EXPECT_EQ(r.x()->units(), "Secs");
    // find is used because only the start of the message is pinned.
    EXPECT_NE(errorOf("XY(f, t)").find("XY: 2 values for 3 x values"), std::string::npos);
}

TEST_F(Waveforms, RefNameNamesTheXVector) {
    transientGroup();
    vh::DataGroup other;
    other.name = "ac1";
    Value freq = Value::numbers({1, 10});
    freq.setUnits("Hertz");
    other.set("frequency", freq);
    // gnd's x vector is linked by name only: it holds elements of its own.
    Value gnd = Value::numbers({0, 0});
    Value gndX = Value::numbers({1, 10});
    gndX.setUnits("Hertz");
    gnd.setX(std::make_shared<const Value>(gndX));
    other.set("gnd", gnd);
    other.xNames.emplace_back("gnd", "frequency");
    groups.add(std::move(other));
    // Makes tran1 current, so bare names such as 'out' resolve in that group.
    groups.setCurrent("tran1");

    const struct {
        const char* expr;
        const char* name;
    } cases[] = {
        {"RefName(:out)", "time"},              // a group vector: the name the group links
        {"RefName('out')", "time"},             // the same, by name
        {"RefName(':out')", "time"},
        {"RefName(:out * 2 + 1)", "time"},      // arithmetic keeps the x vector
        {"RefName(Range(:out, 1, 3))", "Time"}, // a computed x: its physical type
        {"RefName(:time)", ""},                 // the x vector itself has none
        {"RefName([1, 2, 3])", ""},
        {"RefName('nosuch')", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.expr), c.name) << c.expr;

    // A vector of another group is named from that group.
    groups.setCurrent("ac1");
    EXPECT_EQ(text("RefName('gnd')"), "frequency");
    // A copy of tran1's out, stored as a global while ac1 is current.
    in.setGlobal("fromTran", *groups.find("tran1")->vector("out"));
    EXPECT_EQ(text("RefName(fromTran)"), "time");
    // An x vector made from a group's vector without a link: that vector's name.
    Value linked = Value::numbers({1, 2, 3, 4, 5, 6});
    linked.setX(std::make_shared<const Value>(*groups.find("tran1")->vector("time")));
    in.setGlobal("linked", linked);
    EXPECT_EQ(text("RefName(linked)"), "time");
    // An x vector that no group holds and whose units tell nothing.
    in.setGlobal("w", wave({1, 2}, {0, 1}));
    // The x vector belongs to no group and has no units, so the name falls back to 'x'.
    EXPECT_EQ(text("RefName(w)"), "x");
}

// ---------------------------------------------------------------- Mean1

TEST_F(Waveforms, Mean1IsTheAreaOverTheXSpan) {
    // The trapezoid area is divided by the x span. For the ramp: (0+1)/2*1 + (1+4)/2*3 = 8, over a
    // span of 4, gives 2. For the pulse: the area is 1 over 4. When x runs down, the area -4 over
    // a span of -2 gives 2. With no x: (1.5 + 2.5 + 6.5) / 3 = 3.5.
    const struct {
        Value v;
        double mean;
        const char* what;
    } cases[] = {
        {wave({0, 1, 4}, {0, 1, 4}), 2, "ramp on uneven x (Mean would give 5/3)"},
        {wave({1, 1, 0, 0}, {0, 1, 1, 4}), 0.25, "a pulse with a vertical edge"},
        {wave({3, 1}, {2, 0}), 2, "x running down"},
        {Value::numbers({1, 2, 3, 10}), 3.5, "no x vector: the index is the x"},
        {Value::number(7), 7, "one point"},
    };
    for (const auto& c : cases) {
        in.setGlobal("v", c.v);
        EXPECT_DOUBLE_EQ(number("Mean1(v)"), c.mean) << c.what;
    }

    // One period of a sine sampled evenly: the trapezoids sum to 0.
    Numbers x, y;
    for (int k = 0; k <= 16; ++k) {
        x.push_back(k / 16.0);
        y.push_back(2 + std::sin(2 * M_PI * k / 16.0));
    }
    Value s = wave(y, x, "Secs");
    s.setUnits("V");
    in.setGlobal("s", s);
    // The result keeps the units V but carries no x vector.
    Value m = eval("Mean1(s)");
    EXPECT_NEAR(m.real(0), 2, 1e-12);
    EXPECT_EQ(m.units(), "V");
    EXPECT_FALSE(m.x());

    setComplex("c", {1, 3}, {1, 3});
    // With no x the indexes 0 and 1 are used. The area ((1+1i) + (3+3i)) / 2 over a span of 1
    // gives 2+2i.
    Value mc = eval("Mean1(c)");
    ASSERT_TRUE(mc.isComplex());
    EXPECT_DOUBLE_EQ(mc.real(0), 2);
    EXPECT_DOUBLE_EQ(mc.imag(0), 2);
}

TEST_F(Waveforms, Mean1GivesOneValuePerDivision) {
    Value v = wave({0, 1, 3, 2, 0, 4, 1}, {0, 1, 2, 3, 4, 5, 6});
    v.setDivisions({0, 3});
    in.setGlobal("v", v);
    // Run 0 is y 0, 1, 3 on x 0..2: (0.5 + 2) / 2 = 1.25. Run 1 is y 2, 0, 4, 1 on x 3..6: (1 + 2
    // + 2.5) / 3 = 5.5/3. There is one result per run, so the run starts become {0, 1}.
    Value m = eval("Mean1(v)");
    expectSame(m.reals(), {1.25, 5.5 / 3}, "per division");
    EXPECT_EQ(m.divisions(), (Starts{0, 1}));
}

TEST_F(Waveforms, Mean1Refuses) {
    in.setGlobal("flat", wave({1, 2, 3}, {5, 5, 5}));
    Value gap = Value::numbers({1, 2, 3});
    // Run 1 starts and ends at index 2, so it holds nothing.
    gap.setDivisions({0, 2, 2});
    in.setGlobal("gap", gap);
    const struct {
        const char* expr;
        const char* message;
    } cases[] = {
        {"Mean1(MakeString(0))", "Mean1: the vector holds text, not numbers"},
        {"Mean1(UnitVec(0))", "Mean1: the vector is empty"},
        {"Mean1(['1', '2'])", "Mean1: the vector holds text, not numbers"},
        {"Mean1(flat)", "Mean1: the x values span nothing (all 5)"},
        {"Mean1(gap)", "Mean1: division 1 is empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.expr), c.message) << c.expr;
}

// ---------------------------------------------------------------- Maxima and Minima

class Extremes : public Waveforms {
protected:
    // Shared waveform for the extreme-value tests, with volts on y and seconds on x.
    Extremes() {
        // Peaks 2 (x 1), 5 (x 3), 1 (x 5); troughs -1 (x 2), -3 (x 4).
        Value y = wave({0, 2, -1, 5, -3, 1, 0}, {0, 1, 2, 3, 4, 5, 6}, "Secs");
        y.setUnits("V");
        in.setGlobal("y", y);
    }
};

TEST_F(Extremes, ListTheLocalExtremesWithTheirX) {
    const struct {
        const char* expr;
        Numbers values, xs;
    } cases[] = {
        // Largest (deepest) first, as the measurements read them.
        {"Maxima(y, -1e30, 'nointerp')", {5, 2, 1}, {3, 1, 5}},
        {"Minima(y, 1e30, 'nointerp')", {-3, -1, 0, 0}, {4, 2, 0, 6}},  // both ends lie below their neighbour
        // Beyond a threshold, strictly.
        {"Maxima(y, 2, 'nointerp')", {5}, {3}},
        {"Minima(y, -1, 'nointerp')", {-3}, {4}},
        // The cursors' form: a y window, in x order; the troughs' window is written high to low.
        {"Maxima(y, [0, 4], ['xsort', 'noInterp'])", {2, 1}, {1, 5}},
        {"Minima(y, [4, -2], ['xsort', 'noInterp'])", {0, -1, 0}, {0, 2, 6}},
        {"Maxima(y, [-10, 10], 'xsort', 'NOINTERP')", {2, 5, 1}, {1, 3, 5}},
        {"Maxima(y, [2, 5], 'xsort', 'nointerp')", {2, 5}, {1, 3}},  // both limits count
        {"Maxima(y, 6, 'nointerp')", {}, {}},
    };
    for (const auto& c : cases) {
        Value r = eval(c.expr);
        // Empty results are compared as empty lists. Units are checked only when something was
        // found.
        expectSame(r.size() ? r.reals() : Numbers{}, c.values, c.expr);
        ASSERT_TRUE(r.x()) << c.expr;
        expectSame(r.x()->size() ? r.x()->reals() : Numbers{}, c.xs, c.expr);
        if (r.size()) {
            EXPECT_EQ(r.units(), "V") << c.expr;
            EXPECT_EQ(r.x()->units(), "Secs") << c.expr;
        }
    }
    // Range keeps the x of the first: the highest peak and where it lies.
    Value top = eval("Range(Maxima(y, -1e30, 'nointerp'), 0, 0)");
    EXPECT_EQ(top.real(0), 5);
    EXPECT_EQ(top.x()->real(0), 3);
}

TEST_F(Extremes, ASampledSineHasItsPeaksAndTroughsWhereTheSineDoes) {
    // Two periods of a growing sine, 8 samples a period: peaks at x = 0.25
    // and 1.25, troughs at 0.75 and 1.75, each on a sample.
    Numbers x, y;
    for (int k = 0; k <= 16; ++k) {
        x.push_back(k / 8.0);
        // k = 2 gives 1.2 at x 0.25 and k = 10 gives 2.0 at x 1.25. k = 6 gives -1.6 at x 0.75 and
        // k = 14 gives -2.4 at x 1.75.
        y.push_back((1 + 0.1 * k) * std::sin(2 * M_PI * k / 8.0));
    }
    in.setGlobal("s", wave(y, x));
    Value peaks = eval("Maxima(s, 0, 'nointerp')");
    expectSame(peaks.reals(), {2.0, 1.2}, "peaks, largest first");
    expectSame(peaks.x()->reals(), {1.25, 0.25}, "peak x");
    Value byX = eval("Maxima(s, 0, ['xsort', 'nointerp'])");
    expectSame(byX.x()->reals(), {0.25, 1.25}, "peak x in order");
    Value troughs = eval("Minima(s, 0, 'nointerp')");
    // For Minima the threshold 0 keeps troughs below 0, listed deepest first.
    expectSame(troughs.reals(), {-2.4, -1.6}, "troughs, deepest first");
    expectSame(troughs.x()->reals(), {1.75, 0.75}, "trough x");
}

TEST_F(Extremes, InterpolationFindsTheVertexOfAParabola) {
    // y = 4 - (x - 1.3)^2 and y = (x - 0.7)^2 - 2 on uneven x: the parabola
    // through the extreme sample and its neighbours is the curve itself.
    Numbers xs = {0, 1, 2.5, 3};
    Numbers up, down;
    // At x 0, 1, 2.5, 3 the values are 2.31, 3.91, 2.56, 1.11. The top sample is at x 1, and its
    // parabola peaks at (1.3, 4).
    for (double x : xs) up.push_back(4 - (x - 1.3) * (x - 1.3));
    Numbers xt = {0, 0.5, 1.5, 2};
    // At x 0, 0.5, 1.5, 2 the values are -1.51, -1.96, -1.36, -0.31. The bottom is at x 0.5, and
    // the vertex is at (0.7, -2).
    for (double x : xt) down.push_back((x - 0.7) * (x - 0.7) - 2);
    in.setGlobal("up", wave(up, xs));
    in.setGlobal("down", wave(down, xt));
    Value p = eval("Maxima(up, 0)");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p.real(0), 4, 1e-12);
    EXPECT_NEAR(p.x()->real(0), 1.3, 1e-12);
    EXPECT_NEAR(number("Maxima(up, 0, 'nointerp')"), up[1], 1e-12);
    Value t = eval("Minima(down, 0)");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t.real(0), -2, 1e-12);
    EXPECT_NEAR(t.x()->real(0), 0.7, 1e-12);
    // The window tests the interpolated value: 4 is beyond 3.95, the sample 3.91 is not.
    EXPECT_EQ(eval("Maxima(up, 3.95)").size(), 1u);
    EXPECT_EQ(eval("Maxima(up, 3.95, 'nointerp')").size(), 0u);
    // Where x turns back at the peak (an x-y curve) no parabola fits: the sample itself.
    in.setGlobal("turn", wave({0, 5, 0}, {0, 2, 1}));
    Value s = eval("Maxima(turn, 0)");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s.real(0), 5);
    EXPECT_EQ(s.x()->real(0), 2);
}

TEST_F(Extremes, FlatTopsEndsAndGaps) {
    const struct {
        Numbers y;
        const char* options;
        Numbers values, xs;
        const char* what;
    } cases[] = {
        {{0, 2, 2, 2, 1, 3, 3, 0}, "'xsort', 'nointerp'", {2, 3}, {10, 50}, "a flat top counts once, at its first point"},
        {{0, 2, 2, 2, 1, 3, 3, 0}, "'xsort'", {2, 3}, {20, 55}, "interpolated: the middle of a flat top"},
        {{0, 1, 1, 2, 0}, "'nointerp'", {2}, {30}, "a step on the way up is no peak"},
        {{3, 1, 2}, "'nointerp'", {3, 2}, {0, 20}, "an end point beyond its neighbour is an extreme"},
        {{0, 1, 2, 2}, "'nointerp'", {2}, {20}, "a flat end once, at its first point"},
        {{0, 1, 2, 2}, "'xsort'", {2}, {25}, "interpolated: the middle of a flat end"},
        {{2, 2, 2}, "'nointerp'", {}, {}, "a constant has no extreme"},
        {{0, 5, kNaN, 5, 0}, "'nointerp'", {}, {}, "no peak reaches across NaN"},
        {{0, 5, 0, kNaN, 0, 7, 0}, "'xsort', 'nointerp'", {5, 7}, {10, 50}, "peaks apart from NaN count"},
        {{1, 2}, "'nointerp'", {2}, {10}, "two points"},
        {{1}, "'nointerp'", {}, {}, "one point"},
    };
    for (const auto& c : cases) {
        Numbers x;
        // x = 10 * i. For the first case, the flat top 2 at indexes 1 to 3 gives x 10 without
        // interpolation, or the middle x 20 with it. The flat top 3 at indexes 5 to 6 gives 50 or
        // 55.
        for (std::size_t i = 0; i < c.y.size(); ++i) x.push_back(10.0 * static_cast<double>(i));
        in.setGlobal("v", wave(c.y, x));
        // A threshold of -1e30 passes every peak.
        Value r = eval(std::string("Maxima(v, -1e30, ") + c.options + ")");
        expectSame(r.size() ? r.reals() : Numbers{}, c.values, c.what);
        expectSame(r.x()->size() ? r.x()->reals() : Numbers{}, c.xs, c.what);
    }
    // Without an x vector the index is the x.
    Value r = eval("Minima([3, 1, 2, 0, 4], 10, 'xsort', 'nointerp')");
    expectSame(r.reals(), {1, 0}, "troughs of a plain vector");
    expectSame(r.x()->reals(), {1, 3}, "their indexes");
}

TEST_F(Extremes, EachDivisionIsSearchedOnItsOwn) {
    // Joined, the first point of run 1 (2 after 3) would be no peak.
    Value v = wave({0, 1, 3, 2, 0, 4, 1, 0, 6, 0}, {0, 1, 2, 0, 1, 2, 3, 4, 5, 6});
    // Run 0 is y 0, 1, 3 on x 0..2. Run 1 is y 2, 0, 4, 1, 0, 6, 0 on x 0..6, where the opening 2
    // lies above its neighbour 0.
    v.setDivisions({0, 3});
    in.setGlobal("v", v);
    Value r = eval("Maxima(v, -1e30, 'nointerp')");
    expectSame(r.reals(), {3, 6, 4, 2}, "run 0 ends on its peak; run 1 largest first");
    expectSame(r.x()->reals(), {2, 5, 2, 0}, "x");
    // Run 0 gives one result, so run 1 starts at result 1. The x vector carries the same run
    // starts.
    EXPECT_EQ(r.divisions(), (Starts{0, 1}));
    EXPECT_EQ(r.x()->divisions(), (Starts{0, 1}));
    Value byX = eval("Maxima(v, -1e30, 'xsort', 'nointerp')");
    expectSame(byX.x()->reals(), {2, 0, 2, 5}, "in x order within each run");
}

TEST_F(Extremes, OrderIsByXValueNotByIndex) {
    // x runs down from 60 to 0. The peaks are 4 at x 50, 9 at x 30 and 2 at x 10. The end zeros
    // lie below their neighbours.
    in.setGlobal("v", wave({0, 4, 0, 9, 0, 2, 0}, {60, 50, 40, 30, 20, 10, 0}));
    Value r = eval("Maxima(v, 0, 'xsort', 'nointerp')");
    expectSame(r.x()->reals(), {10, 30, 50}, "x ascending");
    expectSame(r.reals(), {2, 9, 4}, "values follow their x");
    // Equal values: the one at the lower x first.
    in.setGlobal("twins", wave({0, 1, 0, 1, 0, 0.5, 0}, {60, 50, 40, 30, 20, 10, 0}));
    Value t = eval("Maxima(twins, 0, 'nointerp')");
    // The 1s at x 50 and x 30 tie, and the lower x 30 comes first. The 0.5 at x 10 follows.
    expectSame(t.x()->reals(), {30, 50, 10}, "ties by x");
}

TEST_F(Extremes, Refuse) {
    // The complex values have magnitudes 0, 5, 0.
    setComplex("c", {0, 3, 0}, {0, 4, 0});
    Value skew = Value::numbers({1, 2, 1});
    skew.setX(std::make_shared<const Value>(Value::numbers({0, 1})));
    in.setGlobal("skew", skew);
    Value textX = Value::numbers({1, 2, 1});
    textX.setX(std::make_shared<const Value>(Value::texts({"a", "b", "c"})));
    in.setGlobal("textX", textX);
    in.setGlobal("nan", Value::number(kNaN));
    const struct {
        const char* expr;
        const char* message;
    } cases[] = {
        {"Maxima(c, 0)", "Maxima: complex values have no order (take mag() first)"},
        {"Minima(['a', 'b'], 0)", "Minima: the vector holds text, not numbers"},
        {"Maxima(y, 0, 'sorted')", "Maxima: unknown option 'sorted'"},
        {"Maxima(y, 0, 1)", "Maxima: options are texts ('xsort', 'noInterp')"},
        {"Maxima(y, [1, 2, 3])", "Maxima: the window is one threshold or two limits, not 3 values"},
        {"Maxima(y, UnitVec(0))", "Maxima: argument 2 is empty"},
        {"Maxima(y, 'high')", "Maxima: the window must be numbers"},
        {"Minima(y, [0, nan])", "Minima: the window is not a number"},
        {"Maxima(skew, 0)", "Maxima: the x vector has 2 points for 3 values"},
        {"Maxima(textX, 0)", "Maxima: the x vector does not hold real numbers"},
    };
    // The checks cover the value type, the option names and kinds, the shape of the window, the x
    // length and the x type.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.expr), c.message) << c.expr;
    // mag() first, as the callers do.
    EXPECT_EQ(number("Maxima(mag(c), 0, 'nointerp')"), 5);
}

// ---------------------------------------------------------------- ComposeDigital

TEST_F(Waveforms, ComposeDigitalMakesTheBusValueFromItsBits) {
    // The first bit asked for is bit 0. For bits [0, 2] at time 0, bus#0 = 0, bus#1 = 0 and bus#2
    // = 1, so the value is 4. At time 5 the bits are 1, 1, 0, giving 3.
    transientGroup();
    // bus#0 = 0 1 0 1 X 1, bus#1 = 0 0 1 1 1 1, bus#2 = 1 1 1 1 1 0 (X is 0.5).
    const struct {
        const char* expr;
        Numbers values;
    } cases[] = {
        {"ComposeDigital('bus', [0, 2])", {4, 5, 6, 7, kNaN, 3}},
        {"ComposeDigital('bus', [0, 2], 'holdInvalid')", {4, 5, 6, 7, 7, 3}},
        {"ComposeDigital('bus', [1, 2])", {2, 2, 3, 3, 3, 1}},  // the first bit asked for is bit 0 of the number
        {"ComposeDigital(':bus', [2, 2])", {1, 1, 1, 1, 1, 0}},
        {"ComposeDigital('BUS', [0, 0], 'HOLDINVALID')", {0, 1, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) expectSame(numbers(c.expr), c.values, c.expr);
    Value r = eval("ComposeDigital('bus', [0, 2])");
    // Comparing shared_ptrs checks that the result reuses the bits' own x object.
    EXPECT_EQ(r.x(), groups.vector("bus#0")->x());  // on the bits' own x vector
    EXPECT_EQ(text("RefName(ComposeDigital('bus', [0, 1]))"), "time");
    // The analogue display: 3 bits over a range of 1 centred on 0.
    expectSame(numbers("ComposeDigital('bus', [0, 2], 'holdInvalid') * (1 / 2^3) - 0.5"),
               {0, 0.125, 0.25, 0.375, 0.375, -0.125}, "analogue");
}

TEST_F(Waveforms, ComposeDigitalHoldsWithinARunOnly) {
    vh::DataGroup g;
    g.name = "steps";
    // There is no x vector. Runs [0.5, 1, 0.5] and [0.5, 0, 0.5] are split by the run starts {0,
    // 3}.
    Value b = Value::numbers({0.5, 1, 0.5, 0.5, 0, 0.5});
    b.setDivisions({0, 3});
    g.set("d#0", b);
    groups.add(std::move(g));
    // Run 1 opens with X, which gives 0 rather than carrying over run 0's last state 1.
    Value r = eval("ComposeDigital('d', [0, 0], 'holdInvalid')");
    expectSame(r.reals(), {0, 1, 1, 0, 0, 0}, "0 until a run's first valid state");
    EXPECT_EQ(r.divisions(), (Starts{0, 3}));
}

TEST_F(Waveforms, ComposeDigitalRefuses) {
    vh::DataGroup& g = transientGroup();
    // These vectors are added straight to the stored group through the returned reference.
    g.set("short#0", Value::numbers({0, 1}));
    g.set("short#1", Value::numbers({0, 1, 1}));
    g.set("skew#0", Value::numbers({0, 1}));
    // skew#0 has no x vector while skew#1 is sampled at x 5 and 6, so their x values differ.
    Value shifted = Value::numbers({0, 1});
    shifted.setX(std::make_shared<const Value>(Value::numbers({5, 6})));
    g.set("skew#1", shifted);
    g.set("word#0", Value::texts({"0", "1"}));
    const struct {
        const char* expr;
        const char* message;
    } cases[] = {
        {"ComposeDigital('bus', [0, 3])", "ComposeDigital: no vector 'bus#3'"},
        {"ComposeDigital('bus', [2, 1])", "ComposeDigital: the last bit (1) is below the first (2)"},
        {"ComposeDigital('bus', [0, 32])", "ComposeDigital: the bits must be whole numbers from 0 to 31, not '32'"},
        {"ComposeDigital('bus', [0.5, 1])", "ComposeDigital: the bits must be whole numbers from 0 to 31, not '0.5'"},
        {"ComposeDigital('bus', 2)", "ComposeDigital: the bits are given as [first, last]"},
        {"ComposeDigital('bus', [0, 1], 'hold')", "ComposeDigital: unknown option 'hold'"},
        {"ComposeDigital(5, [0, 1])", "ComposeDigital: the bus name must be a text"},
        {"ComposeDigital('short', [0, 1])", "ComposeDigital: 'short#1' has 3 points and 'short#0' 2"},
        {"ComposeDigital('skew', [0, 1])", "ComposeDigital: 'skew#1' and 'skew#0' are not sampled at the same x values"},
        {"ComposeDigital('word', [0, 0])", "ComposeDigital: 'word#0' does not hold logic states"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.expr), c.message) << c.expr;
}

TEST_F(Waveforms, SurviveOddArguments) {
    transientGroup();
    // The group is added first, so names such as 'bus' can resolve during the odd-argument check.
    survivesOddArguments({"Ref", "RefName", "Units", "SetUnits", "PhysType", "Mean1", "Maxima", "Minima", "ComposeDigital"});
}

}  // namespace
}  // namespace vhtest
