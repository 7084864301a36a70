// The nets of a schematic: pins and wires joined where they touch, and the
// netlist that Netlist writes from them.
#include <algorithm>
#include <map>

#include "../../lang/errors.h"
#include "schematic_family.h"

namespace vh {

// Whether p lies on the segment a-b (ends included).
bool onSegment(Point p, Point a, Point b) {
    long long cross = static_cast<long long>(b.x - a.x) * (p.y - a.y) - static_cast<long long>(b.y - a.y) * (p.x - a.x);
    if (cross != 0) return false;
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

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

Nets computeNets(const Schematic& s) {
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
    // Names: "0" for the nets of ground symbols, else N1, N2... in instance order.
    std::map<int, std::string> names;
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        if (iequals(s.instances[i].symbol, "gnd"))
            for (int n : pinNode[i]) names[j.root(n)] = "0";
    int next = 1;
    Nets out;
    out.pins.resize(s.instances.size());
    for (std::size_t i = 0; i < s.instances.size(); ++i)
        for (int n : pinNode[i]) {
            auto it = names.find(j.root(n));
            if (it == names.end()) it = names.emplace(j.root(n), "N" + std::to_string(next++)).first;
            out.pins[i].push_back(it->second);
        }
    // Wires that reach no pin form nets of their own, numbered after those.
    for (int n : wireNode) {
        auto it = names.find(j.root(n));
        if (it == names.end()) it = names.emplace(j.root(n), "N" + std::to_string(next++)).first;
        out.wires.push_back(it->second);
    }
    return out;
}

std::string writeNetlist(const Schematic& s) {
    Nets nets = computeNets(s);
    std::string out = "* " + s.name() + "\n";
    for (std::size_t i = 0; i < s.instances.size(); ++i) {
        const Instance& inst = s.instances[i];
        if (inst.ref().empty() || inst.pins.empty()) continue;  // ground and other marks
        out += inst.ref();
        for (const auto& n : nets.pins[i]) out += " " + n;
        std::string value = inst.props.value("value");
        if (!value.empty()) out += " " + value;
        out += "\n";
    }
    return out + ".end\n";
}

void registerNetlist(Registry& r, Workbench& wb, Desktop& d) {
    // Netlist FILE: writes the current schematic's netlist (one line per
    // instance: its reference, the nets of its pins in order, its value).
    r.add(CommandDef{"Netlist", 1, 1, {}, [&wb, &d](Interpreter&, const CommandArgs& c) {
        Schematic* s = d.currentSchematic();
        if (!s) throw ScriptError("Netlist: no schematic is open");
        wb.files.write(wb.translate(c.words[0]), writeNetlist(*s));
    }});
}

}  // namespace vh
