// Cursors on a graph: the runs of curve data they ride on, interpolation,
// level crossings (XFromY), automatic axis limits, switching cursors on and
// off, and the rules for writing their properties.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lang/errors.h"
#include "services/graphs/cursors.h"
#include "services/graphs/graphs_family.h"
#include "services/graphs/svg.h"

using namespace vh;

namespace {

// The x vector is attached as a shared const Value, and the changed copy is returned.
Value withX(Value v, std::vector<double> x) {
    v.setX(std::make_shared<const Value>(Value::numbers(std::move(x))));
    return v;
}

// Two runs over x = 0, 2, 4, 6, 8: [0, 3, 0, 0, 3] and the same + 10.
Value twoRuns() {
    // Divisions {0, 5} split the ten points into two runs of five, starting at indexes 0 and 5.
    // The x values restart in each run.
    Value v = withX(Value::numbers({0, 3, 0, 0, 3, 10, 13, 10, 10, 13}), {0, 2, 4, 6, 8, 0, 2, 4, 6, 8});
    v.setUnits("V");
    v.setDivisions({0, 5});
    return v;
}

// Successive newId calls give the x axis the id 1001, the y axis 1002 and the curve 1003. The
// tests below address these objects by those ids.
Graph sineGraph() {
    Graph g;
    g.id = 1;
    Axis x, y;
    x.id = g.newId(), x.x = true;
    y.id = g.newId();
    g.axes = {x, y};
    Curve c;
    c.id = g.newId(), c.name = "v(out)", c.group = "tran1", c.axis = y.id;
    std::vector<double> xs, ys;
    // There are 21 points at a 1 ms step, so x runs from 0 to 0.02. The y value is sin(pi k/4),
    // which repeats every 8 points and peaks at 1 at k = 2, 10 and 18.
    for (int k = 0; k <= 20; ++k) xs.push_back(k * 1e-3), ys.push_back(std::sin(M_PI * k / 4));
    c.data = withX(Value::numbers(ys), xs);
    g.curves.push_back(c);
    return g;
}

TEST(Cursors, RunsOfCurveData) {
    Value v = twoRuns();
    // A value with no divisions counts as a single run.
    EXPECT_EQ(cursors::runCount(v), 2u);
    EXPECT_EQ(cursors::runCount(Value::numbers({1, 2})), 1u);
    // Run 1 is the second division, with its slice of x. The units are kept and the divisions are
    // dropped.
    Value r1 = cursors::run(v, 1);
    EXPECT_EQ(r1.reals(), (std::vector<double>{10, 13, 10, 10, 13}));
    EXPECT_EQ(r1.x()->reals(), (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_EQ(r1.units(), "V");
    EXPECT_TRUE(r1.divisions().empty());
    // Without an x vector the index is the x.
    EXPECT_EQ(cursors::run(Value::numbers({5, 6, 7}), 0).x()->reals(), (std::vector<double>{0, 1, 2}));
}

TEST(Cursors, ValueAtInterpolatesAndTakesMagnitude) {
    Value r = cursors::run(twoRuns(), 0);
    // The interpolation is linear. At x=1, halfway from 0 to 3, it gives 1.5. At x=7, between 0 at
    // x=6 and 3 at x=8, it also gives 1.5. An x before the first point takes the first value.
    EXPECT_DOUBLE_EQ(cursors::valueAt(r, 1), 1.5);
    EXPECT_DOUBLE_EQ(cursors::valueAt(r, 2), 3);
    EXPECT_DOUBLE_EQ(cursors::valueAt(r, 7), 1.5);
    EXPECT_DOUBLE_EQ(cursors::valueAt(r, -1), 0);  // before the first: the first
    // For complex data the magnitude is used: |0.6+0.8j| = 1, and halfway from 0 the result is
    // 0.5.
    Value c = withX(Value::complexes({0, 0.6}, {0, 0.8}), {0, 1});
    EXPECT_DOUBLE_EQ(cursors::valueAt(c, 1), 1);
    EXPECT_DOUBLE_EQ(cursors::valueAt(c, 0.5), 0.5);
}

TEST(Cursors, AxisLimits) {
    Graph g = sineGraph();
    // The result holds the limits in elements 0 and 1, and element 3 is 1 when the axis limits are
    // automatic. For the y axis, the automatic limits follow the sine's range of -1 to 1.
    auto y = cursors::axisLimits(g, "1002", "T");
    EXPECT_DOUBLE_EQ(y[0], -1);
    EXPECT_DOUBLE_EQ(y[1], 1);
    EXPECT_EQ(y[3], 1);  // automatic
    auto x = cursors::axisLimits(g, "1001", "T");
    EXPECT_DOUBLE_EQ(x[0], 0);
    EXPECT_DOUBLE_EQ(x[1], 0.02);
    // With fixed limits, the axis's own min and max are returned, and element 3 is 0.
    g.axis("1002")->autoLimits = false;
    g.axis("1002")->min = -2, g.axis("1002")->max = 5;
    y = cursors::axisLimits(g, "1002", "T");
    EXPECT_EQ((std::array<double, 4>{-2, 5, 0, 0}), y);
    EXPECT_THROW(cursors::axisLimits(g, "1003", "T"), ScriptError);  // the curve, no axis
}

TEST(Cursors, SwitchingOnAndOff) {
    Graph g = sineGraph();
    // The graph starts with no cursors, so this toggle switches them on. It creates main cursor
    // 1004, reference cursor 1005 and dimensions 1006 and 1007. The main cursor is placed at the
    // middle point, index (21-1)/2 = 10, where x = 0.01 and y = sin(10 pi/4) = 1.
    cursors::toggle(g, false);
    GraphObject* a = cursors::mainCursor(g);
    GraphObject* b = cursors::refCursor(g);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->props.value("X"), "0.01");  // point (21 - 1) / 2 = 10
    EXPECT_EQ(a->props.value("Y"), "1");
    EXPECT_EQ(b->props.value("X"), "0");
    EXPECT_EQ(a->props.value("Dimensions"), "1006,1007");
    EXPECT_EQ(g.object("1007")->props.value("Vertical"), "1");
    // The returned ids are the new cursor followed by its two dimensions. In this call both
    // dimensions are also added to the reference cursor's Dimensions list.
    auto ids = cursors::addCursor(g, "1003", true);
    EXPECT_EQ(ids, (std::vector<std::string>{"1008", "1009", "1010"}));
    EXPECT_EQ(g.object("1008")->props.value("Style"), "Cursor");
    EXPECT_EQ(cursors::refCursor(g)->props.value("Dimensions"), "1006,1007,1009,1010");
    // Three cursors already exist, so a limit of 3 refuses a fourth and returns no ids. With the
    // limit at 0, the refusal comes from the target 1002 being an axis.
    g.maxCursors = 3;
    EXPECT_TRUE(cursors::addCursor(g, "1003", false).empty());
    g.maxCursors = 0;
    EXPECT_TRUE(cursors::addCursor(g, "1002", false).empty());  // an axis, no curve
    // The main cursor cannot be removed. Removing cursor 1008 also deletes its two dimensions,
    // which leaves 4 objects, and the reference cursor's list shrinks back.
    EXPECT_THROW(cursors::remove(g, "1004", "T"), ScriptError);  // the main cursor
    cursors::remove(g, "1008", "T");                              // takes its dimensions
    EXPECT_EQ(g.objects.size(), 4u);
    EXPECT_EQ(cursors::refCursor(g)->props.value("Dimensions"), "1006,1007");
    // Toggling again switches cursors off. This deletes every object and clears MainCursor, and
    // adding a cursor is then refused.
    cursors::toggle(g, false);
    EXPECT_TRUE(g.objects.empty());
    EXPECT_EQ(g.props.value("MainCursor"), "");
    EXPECT_TRUE(cursors::addCursor(g, "1003", false).empty());  // cursors off
    // Ids are never reused.
    cursors::toggle(g, false);
    EXPECT_EQ(g.props.value("MainCursor"), "1011");
}

TEST(Cursors, WritingProperties) {
    Graph g = sineGraph();
    // In each case, a null stored value means setProperty must throw ScriptError. Otherwise, the
    // value read back under storedName must equal stored. Names match without regard to case and
    // are stored in their canonical form, and enumerated values such as On, true and Cursor are
    // normalised. X accepts suffixes, so 5m is stored as 0.005. An X of 21m lies past the last
    // point at 0.02 and is refused. Id 1 addresses the graph itself, and an unknown id or a curve
    // id is refused.
    cursors::toggle(g, false);  // 1004 A, 1005 B, 1006 horizontal, 1007 vertical
    struct Case {
        const char *id, *name, *value, *stored;  // stored null: refused
        const char* storedName;
    } cases[] = {
        {"1004", "frozen", "on", "On", "Frozen"},      {"1004", "Frozen", "Maybe", nullptr, ""},
        {"1004", "Hidden", "TRUE", "true", "Hidden"},  {"1004", "Hidden", "1", nullptr, ""},
        {"1004", "Style", "cursor", "Cursor", "Style"}, {"1004", "Style", "Small", nullptr, ""},
        {"1004", "Label", "", "", "Label"},            {"1004", "LineStyle", "3,1,1,1", "3,1,1,1", "LineStyle"},
        {"1004", "Dimensions", "", nullptr, ""},       {"1004", "*Type", "x", nullptr, ""},
        {"1004", "Curve", "1002", nullptr, ""},        {"1004", "Colour", "red", nullptr, ""},
        {"1004", "X", "5m", "0.005", "X"},             {"1004", "X", "21m", nullptr, ""},
        {"1004", "Y", "0", nullptr, ""},               {"1004", "Run", "1", nullptr, ""},
        {"1006", "Crosshair1", "1004", nullptr, ""},   {"1006", "Crosshair1", "1007", nullptr, ""},
        {"1006", "Style", "p2p1auto", "P2P1Auto", "Style"}, {"1006", "Style", "Diagonal", nullptr, ""},
        {"1006", "Vertical", "2", nullptr, ""},        {"1006", "Label1", "%x1% s", "%x1% s", "Label1"},
        {"1", "CursorStatusDisplay", "both", "Both", "CursorStatusDisplay"},
        {"1", "CursorStatusDisplay", "Window", nullptr, ""}, {"1", "MainCursor", "1005", nullptr, ""},
        {"99", "Label", "x", nullptr, ""},             {"1003", "Label", "x", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.name + "=" + c.value);
        if (!c.stored) {
            EXPECT_THROW(cursors::setProperty(g, c.id, c.name, c.value, "T"), ScriptError);
            continue;
        }
        cursors::setProperty(g, c.id, c.name, c.value, "T");
        // Id "1" names the graph's own properties, and any other id names an object.
        const Props& p = std::string(c.id) == "1" ? g.props : g.object(c.id)->props;
        EXPECT_EQ(p.value(c.storedName), c.stored);
    }
    // Moving the cursor re-reads y from the curve.
    EXPECT_EQ(g.object("1004")->props.value("Y"), cursors::number(std::sin(M_PI * 5 / 4)));
    // A dimension's end moved: each cursor's Dimensions follow.
    auto ids = cursors::addCursor(g, "1003", false);  // 1008 with 1009, 1010 from the reference cursor
    // Moving dimension 1006's second end to cursor 1008 removes 1006 from the main cursor's
    // Dimensions and puts it at the front of 1008's list.
    cursors::setProperty(g, "1006", "Crosshair2", "1008", "T");
    EXPECT_EQ(cursors::mainCursor(g)->props.value("Dimensions"), "1007");
    EXPECT_EQ(g.object("1008")->props.value("Dimensions"), "1006,1009,1010");
    EXPECT_THROW(cursors::setProperty(g, "1006", "Crosshair2", "1005", "T"), ScriptError);  // its other end
}

TEST(Cursors, PlacingAndPropertyLists) {
    Graph g = sineGraph();
    // place throws while cursors are off. After switching on, the false form moves the reference
    // cursor. An x of 0.021 lies past the curve's end at 0.02 and is refused.
    EXPECT_THROW(cursors::place(g, true, 0.01, 1, "T"), ScriptError);  // off
    cursors::toggle(g, false);
    cursors::place(g, false, 0.018, 1, "T");
    EXPECT_EQ(cursors::refCursor(g)->props.value("X"), "0.018");
    EXPECT_THROW(cursors::place(g, true, 0.021, 0, "T"), ScriptError);
    std::vector<std::string> names, values;
    // properties fills the two lists in a fixed order for a dimension, the graph or a curve. It
    // returns false for an id that names nothing.
    ASSERT_TRUE(cursors::properties(g, "1006", names, values));
    EXPECT_EQ(names, (std::vector<std::string>{"*Type", "Crosshair1", "Crosshair2", "Vertical", "Label1", "Label2", "Font", "Style"}));
    ASSERT_TRUE(cursors::properties(g, "1", names, values));
    EXPECT_EQ(values, (std::vector<std::string>{"Graph", "1004", "1005", "StatusBar"}));
    ASSERT_TRUE(cursors::properties(g, "1003", names, values));
    EXPECT_EQ(values[2], "1002");  // YAxis
    EXPECT_FALSE(cursors::properties(g, "5", names, values));
}

TEST(Cursors, PictureDrawsShownCursorsOnly) {
    Graph g = sineGraph();
    cursors::toggle(g, false);
    // The lambda counts the occurrences of class="cursor" in the SVG. Each search restarts one
    // character past the last match, so no match is counted twice.
    auto drawn = [&] {
        std::string svg = graphSvg(g);
        std::size_t n = 0;
        for (auto p = svg.find("class=\"cursor\""); p != std::string::npos; p = svg.find("class=\"cursor\"", p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(drawn(), 2u);
    // Hiding the main cursor leaves only the reference cursor drawn.
    cursors::setProperty(g, "1004", "Hidden", "True", "T");
    EXPECT_EQ(drawn(), 1u);
}

TEST(Cursors, NumbersReadBackExactly) {
    // Every value, from 1e-300 to 0, must parse back with strtod to exactly the same double. A
    // value that is exact in decimal, such as 0.01, still prints in its short form.
    for (double v : {0.01, 0.004, -0.7071067811865476, 1e-300, 123456789.123, 0.0})
        EXPECT_EQ(std::strtod(cursors::number(v).c_str(), nullptr), v);
    EXPECT_EQ(cursors::number(0.01), "0.01");
}

}  // namespace
