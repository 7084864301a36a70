// A graph's contents in the record: axes, curves (their length, first and
// last points, not every point) and graph objects.
#include "graph_json.h"

namespace vh {

using json = nlohmann::json;

namespace {

json curveJson(const Curve& c) {
    json out{{"id", c.id}, {"name", c.name}, {"expr", c.expr}, {"group", c.group}, {"axis", c.axis},
             {"length", c.data.size()}, {"units", c.data.units()}, {"selected", c.selected}};
    if (!c.data.empty() && c.data.isNumber()) {
        auto point = [&](std::size_t i) {
            json p = json::array();
            double xv = static_cast<double>(i);
            if (c.data.x()) c.data.x()->numberAt(i, xv);
            p.push_back(xv);
            double yv = 0;
            c.data.numberAt(i, yv);
            p.push_back(yv);
            return p;
        };
        out["first"] = point(0);
        out["last"] = point(c.data.size() - 1);
    }
    if (c.data.x()) out["xUnits"] = c.data.x()->units();
    if (!c.data.divisions().empty()) out["divisions"] = c.data.divisions().size();
    return out;
}

}  // namespace

json graphContentsJson(const Graph& g) {
    json axes = json::array(), curves = json::array(), objects = json::array();
    for (const auto& a : g.axes)
        axes.push_back(json{{"id", a.id}, {"x", a.x}, {"units", a.units}, {"log", a.log}, {"digital", a.digital}});
    for (const auto& c : g.curves) curves.push_back(curveJson(c));
    for (const auto& o : g.objects) {
        json props = json::object();
        for (const auto& p : o.props.items) props[p.name] = p.value;
        objects.push_back(json{{"id", o.id}, {"type", o.type}, {"properties", props}});
    }
    return json{{"axes", axes}, {"curves", curves}, {"objects", objects}};
}

}  // namespace vh
