// The graph family: Plot and Curve (a curve holds the values of its
// expression), the current graph and its curves and axes, and the record of
// every graph's curves, axes and objects.
#include <cmath>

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
    if (c.has("bus")) {
        p.bus = lower(c.arg("bus"));
        if (p.bus != "dec" && p.bus != "hex" && p.bus != "binary")
            throw HostFault(std::string(fn) + ": /bus takes dec, hex or binary, not '" + c.arg("bus") + "'");
    }
    return p;
}

// Adds the curve of a request to a graph: its x axis from the values' x
// units, its y axis a new one, or with /autoaxis the first y axis of the
// same units.
Value evaluatePlot(Interpreter& in, const PlotRequest& p, const char* fn) {
    Value v;
    try {
        v = in.evaluateText(p.expr);
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(fn) + ": " + e.what());
    }
    if (v.empty()) throw ScriptError(std::string(fn) + ": '" + p.expr + "' has no values");
    if (v.isString()) throw ScriptError(std::string(fn) + ": '" + p.expr + "' is not numeric");
    return v;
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
                                                  {"bus", true}, {"name", true}, {"newsheet"}};
    // Plot [/coll /autoaxis /autoxlog /autoylog /dig /bus KIND /name LABEL] EXPR:
    // a new graph sheet with the curve of EXPR, unless the current graph has
    // no curve yet (then it takes the curve).
    // Plot /newsheet alone opens an empty graph sheet.
    r.add(CommandDef{"Plot", 0, -1, plotSwitches, [&d, &data](Interpreter& in, const CommandArgs& c) {
        if (c.words.empty() && !c.has("newsheet")) throw HostFault("Plot needs an expression, or /newsheet");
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
    // Curve [/coll /autoaxis /dig /bus KIND /name LABEL] EXPR: adds to the current graph.
    r.add(CommandDef{"Curve", 1, -1, plotSwitches, [&d, &data](Interpreter& in, const CommandArgs& c) {
        if (c.has("autoxlog") || c.has("autoylog") || c.has("newsheet")) throw HostFault("Curve: log axes and new sheets are Plot's");
        Graph* g = d.currentGraph();
        if (!g) throw ScriptError("Curve: no graph is open");
        PlotRequest p = request(c, "Curve");
        addCurve(*g, evaluatePlot(in, p, "Curve"), data, p);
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
