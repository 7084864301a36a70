// A graph's contents in the record: axes, curves (their length, first and
// last points, not every point) and graph objects.
#include "graph_json.h"

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>

#include "../common/scenario_json.h"
#include "../schematic/schematic_json.h"
#include "cursors.h"

namespace vh {

using json = nlohmann::json;

namespace {

// Summarizes a curve for the record without its points: length and units always, first and last
// points only for non-empty numeric data, so size() - 1 never wraps on an empty curve.
json curveJson(const Curve& c) {
    json out{{"id", c.id}, {"name", c.name}, {"expr", c.expr}, {"group", c.group}, {"axis", c.axis},
             {"length", c.data.size()}, {"units", c.data.units()}, {"selected", c.selected}};
    if (!c.data.empty() && c.data.isNumber()) {
        // Each point is [x, y]; x starts as the index i and y as 0 before numberAt reads them, so
        // data without an x vector reports i as its x.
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
    // xUnits appears only when the data carries an x vector; curves that loadGraphContents reads
    // with data always carry one.
    if (c.data.x()) out["xUnits"] = c.data.x()->units();
    // The legend is written as a name-to-value object and left out when empty.
    if (!c.legend.items.empty()) {
        json legend = json::object();
        for (const auto& p : c.legend.items) legend[p.name] = p.value;
        out["legend"] = legend;
    }
    // Only the number of divisions is recorded, and only for data split into runs.
    if (!c.data.divisions().empty()) out["divisions"] = c.data.divisions().size();
    return out;
}

}  // namespace

// Lists axes, curves and objects in the graph's stored order, so the x axis, which is kept first,
// leads the axes.
json graphContentsJson(const Graph& g) {
    json axes = json::array(), curves = json::array(), objects = json::array();
    for (const auto& a : g.axes)
    {
        // Limits appear only for fixed axes and the label only when set; automatic axes record no
        // min and max.
        json aj{{"id", a.id}, {"x", a.x}, {"units", a.units}, {"log", a.log}, {"digital", a.digital}};
        if (!a.autoLimits) aj["limits"] = json::array({a.min, a.max});
        if (!a.label.empty()) aj["label"] = a.label;
        axes.push_back(aj);
    }
    for (const auto& c : g.curves) curves.push_back(curveJson(c));
    for (const auto& o : g.objects) {
        json props = json::object();
        // nlohmann::json objects keep their keys sorted, so the record shows properties by name,
        // not in the type-first order Props holds them in.
        for (const auto& p : o.props.items) props[p.name] = p.value;
        objects.push_back(json{{"id", o.id}, {"type", o.type}, {"properties", props}});
    }
    return json{{"axes", axes}, {"curves", curves}, {"objects", objects}};
}

namespace {

using namespace sj;

// An id the scenario gives (a text or a whole number), or a new one.
std::string objectId(Graph& g, const json& j, const std::string& where, std::set<std::string>& taken) {
    // Checks and reserves an id that the scenario gives; without one, the graph's shared counter
    // mints the next.
    if (!j.contains("id")) return g.newId();
    std::string id;
    if (j["id"].is_string()) id = j["id"].get<std::string>();
    else if (j["id"].is_number_integer()) id = std::to_string(j["id"].get<long long>());
    double v = 0;
    // Only plain digits with a value of at least 1 pass, so "0" and "12a" are rejected.
    if (!parseNumber(id, v) || v < 1 || v != std::floor(v) || id.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error(where + ".id: expected a positive whole number");
    // One taken set spans the whole load, so no given id may repeat across axes, curves, cursors
    // and dimensions, and none may equal the graph's tab id.
    if (id == std::to_string(g.id) || !taken.insert(id).second)
        throw std::runtime_error(where + ".id: '" + id + "' is already the graph's or another object's");
    // Moves the counter past the given id so that later minted ids cannot repeat it: given "1500"
    // while the counter is 1001, the next new id is "1501".
    if (v >= static_cast<double>(g.nextObjectId)) g.nextObjectId = static_cast<long>(v) + 1;
    return id;
}

// Accepts any JSON number, integer or not, as a double; anything else throws naming the path.
double num(const json& j, const std::string& where) {
    if (!j.is_number()) throw std::runtime_error(where + ": expected a number");
    return j.get<double>();
}

// A list of y values: numbers, or [re, im] pairs for complex data.
void values(const json& j, const std::string& where, std::vector<double>& re, std::vector<double>& im, bool& complex) {
    // Appends to re and im in step, with 0 as the imaginary part of a plain number, so both stay
    // the same length; one [re, im] pair anywhere makes the whole curve complex.
    if (!j.is_array()) throw std::runtime_error(where + ": expected a list of values");
    for (std::size_t i = 0; i < j.size(); ++i) {
        std::string w = where + "[" + std::to_string(i) + "]";
        if (j[i].is_array()) {
            if (j[i].size() != 2) throw std::runtime_error(w + ": a complex value is [re, im]");
            re.push_back(num(j[i][0], w));
            im.push_back(num(j[i][1], w));
            complex = true;
        } else {
            re.push_back(num(j[i], w));
            im.push_back(0);
        }
    }
}

// Builds the curve's Value from "y" (one run) or "runs" (several), never both; with neither the
// curve has no data. Runs are concatenated, each with its start offset as a division: runs
// [[1,2,3],[4,5]] without x give values 1 to 5, x vector [0,1,2,0,1] and divisions [0,3].
Value curveData(const json& cj, const std::string& where) {
    std::vector<double> xs;
    if (cj.contains("x")) {
        if (!cj["x"].is_array()) throw std::runtime_error(where + ".x: expected a list of numbers");
        for (std::size_t i = 0; i < cj["x"].size(); ++i) xs.push_back(num(cj["x"][i], where + ".x[" + std::to_string(i) + "]"));
    }
    std::vector<double> re, im, allX;
    std::vector<std::size_t> divisions;
    bool complex = false;
    std::vector<json> runs;
    if (cj.contains("runs")) {
        if (cj.contains("y") || !cj["runs"].is_array() || cj["runs"].empty())
            throw std::runtime_error(where + ".runs: a list of y lists, instead of y");
        for (const auto& r : cj["runs"]) runs.push_back(r);
    } else if (cj.contains("y")) {
        runs.push_back(cj["y"]);
    } else {
        return Value();
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::string w = where + (cj.contains("runs") ? ".runs[" + std::to_string(r) + "]" : ".y");
        std::size_t before = re.size();
        values(runs[r], w, re, im, complex);
        std::size_t n = re.size() - before;
        // With a shared x list each run must match its length; without one, runs may differ in
        // length and each counts x from 0.
        if (!xs.empty() && n != xs.size()) throw std::runtime_error(w + ": " + std::to_string(n) + " values for " + std::to_string(xs.size()) + " x values");
        for (std::size_t i = 0; i < n; ++i) allX.push_back(xs.empty() ? static_cast<double>(i) : xs[i]);
        divisions.push_back(before);
    }
    Value v = complex ? Value::complexes(re, im) : Value::numbers(re);
    // The x vector is always attached, as the index when no x is given, so every loaded curve with
    // data has one.
    Value x = Value::numbers(allX);
    x.setUnits(text(cj, "xUnits", where));
    v.setX(std::make_shared<const Value>(std::move(x)));
    v.setUnits(text(cj, "units", where));
    // A single run gets no divisions, so it reads as a curve without divisions.
    if (runs.size() > 1) v.setDivisions(divisions);
    return v;
}

// Reads a reference to another id; an integer becomes its decimal text, so 3 matches the id "3",
// and a missing key gives the empty text.
std::string idText(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key)) return "";
    if (j[key].is_number_integer()) return std::to_string(j[key].get<long long>());
    return text(j, key, where);
}

}  // namespace

// Sections load in a fixed order whatever the JSON's key order: axes, then curves that name axes,
// then cursors that name curves, then dimensions that name cursors.
void loadGraphContents(Graph& g, const json& j, const std::string& where) {
    std::set<std::string> taken;
    if (j.contains("axes")) {
        if (!j["axes"].is_array()) throw std::runtime_error(where + ".axes: expected a list");
        for (std::size_t k = 0; k < j["axes"].size(); ++k) {
            const json& aj = j["axes"][k];
            std::string w = where + ".axes[" + std::to_string(k) + "]";
            // Any key outside this list throws.
            onlyKeys(aj, w, {"id", "x", "units", "log", "digital", "limits"});
            Axis a;
            a.id = objectId(g, aj, w, taken);
            a.x = boolean(aj, "x", w);
            a.units = text(aj, "units", w);
            a.log = boolean(aj, "log", w);
            a.digital = boolean(aj, "digital", w);
            if (aj.contains("limits")) {
                if (!aj["limits"].is_array() || aj["limits"].size() != 2) throw std::runtime_error(w + ".limits: expected [min, max]");
                a.autoLimits = false;
                a.min = num(aj["limits"][0], w + ".limits[0]");
                a.max = num(aj["limits"][1], w + ".limits[1]");
            }
            // Keeps graph.h's rule of one x axis placed first: a second x axis throws, and the x
            // axis is inserted at the front.
            if (a.x && g.xAxis()) throw std::runtime_error(w + ": a graph has one x axis");
            if (a.x) g.axes.insert(g.axes.begin(), a);
            else g.axes.push_back(a);
        }
    }
    if (j.contains("curves")) {
        if (!j["curves"].is_array()) throw std::runtime_error(where + ".curves: expected a list");
        for (std::size_t k = 0; k < j["curves"].size(); ++k) {
            const json& cj = j["curves"][k];
            std::string w = where + ".curves[" + std::to_string(k) + "]";
            onlyKeys(cj, w, {"id", "name", "expr", "group", "axis", "units", "xUnits", "x", "y", "runs", "properties", "selected", "legend"});
            Curve c;
            c.name = text(cj, "name", w);
            c.props = propsFromJson(cj, w);
            c.data = curveData(cj, w);
            // A curve gets an id when one is given or when it has data; a curve with neither stays
            // without an id and skips the axis setup below.
            if (cj.contains("id") || !c.data.empty()) c.id = objectId(g, cj, w, taken);
            // The expression defaults to the curve's name.
            c.expr = text(cj, "expr", w, c.name);
            c.group = text(cj, "group", w);
            c.axis = idText(cj, "axis", w);
            c.selected = boolean(cj, "selected", w);
            if (cj.contains("legend")) {
                if (!cj["legend"].is_object()) throw std::runtime_error(w + ".legend: expected an object of texts");
                for (const auto& [name, value] : cj["legend"].items()) c.legend.set(name, text(cj["legend"], name.c_str(), w + ".legend"));
            }
            if (!c.id.empty()) {
                // The first curve with an id supplies a missing x axis, taking that curve's xUnits
                // as its units.
                if (!g.xAxis()) {
                    Axis x;
                    x.id = g.newId();
                    x.x = true;
                    x.units = text(cj, "xUnits", w);
                    g.axes.insert(g.axes.begin(), x);
                }
                // A curve that names no axis gets a new y axis with its own units; a named axis
                // must already exist as a y axis, which works because axes load before curves.
                if (c.axis.empty()) {
                    Axis y;
                    y.id = g.newId();
                    y.units = text(cj, "units", w);
                    g.axes.push_back(y);
                    c.axis = y.id;
                }
                Axis* y = g.axis(c.axis);
                if (!y || y->x) throw std::runtime_error(w + ".axis: '" + c.axis + "' is no y axis of the graph");
            }
            g.curves.push_back(std::move(c));
        }
    }
    if (j.contains("cursors")) {
        if (!j["cursors"].is_array()) throw std::runtime_error(where + ".cursors: expected a list");
        for (std::size_t k = 0; k < j["cursors"].size(); ++k) {
            const json& cj = j["cursors"][k];
            std::string w = where + ".cursors[" + std::to_string(k) + "]";
            onlyKeys(cj, w, {"id", "label", "role", "curve", "run", "x", "y", "lineStyle", "frozen", "hidden", "style"});
            std::string id = objectId(g, cj, w, taken);
            std::string curveId = idText(cj, "curve", w);
            std::size_t run = static_cast<std::size_t>(integer(cj, "run", w, 0));
            double x = cj.contains("x") ? num(cj["x"], w + ".x") : 0, y = 0;
            // Without a curve the cursor stands at x (default 0) and y (default 0); with one, the
            // run must exist, x defaults to the run's first x and must lie within its x range, and
            // y is the run's interpolated value at x unless "y" overrides it.
            if (!curveId.empty()) {
                const Curve* c = g.curve(curveId);
                if (!c) throw std::runtime_error(w + ".curve: '" + curveId + "' is no curve of the graph");
                if (run >= cursors::runCount(c->data)) throw std::runtime_error(w + ".run: the curve has no such run");
                Value r = cursors::run(c->data, run);
                auto range = cursors::xRange(r);
                if (!cj.contains("x")) x = range.first;
                if (x < range.first || x > range.second) throw std::runtime_error(w + ".x: outside the curve");
                y = cursors::valueAt(r, x);
            }
            if (cj.contains("y")) y = num(cj["y"], w + ".y");
            // Made as a full-size cursor; the properties set next are overwritten with the
            // scenario's values or their defaults.
            GraphObject& o = cursors::makeCursor(g, id, text(cj, "label", w), curveId, run, x, y, false);
            o.props.set("LineStyle", text(cj, "lineStyle", w));
            o.props.set("Frozen", text(cj, "frozen", w, "Off"));
            o.props.set("Hidden", text(cj, "hidden", w, "false"));
            o.props.set("Style", text(cj, "style", w, "Crosshair"));
            // The role writes the cursor's id into the graph's MainCursor or RefCursor; a later
            // cursor with the same role takes it over, and no role leaves an extra cursor.
            std::string role = text(cj, "role", w);
            if (role == "main") g.props.set("MainCursor", id);
            else if (role == "ref") g.props.set("RefCursor", id);
            else if (!role.empty()) throw std::runtime_error(w + ".role: main, ref or none");
        }
    }
    if (j.contains("dimensions")) {
        if (!j["dimensions"].is_array()) throw std::runtime_error(where + ".dimensions: expected a list");
        for (std::size_t k = 0; k < j["dimensions"].size(); ++k) {
            const json& dj = j["dimensions"][k];
            std::string w = where + ".dimensions[" + std::to_string(k) + "]";
            onlyKeys(dj, w, {"id", "crosshair1", "crosshair2", "vertical", "label1", "label2", "font", "style"});
            std::string id = objectId(g, dj, w, taken);
            std::string c1 = idText(dj, "crosshair1", w), c2 = idText(dj, "crosshair2", w);
            // Both ends must be Crosshair objects already on the graph, which is possible because
            // cursors load first, and the two ends must differ.
            for (const std::string& c : {c1, c2}) {
                const GraphObject* o = g.object(c);
                if (!o || o->type != "Crosshair") throw std::runtime_error(w + ": '" + c + "' is no cursor of the graph");
            }
            if (c1 == c2) throw std::runtime_error(w + ": both ends on one cursor");
            // Any nonzero vertical makes a vertical dimension.
            bool vertical = integer(dj, "vertical", w, 0) != 0;
            GraphObject& o = cursors::makeDimension(g, id, c1, c2, vertical);
            // Labels are written only when given, so makeDimension's own values stay otherwise;
            // Font and Style are always written, with Style defaulting to Auto.
            if (dj.contains("label1")) o.props.set("Label1", text(dj, "label1", w));
            if (dj.contains("label2")) o.props.set("Label2", text(dj, "label2", w));
            o.props.set("Font", text(dj, "font", w));
            o.props.set("Style", text(dj, "style", w, "Auto"));
        }
        // Each cursor's Dimensions list is rebuilt once the dimensions exist; the call after this
        // block also covers scenarios that have cursors but no dimensions.
        cursors::refreshDimensions(g);
    }
    if (j.contains("cursors")) cursors::refreshDimensions(g);
    // Read last, with 0 (no limit) when absent, so the scenario's cursors are all made before it
    // is set.
    g.maxCursors = integer(j, "maxCursors", where, 0);
}

}  // namespace vh
