// The built-ins of graph objects and cursors: GetGraphObjects, the property
// readers and SetGraphAnnoProperty, Cursormode, AddGraphCrosshair,
// PlaceCursor, the cursors' places, curve data and axis limits, dimensions
// and the cursor dimension's editor.  The model is in cursors.cpp.
#include <cmath>

#include "../../lang/errors.h"
#include "cursors.h"
#include "graph_args.h"
#include "graphs_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

bool smallCursor(Workbench& wb) { return iequals(wb.option("UseSmallGraphCursor"), "true"); }

Value textsOrEmpty(std::vector<std::string> v) { return v.empty() ? Value() : Value::texts(std::move(v)); }

// [curve, source group, run] of the main or reference cursor; empty when off
// or on no curve.
Value cursorCurve(Desktop& d, bool mainOne) {
    Graph* g = d.currentGraph();
    if (!g || !cursors::mainCursor(*g)) return Value();
    GraphObject* c = mainOne ? cursors::mainCursor(*g) : cursors::refCursor(*g);
    if (!c) return Value();
    std::string id = c->props.value("Curve");
    const Curve* curve = id.empty() ? nullptr : g->curve(id);
    if (!curve) return Value();
    return Value::texts({curve->id, curve->group, c->props.value("Run")});
}

Value cursorCoordinate(Desktop& d, bool mainOne, const char* name, const char* fn) {
    Graph& g = current(d, fn);
    GraphObject* c = mainOne ? cursors::mainCursor(g) : cursors::refCursor(g);
    if (!c || !cursors::mainCursor(g)) throw ScriptError(std::string(fn) + ": the cursors are not on");
    double v = 0;
    parseNumber(c->props.value(name), v);
    return Value::number(v);
}

double wordNumber(const std::string& w, const char* fn) {
    double v = 0;
    if (!parseNumber(w, v)) throw ScriptError(std::string(fn) + ": '" + w + "' is not a number");
    return v;
}

}  // namespace

void registerCursors(Registry& r, Workbench& wb, Desktop& d) {
    // GetGraphObjects(TYPE [, GRAPH]): the ids of the objects of that type
    // (Crosshair, CrosshairDimension, GraphDimension; Curve and Axis too) of
    // the current graph or of that graph tab, in the order they were made;
    // empty when there are none or no such graph.
    r.add(FunctionDef{"GetGraphObjects", 1, 2, [&d](Interpreter&, const Args& a) {
        std::string type = argText(a, 0, "GetGraphObjects");
        Graph* g = nullptr;
        if (a.size() > 1) {
            double id = 0;
            if (!a[1].empty() && a[1].numberAt(0, id) && id == std::floor(id) && id > 0 && id < 1e9)
                g = d.graphTab(static_cast<int>(id));
        } else {
            g = d.currentGraph();
        }
        std::vector<std::string> ids;
        if (!g) return Value();
        if (iequals(type, "Curve"))
            for (const auto& c : g->curves) ids.push_back(c.id);
        else if (iequals(type, "Axis"))
            for (const auto& x : g->axes) ids.push_back(x.id);
        else
            for (const auto& o : g->objects)
                if (iequals(o.type, type)) ids.push_back(o.id);
        return textsOrEmpty(std::move(ids));
    }});
    // GetGraphObjPropValue(ID, NAME): a property of an object, a curve, an
    // axis or the graph itself; '' when it has no such property.
    r.add(FunctionDef{"GetGraphObjPropValue", 2, 2, [&d](Interpreter&, const Args& a) {
        Graph& g = current(d, "GetGraphObjPropValue");
        std::string id = idArg(a, 0, "GetGraphObjPropValue"), name = argText(a, 1, "GetGraphObjPropValue");
        std::vector<std::string> names, values;
        if (!cursors::properties(g, id, names, values))
            throw ScriptError("GetGraphObjPropValue: there is no graph object '" + id + "' on the current graph");
        for (std::size_t i = 0; i < names.size(); ++i)
            if (iequals(names[i], name)) return Value::text(values[i]);
        return Value::text("");
    }});
    // GetGraphObjPropNames(ID), GetGraphObjPropValues(ID): the property list,
    // *Type first; empty when the id names nothing.
    for (bool wantNames : {true, false}) {
        const char* fn = wantNames ? "GetGraphObjPropNames" : "GetGraphObjPropValues";
        r.add(FunctionDef{fn, 1, 1, [&d, wantNames](Interpreter&, const Args& a) {
            Graph* g = d.currentGraph();
            std::vector<std::string> names, values;
            if (!g || a[0].empty() || !cursors::properties(*g, a[0].textAt(0), names, values)) return Value::emptyText();
            return Value::texts(wantNames ? names : values);
        }});
    }
    // SetGraphAnnoProperty ID NAME VALUE.
    r.add(CommandDef{"SetGraphAnnoProperty", 3, 3, {}, [&d](Interpreter&, const CommandArgs& c) {
        cursors::setProperty(current(d, "SetGraphAnnoProperty"), c.words[0], c.words[1], c.words[2], "SetGraphAnnoProperty");
    }});
    // DeleteGraphAnno ID.
    r.add(CommandDef{"DeleteGraphAnno", 1, 1, {}, [&d](Interpreter&, const CommandArgs& c) {
        cursors::remove(current(d, "DeleteGraphAnno"), c.words[0], "DeleteGraphAnno");
    }});
    // NoPaint: holds repainting until the command line ends; recorded only.
    r.add(CommandDef{"NoPaint", 0, 0, {}, [](Interpreter&, const CommandArgs&) {}});
    // Cursormode toggle|step|stepref|stepShift|stepRefShift: toggle switches
    // the cursors on or off; the steps move cursors with the keyboard and are
    // recorded only.
    r.add(CommandDef{"Cursormode", 1, 1, {}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        const std::string& w = c.words[0];
        if (iequals(w, "toggle")) {
            cursors::toggle(current(d, "Cursormode"), smallCursor(wb));
            return;
        }
        for (const char* s : {"step", "stepref", "stepShift", "stepRefShift"})
            if (iequals(w, s)) return;
        throw HostFault("Cursormode: takes toggle, step, stepref, stepShift or stepRefShift, not '" + w + "'");
    }});
    // AddGraphCrosshair(CURVE): [cursor, horizontal, vertical]; empty when it cannot.
    r.add(FunctionDef{"AddGraphCrosshair", 1, 1, [&wb, &d](Interpreter&, const Args& a) {
        Graph* g = d.currentGraph();
        if (!g || a[0].empty()) return Value();
        return textsOrEmpty(cursors::addCursor(*g, a[0].textAt(0), smallCursor(wb)));
    }});
    // GetCursorCurve(), GetDatumCurve(): [curve, source group, run].
    r.add(FunctionDef{"GetCursorCurve", 0, 0, [&d](Interpreter&, const Args&) { return cursorCurve(d, true); }});
    r.add(FunctionDef{"GetDatumCurve", 0, 0, [&d](Interpreter&, const Args&) { return cursorCurve(d, false); }});
    r.add(FunctionDef{"XCursor", 0, 0, [&d](Interpreter&, const Args&) { return cursorCoordinate(d, true, "X", "XCursor"); }});
    r.add(FunctionDef{"YCursor", 0, 0, [&d](Interpreter&, const Args&) { return cursorCoordinate(d, true, "Y", "YCursor"); }});
    r.add(FunctionDef{"XDatum", 0, 0, [&d](Interpreter&, const Args&) { return cursorCoordinate(d, false, "X", "XDatum"); }});
    r.add(FunctionDef{"YDatum", 0, 0, [&d](Interpreter&, const Args&) { return cursorCoordinate(d, false, "Y", "YDatum"); }});
    // PlaceCursor /main|/datum X Y.
    r.add(CommandDef{"PlaceCursor", 2, 2, {{"main"}, {"datum"}}, [&d](Interpreter&, const CommandArgs& c) {
        if (c.has("main") == c.has("datum")) throw HostFault("PlaceCursor: give one of /main and /datum");
        double x = wordNumber(c.words[0], "PlaceCursor"), y = wordNumber(c.words[1], "PlaceCursor");
        cursors::place(current(d, "PlaceCursor"), c.has("main"), x, y, "PlaceCursor");
    }});
    // GetCurveVector(CURVE [, RUN]), GetCurveVector(CURVE, 0, RUN): the curve's
    // data, or one run of it.  In the three-argument form the second says
    // which data: 0, the y values (the only kind a curve here holds).
    r.add(FunctionDef{"GetCurveVector", 1, 3, [&d](Interpreter&, const Args& a) {
        Graph& g = current(d, "GetCurveVector");
        const Curve& c = curveArg(g, a, "GetCurveVector");
        if (a.size() < 2) return c.data;
        if (a.size() == 3 && argNumber(a, 1, "GetCurveVector") != 0)
            throw HostFault("GetCurveVector: the second of three arguments must be 0 (the curve's y values)");
        double run = argNumber(a, a.size() - 1, "GetCurveVector");
        std::size_t n = cursors::runCount(c.data);
        if (run < 0 || run != std::floor(run) || run >= static_cast<double>(n))
            throw ScriptError("GetCurveVector: curve " + c.id + " has runs 0 to " + std::to_string(n - 1) + ", not " +
                              formatNumber(run));
        return cursors::run(c.data, static_cast<std::size_t>(run));
    }});
    // GetCurveName(CURVE): the curve's label.
    r.add(FunctionDef{"GetCurveName", 1, 1, [&d](Interpreter&, const Args& a) {
        Graph& g = current(d, "GetCurveName");
        return Value::text(curveArg(g, a, "GetCurveName").name);
    }});
    // GetAxisLimits(AXIS): [min, max, log, auto].
    r.add(FunctionDef{"GetAxisLimits", 1, 1, [&d](Interpreter&, const Args& a) {
        Graph& g = current(d, "GetAxisLimits");
        auto l = cursors::axisLimits(g, idArg(a, 0, "GetAxisLimits"), "GetAxisLimits");
        return Value::numbers({l[0], l[1], l[2], l[3]});
    }});
    // AddGraphDimension [/vert] [/label TEXT] CURVE1 X1 Y1 CURVE2 X2 Y2.
    r.add(CommandDef{"AddGraphDimension", 6, 6, {{"vert"}, {"label", true}}, [&d](Interpreter&, const CommandArgs& c) {
        Graph& g = current(d, "AddGraphDimension");
        for (std::size_t i : {0u, 3u})
            if (c.words[i].empty() || !g.curve(c.words[i]))
                throw ScriptError("AddGraphDimension: there is no curve '" + c.words[i] + "' on the current graph");
        double n[4];
        std::size_t k = 0;
        for (std::size_t i : {1u, 2u, 4u, 5u}) n[k++] = wordNumber(c.words[i], "AddGraphDimension");
        GraphObject o;
        o.id = g.newId();
        o.type = "GraphDimension";
        o.props.set("Curve1", c.words[0]);
        o.props.set("X1", cursors::number(n[0]));
        o.props.set("Y1", cursors::number(n[1]));
        o.props.set("Curve2", c.words[3]);
        o.props.set("X2", cursors::number(n[2]));
        o.props.set("Y2", cursors::number(n[3]));
        o.props.set("Vertical", c.has("vert") ? "1" : "0");
        o.props.set("Label", c.arg("label"));
        g.objects.push_back(std::move(o));
    }});
    // EditCrosshairDimensionDialog(NAMES, VALUES, TYPES): the values after
    // editing, one per property; empty (or another length) on cancel.
    r.add(FunctionDef{"EditCrosshairDimensionDialog", 3, 3, [&wb](Interpreter&, const Args& a) {
        json answer = wb.ask("EditCrosshairDimensionDialog", argsJson(a));
        if (!answer.is_array()) throw HostFault("EditCrosshairDimensionDialog: the answer must be a list of texts");
        std::vector<std::string> out;
        for (const auto& e : answer) {
            if (!e.is_string()) throw HostFault("EditCrosshairDimensionDialog: the answer must be a list of texts");
            out.push_back(e.get<std::string>());
        }
        return out.empty() ? Value::emptyText() : Value::texts(std::move(out));
    }});
}

}  // namespace vh
