// The graph document's model (graph.h).
#include "graph.h"

namespace vh {

// Lookups scan in order and return the first match or null (xAxis: the first axis marked x);
// pointers aim into vectors, which adding to can reallocate.
Curve* Graph::curve(const std::string& id) {
    for (auto& c : curves)
        if (c.id == id) return &c;
    return nullptr;
}

GraphObject* Graph::object(const std::string& id) {
    for (auto& o : objects)
        if (o.id == id) return &o;
    return nullptr;
}

Axis* Graph::axis(const std::string& id) {
    for (auto& a : axes)
        if (a.id == id) return &a;
    return nullptr;
}

Axis* Graph::xAxis() {
    for (auto& a : axes)
        if (a.x) return &a;
    return nullptr;
}

}  // namespace vh
