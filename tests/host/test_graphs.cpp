// Graph sheets as SVG pictures: one path per curve, one plot area per y axis,
// the axes' units and engineering tick labels, cursors with their labels.
#include <gtest/gtest.h>

#include <cmath>

#include "services/graphs/svg.h"

using namespace vh;

namespace {

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

Graph sineAndCurrent(std::size_t points) {
    Graph g;
    g.untitled = "Graph1";
    g.axes = {Axis{"1001", true, "Secs", "", false, false}, Axis{"1002", false, "V", "", false, false},
              Axis{"1003", false, "A", "", false, false}};
    std::vector<double> t(points), v(points), i(points);
    for (std::size_t k = 0; k < points; ++k) {
        t[k] = 1e-6 * static_cast<double>(k) / static_cast<double>(points - 1);
        v[k] = std::sin(2 * M_PI * 1e6 * t[k]);
        i[k] = 1e-3 * t[k] / 1e-6;
    }
    auto x = std::make_shared<const Value>([&] {
        Value tv = Value::numbers(t);
        tv.setUnits("Secs");
        return tv;
    }());
    Curve a, b;
    a.id = "1004", a.name = "v(out) <1>", a.axis = "1002", a.data = Value::numbers(v);
    a.data.setUnits("V");
    a.data.setX(x);
    b.id = "1005", b.name = "I(R1)", b.axis = "1003", b.data = Value::numbers(i);
    b.data.setX(x);
    g.curves = {a, b};
    GraphObject cursor{"1006", "Crosshair", {}};
    cursor.props.set("Label", "A");
    cursor.props.set("X", "2.5e-7");
    g.objects = {cursor};
    return g;
}

}  // namespace

TEST(GraphPicture, ShowsCurvesAxesAndCursors) {
    std::string svg = graphSvg(sineAndCurrent(101));
    EXPECT_EQ(count(svg, "<path class=\"curve\""), 2u);
    EXPECT_EQ(count(svg, "<g class=\"plot\""), 2u);  // one plot area per y axis
    EXPECT_NE(svg.find(">Secs</text>"), std::string::npos);
    EXPECT_NE(svg.find(">V</text>"), std::string::npos);
    EXPECT_NE(svg.find(">A</text>"), std::string::npos);
    EXPECT_NE(svg.find(">200n</text>"), std::string::npos);         // an x tick in engineering notation
    EXPECT_NE(svg.find("v(out) &lt;1&gt;"), std::string::npos);    // names are escaped
    EXPECT_NE(svg.find("<g class=\"cursor\">"), std::string::npos);
    EXPECT_NE(svg.find(">A 250n</text>"), std::string::npos);
}

TEST(GraphPicture, ThinsLongCurvesToTheColumnsOfThePicture) {
    std::string svg = graphSvg(sineAndCurrent(1000000));
    // A million points draw as a few points per pixel column, not a million.
    EXPECT_LT(svg.size(), 200000u);
    EXPECT_EQ(count(svg, "<path class=\"curve\""), 2u);
}

TEST(GraphPicture, AnEmptySheetStillDraws) {
    Graph g;
    g.untitled = "Graph2";
    std::string svg = graphSvg(g);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find(">Graph2</text>"), std::string::npos);
    EXPECT_EQ(count(svg, "<path class=\"curve\""), 0u);
}
