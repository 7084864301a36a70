// The graph family: Plot and Curve (a curve holds the values of its
// expression), the current graph and its curves and axes, and the record of
// every graph's curves, axes and objects.
#include <cmath>
#include <memory>

#include "../../lang/errors.h"
#include "../common/fields.h"
#include "cursors.h"
#include "graphs_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// Whether the values span more than a decade of positive numbers: the log
// grading that /autoxlog and /autoylog choose.
bool wantsLog(const Value& v) {
    if (v.size() < 2 || !v.isNumber() || v.isComplex()) return false;
    // One pass over the stored reals: a log axis is wrong for the first value
    // that is not positive.
    const std::vector<double>& r = v.reals();
    double lo = r[0], hi = r[0];
    for (double x : r) {
        if (!(x > 0)) return false;
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    return hi / lo >= 10;
}

struct PlotRequest {
    std::string expr, label;
    bool coll = false, autoaxis = false, xlog = false, ylog = false, dig = false;
    std::string bus;
    bool hasYUnit = false;
    std::string yunit;   // /yunit: the curve's units instead of the expression's
    bool hasXLabel = false;
    std::string xlabel;  // /xlabel: the x axis's label (Plot)
};

PlotRequest request(const CommandArgs& c, const char* fn) {
    PlotRequest p;
    p.expr = c.words.back();
    for (std::size_t i = 0; i + 1 < c.words.size(); ++i) p.expr = c.words[i] + " " + p.expr;  // words of an unquoted expression
    p.label = c.has("name") ? c.arg("name") : p.expr;
    p.coll = c.has("coll");
    p.autoaxis = c.has("autoaxis");
    p.xlog = c.has("autoxlog");
    p.ylog = c.has("autoylog");
    p.dig = c.has("dig");
    p.hasYUnit = c.has("yunit");
    p.yunit = c.arg("yunit");
    p.hasXLabel = c.has("xlabel");
    p.xlabel = c.arg("xlabel");
    if (c.has("bus")) {
        p.bus = lower(c.arg("bus"));
        if (p.bus != "dec" && p.bus != "hex" && p.bus != "binary")
            throw HostFault(std::string(fn) + ": /bus takes dec, hex or binary, not '" + c.arg("bus") + "'");
    }
    return p;
}

// Where an expression text holds a comma outside quotes, parentheses,
// brackets and braces (npos when it holds none).
std::size_t topLevelComma(const std::string& s, std::size_t from = 0) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        const char ch = s[i];
        if (quote) {
            if (ch == quote) quote = 0;  // a doubled quote closes and opens again
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '(' || ch == '[' || ch == '{') {
            ++depth;
        } else if (ch == ')' || ch == ']' || ch == '}') {
            if (depth > 0) --depth;
        } else if (ch == ',' && depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") + 1 - b);
}

// The numeric values of one expression text.
Value evaluateOne(Interpreter& in, const std::string& text, const char* fn) {
    Value v;
    try {
        v = in.evaluateText(text);
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(fn) + ": " + e.what());
    }
    if (v.empty()) throw ScriptError(std::string(fn) + ": '" + text + "' has no values");
    if (v.isString()) throw ScriptError(std::string(fn) + ": '" + text + "' is not numeric");
    return v;
}

// The values a request plots.  An expression holding a comma at its top
// level is a y expression and an x expression: y plotted against x (x's
// values and units as the x vector, y's divisions), as XY makes it.  /yunit
// replaces the units of the values.
Value evaluatePlot(Interpreter& in, const PlotRequest& p, const char* fn) {
    Value v;
    const std::size_t comma = topLevelComma(p.expr);
    if (comma == std::string::npos) {
        v = evaluateOne(in, p.expr, fn);
    } else {
        const std::string yText = trimmed(p.expr.substr(0, comma)), xText = trimmed(p.expr.substr(comma + 1));
        if (yText.empty() || xText.empty() || topLevelComma(xText) != std::string::npos)
            throw ScriptError(std::string(fn) + ": '" + p.expr + "' must be one expression, or a y expression and an x expression separated by a comma");
        Value y = evaluateOne(in, yText, fn);
        Value x = evaluateOne(in, xText, fn);
        if (x.isComplex()) throw ScriptError(std::string(fn) + ": the x expression '" + xText + "' is complex");
        if (x.size() != y.size())
            throw ScriptError(std::string(fn) + ": the x expression has " + std::to_string(x.size()) + " points, the y expression " +
                              std::to_string(y.size()));
        x.setX(nullptr);
        x.setDivisions(y.divisions());
        v = std::move(y);
        v.setX(std::make_shared<const Value>(std::move(x)));
    }
    if (p.hasYUnit) {
        v.setUnits(p.yunit);
        v.setPhysType("");
    }
    return v;
}

// Whether every x value of every curve of the graph is positive (a curve
// without an x vector counts from 0).
bool allXPositive(const Graph& g) {
    for (const auto& c : g.curves) {
        const Value* x = c.data.x().get();
        if (!x) return false;
        if (!x->isNumber()) return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!(x->real(i) > 0)) return false;
    }
    return !g.curves.empty();
}

void addCurve(Graph& g, const Value& v, const DataGroups& data, const PlotRequest& p) {
    std::string xUnits = v.x() ? v.x()->units() : std::string();
    Axis* x = g.xAxis();
    if (!x) {
        Axis a;
        a.id = g.newId();
        a.x = true;
        a.units = xUnits;
        a.log = p.xlog && v.x() && wantsLog(*v.x());
        g.axes.insert(g.axes.begin(), a);
        x = &g.axes.front();
    } else if ((x->units.empty() || x->units == "?") && !xUnits.empty()) {
        x->units = xUnits;
    }
    if (p.hasXLabel) x->label = p.xlabel;
    Axis* y = nullptr;
    if (p.autoaxis)
        for (auto& a : g.axes)
            if (!a.x && a.units == v.units() && a.digital == p.dig) {
                y = &a;
                break;
            }
    if (!y) {
        Axis a;
        a.id = g.newId();
        a.units = v.units();
        a.log = p.ylog && wantsLog(v);
        a.digital = p.dig || !p.bus.empty();
        g.axes.push_back(a);
        y = &g.axes.back();
    }
    Curve c;
    c.id = g.newId();
    c.name = p.label;
    c.expr = p.expr;
    c.group = data.currentName();
    c.axis = y->id;
    c.data = v;
    if (!p.bus.empty()) c.props.set("BusDisplay", p.bus);
    g.curves.push_back(std::move(c));
    g.modified = true;
}

}  // namespace

void registerGraphs(Registry& r, Desktop& d, DataGroups& data) {
    const std::vector<SwitchSpec> plotSwitches = {{"coll"}, {"autoaxis"}, {"autoxlog"}, {"autoylog"}, {"dig"},
                                                  {"bus", true}, {"name", true}, {"newsheet"}, {"yunit", true},
                                                  {"xlabel", true}, {"xlog"}};
    // Plot [/coll /autoaxis /autoxlog /autoylog /dig /bus KIND /yunit UNITS
    // /xlabel TEXT /name LABEL] EXPR: a new graph sheet with the curve of EXPR,
    // unless the current graph has no curve yet (then it takes the curve).
    // EXPR may be a y expression and an x expression separated by a comma.
    // Plot /newsheet alone opens an empty graph sheet.
    r.add(CommandDef{"Plot", 0, -1, plotSwitches, [&d, &data](Interpreter& in, const CommandArgs& c) {
        if (c.words.empty() && !c.has("newsheet")) throw HostFault("Plot needs an expression, or /newsheet");
        if (c.has("xlog")) throw HostFault("Plot: /xlog is Curve's (Plot grades the x axis with /autoxlog)");
        // The values first: a failed expression opens no sheet.
        PlotRequest p;
        Value v;
        if (!c.words.empty()) {
            p = request(c, "Plot");
            v = evaluatePlot(in, p, "Plot");
        }
        Graph* g = d.currentGraph();
        if (c.words.empty() || !g || !g->curves.empty()) {
            g = &d.showGraph(d.newGraph(), false);
        }
        if (!c.words.empty()) addCurve(*g, v, data, p);
    }});
    // Curve [/coll /autoaxis /dig /bus KIND /yunit UNITS /xlog /name LABEL]
    // EXPR: adds to the current graph.  /xlog then grades its x axis
    // logarithmically when every x value of its curves is positive (and
    // leaves it as it is otherwise).
    r.add(CommandDef{"Curve", 1, -1, plotSwitches, [&d, &data](Interpreter& in, const CommandArgs& c) {
        if (c.has("autoxlog") || c.has("autoylog") || c.has("newsheet") || c.has("xlabel"))
            throw HostFault("Curve: log axes chosen from the data, axis labels and new sheets are Plot's");
        Graph* g = d.currentGraph();
        if (!g) throw ScriptError("Curve: no graph is open");
        PlotRequest p = request(c, "Curve");
        addCurve(*g, evaluatePlot(in, p, "Curve"), data, p);
        if (c.has("xlog") && allXPositive(*g)) g->xAxis()->log = true;
    }});
    // GetCurrentGraph(): the current graph's id, "-1" when none is open.
    r.add(FunctionDef{"GetCurrentGraph", 0, 0, [&d](Interpreter&, const Args&) {
        Graph* g = d.currentGraph();
        return Value::text(g ? std::to_string(g->id) : "-1");
    }});
    // SelGraph(): 1 when a graph is open.
    r.add(FunctionDef{"SelGraph", 0, 0, [&d](Interpreter&, const Args&) { return Value::number(d.currentGraph() ? 1 : 0); }});
    r.add(FunctionDef{"SelSchem", 0, 0, [&d](Interpreter&, const Args&) { return Value::number(d.currentSchematic() ? 1 : 0); }});
    // GetAllCurves(): the current graph's curve ids; empty when none.
    r.add(FunctionDef{"GetAllCurves", 0, 0, [&d](Interpreter&, const Args&) {
        Graph* g = d.currentGraph();
        std::vector<std::string> ids;
        if (g)
            for (const auto& c : g->curves) ids.push_back(c.id);
        return ids.empty() ? Value() : Value::texts(ids);
    }});
    // GetXAxis(): the current graph's x axis id; "" when it has none.
    r.add(FunctionDef{"GetXAxis", 0, 0, [&d](Interpreter&, const Args&) {
        Graph* g = d.currentGraph();
        Axis* x = g ? g->xAxis() : nullptr;
        return Value::text(x ? x->id : "");
    }});
    // GetAxisUnits(ID): the axis's units; "?" when undefined.
    r.add(FunctionDef{"GetAxisUnits", 1, 1, [&d](Interpreter&, const Args& a) {
        Graph* g = d.currentGraph();
        std::string id = argText(a, 0, "GetAxisUnits");
        Axis* axis = g ? g->axis(id) : nullptr;
        if (!axis) return Value::text("?");
        return Value::text(axis->units.empty() ? "?" : axis->units);
    }});
}

void addGraphsFamily(Family& f) {
    Desktop& desktop = f.models.get<Desktop>();
    DataGroups& data = f.models.get<DataGroups>();
    registerGraphs(f.registry, desktop, data);
    registerCursors(f.registry, f.wb, desktop);
    registerCurveFunctions(f.registry);
    registerCurveBuiltins(f.registry, desktop);
    registerMeasureDialogs(f.registry, f.wb);
    // {"dragCursor": {"cursor": "main"|"ref"|ID, "curve": ID, "run": N, "x": X}}:
    // the user drags a cursor of the current graph along its curve to x, or
    // from its centre onto another curve or run; its y follows the curve.
    f.steps["dragCursor"] = [&desktop](const json& j) {
        const char* form = "dragCursor step: expected {\"cursor\": \"main\", \"x\": 0.004} (optional \"curve\", \"run\")";
        if (!j.is_object() || !j.contains("cursor") || !j["cursor"].is_string()) throw std::runtime_error(form);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "cursor" && it.key() != "curve" && it.key() != "run" && it.key() != "x") throw std::runtime_error(form);
        Graph* g = desktop.currentGraph();
        if (!g) throw std::runtime_error("dragCursor step: no graph is open");
        std::string which = j["cursor"].get<std::string>();
        GraphObject* c = which == "main" ? cursors::mainCursor(*g) : which == "ref" ? cursors::refCursor(*g) : g->object(which);
        if (!c || c->type != "Crosshair") throw std::runtime_error("dragCursor step: no cursor '" + which + "' on the current graph");
        try {
            if (j.contains("curve")) cursors::setProperty(*g, c->id, "Curve", j["curve"].get<std::string>(), "dragCursor");
            if (j.contains("run")) cursors::setProperty(*g, c->id, "Run", std::to_string(j["run"].get<int>()), "dragCursor");
            if (j.contains("x")) cursors::setProperty(*g, c->id, "X", cursors::number(j["x"].get<double>()), "dragCursor");
        } catch (const ScriptError& e) {
            throw std::runtime_error(std::string(e.what()) + " (step)");
        } catch (const json::exception&) {
            throw std::runtime_error(form);
        }
    };
}

}  // namespace vh
