// Reading the arguments of graph built-ins: the current graph, an id, a curve.
#pragma once

#include <string>
#include <vector>

#include "../../lang/errors.h"
#include "../../lang/interp.h"
#include "../documents/documents.h"
#include "graph.h"

namespace vh {

inline Graph& current(Desktop& d, const char* fn) {
    Graph* g = d.currentGraph();
    if (!g) throw ScriptError(std::string(fn) + ": no graph is open");
    return *g;
}

// An id as scripts pass it: a text, or a number taken as the text it prints as.
inline std::string idArg(const std::vector<Value>& a, std::size_t i, const char* fn) { return argText(a, i, fn); }

// The curve with that id; a ScriptError naming fn when the graph has none.
inline Curve& curveById(Graph& g, const std::string& id, const char* fn) {
    Curve* c = id.empty() ? nullptr : g.curve(id);
    if (!c) throw ScriptError(std::string(fn) + ": there is no curve '" + id + "' on the current graph");
    return *c;
}

inline Curve& curveArg(Graph& g, const std::vector<Value>& a, const char* fn) { return curveById(g, idArg(a, 0, fn), fn); }

}  // namespace vh
