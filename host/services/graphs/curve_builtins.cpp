// The curves of the current graph as commands choose them and mark them:
// GetSelectedCurves, the legend's properties (AddLegendProp, DelLegendProp,
// GetLegendProps) and the Measure menu's repeat entry.
#include "../../lang/errors.h"
#include "graph_args.h"
#include "graphs_family.h"

namespace vh {

void registerCurveBuiltins(Registry& r, Desktop& d) {
    using Args = std::vector<Value>;
    // GetSelectedCurves(): the ids of the current graph's selected curves;
    // empty when none is or no graph is open.
    r.add(FunctionDef{"GetSelectedCurves", 0, 0, [&d](Interpreter&, const Args&) {
        Graph* g = d.currentGraph();
        std::vector<std::string> ids;
        if (g)
            for (const auto& c : g->curves)
                if (c.selected) ids.push_back(c.id);
        return ids.empty() ? Value() : Value::texts(ids);
    }});
    // AddLegendProp CURVE NAME VALUE: adds the line NAME to the curve's legend,
    // or replaces its value.
    r.add(CommandDef{"AddLegendProp", 3, 3, {}, [&d](Interpreter&, const CommandArgs& c) {
        Graph& g = current(d, "AddLegendProp");
        Curve& curve = curveById(g, c.words[0], "AddLegendProp");
        if (c.words[1].empty()) throw ScriptError("AddLegendProp: the property needs a name");
        curve.legend.set(c.words[1], c.words[2]);
        g.modified = true;
    }});
    // DelLegendProp CURVE NAME: removes that line; an error when there is none.
    r.add(CommandDef{"DelLegendProp", 2, 2, {}, [&d](Interpreter&, const CommandArgs& c) {
        Graph& g = current(d, "DelLegendProp");
        Curve& curve = curveById(g, c.words[0], "DelLegendProp");
        if (!curve.legend.erase(c.words[1]))
            throw ScriptError("DelLegendProp: curve " + c.words[0] + " has no legend property '" + c.words[1] + "'");
        g.modified = true;
    }});
    // menu_last_measurement enabled|disabled: the workbench's own command that
    // enables the Measure menu's entry repeating the last measurement; the
    // reference host keeps it only in the record's calls.
    r.add(CommandDef{"menu_last_measurement", 1, 1, {}, [](Interpreter&, const CommandArgs& c) {
        if (!iequals(c.words[0], "enabled") && !iequals(c.words[0], "disabled"))
            throw HostFault("menu_last_measurement: takes 'enabled' or 'disabled', not '" + c.words[0] + "'");
    }});
    // GetLegendProps(CURVE): the names of the curve's legend properties.
    r.add(FunctionDef{"GetLegendProps", 1, 1, [&d](Interpreter&, const Args& a) {
        Curve& c = curveArg(current(d, "GetLegendProps"), a, "GetLegendProps");
        std::vector<std::string> names;
        for (const auto& p : c.legend.items) names.push_back(p.name);
        return names.empty() ? Value() : Value::texts(names);
    }});
}

}  // namespace vh
