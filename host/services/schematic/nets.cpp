// The nets of a schematic: pins and wires joined where they touch, and their
// names ("0" for ground, a module port's name, N1, N2... for the others).
#include <algorithm>
#include <map>
#include <set>

#include "../../lang/errors.h"
#include "netlist.h"
#include "schematic_family.h"

namespace vh {

// Whether p lies on the segment a-b (ends included).
bool onSegment(Point p, Point a, Point b) {
    long long cross = static_cast<long long>(b.x - a.x) * (p.y - a.y) - static_cast<long long>(b.y - a.y) * (p.x - a.x);
    if (cross != 0) return false;
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

bool isModulePort(const Instance& i) { return i.props.get("scterm") != nullptr; }

namespace {

struct Joins {
    std::vector<int> parent;
    int add() {
        parent.push_back(static_cast<int>(parent.size()));
        return parent.back();
    }
    int root(int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(int a, int b) { parent[root(a)] = root(b); }
};

}  // namespace

NetIds netIds(const Schematic& s) {
    Joins j;
    std::vector<std::pair<Point, int>> points;  // every pin and wire end, with its node
    std::vector<int> wireNode;
    for (const auto& w : s.wires) {
        int a = j.add(), b = j.add();
        j.join(a, b);
        points.push_back({w.a, a});
        points.push_back({w.b, b});
        wireNode.push_back(a);
    }
    std::vector<std::vector<int>> pinNode(s.instances.size());
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        for (std::size_t k = 0; k < s.instances[i].pins.size(); ++k) {
            int n = j.add();
            pinNode[i].push_back(n);
            points.push_back({s.instances[i].pinAt(k), n});
        }
    // Points at one place are joined; a point on a wire joins the wire.
    for (std::size_t x = 0; x < points.size(); ++x)
        for (std::size_t y = x + 1; y < points.size(); ++y)
            if (points[x].first == points[y].first) j.join(points[x].second, points[y].second);
    for (std::size_t w = 0; w < s.wires.size(); ++w)
        for (const auto& [p, n] : points)
            if (onSegment(p, s.wires[w].a, s.wires[w].b)) j.join(n, wireNode[w]);
    NetIds out;
    out.pins.resize(s.instances.size());
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        for (int n : pinNode[i]) out.pins[i].push_back(j.root(n));
    for (int n : wireNode) out.wires.push_back(j.root(n));
    return out;
}

Nets computeNets(const Schematic& s) {
    NetIds ids = netIds(s);
    // Names: "0" for the nets of ground symbols; a module port's name (its
    // value) for its net, the first port in instance order winning; N1, N2...
    // in instance order for the others, passing over the ports' names.
    std::map<int, std::string> names;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        if (iequals(s.instances[i].symbol, "gnd"))
            for (int n : ids.pins[i]) names[n] = "0";
    for (std::size_t i = 0; i < s.instances.size(); ++i) {
        const Instance& inst = s.instances[i];
        std::string port = inst.props.value("value");
        if (!isModulePort(inst) || port.empty()) continue;
        taken.insert(lower(port));
        for (int n : ids.pins[i]) names.emplace(n, port);
    }
    int next = 1;
    auto name = [&](int n) {
        auto it = names.find(n);
        if (it != names.end()) return it->second;
        std::string fresh;
        do fresh = "N" + std::to_string(next++);
        while (taken.count(lower(fresh)));
        return names.emplace(n, fresh).first->second;
    };
    Nets out;
    out.pins.resize(s.instances.size());
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        for (int n : ids.pins[i]) out.pins[i].push_back(name(n));
    // Wires that reach no pin form nets of their own, numbered after those.
    for (int n : ids.wires) out.wires.push_back(name(n));
    return out;
}

}  // namespace vh
