// Probing the schematic: the user's click (Probe), the net, pin and wire at
// the probe point (GetNearestNet, PinName, Branch), a net's pins and wires
// (GetConnectedPins, NetWires, WirePoints), and the built-ins the probe
// scripts evaluate with (EvalExpr, ProcessingAccelerator, DefineBusPlotDialog),
// and the instance nearest the probe point (NearestInst).
//
// The click comes from the user's part: the answer to "Probe" is
// {"at": [x, y]}, or [] when the user presses Escape.  docs/schematic.md.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "../../lang/errors.h"
#include "../common/fields.h"
#include "schematic_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

constexpr double kNear = 20;     // how near the probe point a pin or wire must be
constexpr double kAtPoint = 0.5;  // a pin or wire "at" a point

double distance(double x, double y, Point p) { return std::hypot(x - p.x, y - p.y); }

double distance(double x, double y, const Wire& w) {
    double dx = w.b.x - w.a.x, dy = w.b.y - w.a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : ((x - w.a.x) * dx + (y - w.a.y) * dy) / len2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(x - (w.a.x + t * dx), y - (w.a.y + t * dy));
}

// The simulation's name of a net of the schematic: with the hierarchy
// prefix, ground staying "0".
std::string simName(const Schematic& s, const std::string& net) {
    if (net == "0" || s.reference.empty()) return net;
    return s.reference + "." + net;
}

// The name of the current into pin k of an instance: the pin's own when the
// scenario gives one, else REF#PIN with the hierarchy prefix.
std::string currentName(const Schematic& s, const Instance& i, std::size_t k) {
    if (k < i.pinCurrents.size() && !i.pinCurrents[k].empty()) return i.pinCurrents[k];
    std::string prefix = s.reference.empty() ? std::string() : s.reference + ".";
    return prefix + i.ref() + "#" + i.pins[k].name;
}

// The pin of an instance with a reference nearest (x, y): ties go to the
// first in instance and pin order.  False when there is none.
bool nearestRefPin(const Schematic& s, double x, double y, std::size_t& inst, std::size_t& pin, double& d) {
    bool found = false;
    d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s.instances.size(); ++i) {
        if (s.instances[i].ref().empty()) continue;
        for (std::size_t k = 0; k < s.instances[i].pins.size(); ++k) {
            double dk = distance(x, y, s.instances[i].pinAt(k));
            if (dk < d) {
                d = dk;
                inst = i;
                pin = k;
                found = true;
            }
        }
    }
    return found;
}

Value pinNumber(const Pin& p, std::size_t k) {
    double n = 0;
    if (parseNumber(p.number, n)) return Value::number(n);
    return Value::number(static_cast<double>(k + 1));
}

// The current in the wire piece nearest (x, y): see Branch below.
std::string branch(const Schematic& s, double x, double y) {
    // The nearest wire within reach.
    std::size_t best = s.wires.size();
    double bd = kNear;
    for (std::size_t w = 0; w < s.wires.size(); ++w) {
        double d = distance(x, y, s.wires[w]);
        if (d <= bd && (best == s.wires.size() || d < bd)) {
            bd = d;
            best = w;
        }
    }
    if (best == s.wires.size()) throw ScriptError("Branch: no wire is near the probe point");
    // Every wire split into pieces at the wire ends and pins on its inside.
    std::vector<Point> marks;
    for (const auto& w : s.wires) {
        marks.push_back(w.a);
        marks.push_back(w.b);
    }
    for (const auto& i : s.instances)
        for (std::size_t k = 0; k < i.pins.size(); ++k) marks.push_back(i.pinAt(k));
    std::map<std::pair<long, long>, int> node;
    auto nodeOf = [&node](Point p) {
        auto key = std::make_pair(p.x, p.y);
        auto it = node.find(key);
        if (it == node.end()) it = node.emplace(key, static_cast<int>(node.size())).first;
        return it->second;
    };
    struct Piece {
        int a, b;
        Wire w;
    };
    std::vector<Piece> pieces;
    std::size_t cut = 0;
    double cd = std::numeric_limits<double>::infinity();
    for (std::size_t w = 0; w < s.wires.size(); ++w) {
        const Wire& wire = s.wires[w];
        double dx = wire.b.x - wire.a.x, dy = wire.b.y - wire.a.y;
        std::vector<std::pair<double, Point>> on;  // along the wire from its first end
        for (Point m : marks)
            if (onSegment(m, wire.a, wire.b)) on.push_back({dx * (m.x - wire.a.x) + dy * (m.y - wire.a.y), m});
        std::sort(on.begin(), on.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        for (std::size_t k = 0; k + 1 < on.size(); ++k) {
            if (on[k].second == on[k + 1].second) continue;
            Piece p{nodeOf(on[k].second), nodeOf(on[k + 1].second), Wire{on[k].second, on[k + 1].second}};
            if (w == best) {
                double d = distance(x, y, p.w);
                if (d < cd) {
                    cd = d;
                    cut = pieces.size();
                }
            }
            pieces.push_back(p);
        }
    }
    if (cd == std::numeric_limits<double>::infinity()) throw ScriptError("Branch: the wire has no length");
    // Pins at each node, in instance and pin order.
    std::vector<std::pair<int, std::string>> pins;
    for (const auto& i : s.instances) {
        if (i.ref().empty()) continue;
        for (std::size_t k = 0; k < i.pins.size(); ++k) pins.push_back({nodeOf(i.pinAt(k)), currentName(s, i, k)});
    }
    auto reach = [&](int from) {
        std::set<int> seen{from};
        std::vector<int> todo{from};
        while (!todo.empty()) {
            int n = todo.back();
            todo.pop_back();
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                if (p == cut) continue;
                int other = pieces[p].a == n ? pieces[p].b : (pieces[p].b == n ? pieces[p].a : -1);
                if (other >= 0 && seen.insert(other).second) todo.push_back(other);
            }
        }
        return seen;
    };
    std::set<int> second = reach(pieces[cut].b);
    if (second.count(pieces[cut].a)) throw ScriptError("Branch: the wire is in a loop");
    std::string out;
    for (const auto& [n, name] : pins)
        if (second.count(n)) out += (out.empty() ? "" : "+") + name;
    if (!out.empty()) return out;
    std::set<int> first = reach(pieces[cut].a);
    for (const auto& [n, name] : pins)
        if (first.count(n)) out += "-" + name;
    if (out.empty()) throw ScriptError("Branch: no pin is connected to the wire");
    return out;
}

}  // namespace

void registerProbing(Registry& r, Workbench& wb, Desktop& d, ProbeState& probe) {
    // Probe [PROMPT]: shows the prompt and takes the user's click on the
    // schematic, which becomes the probe point.  A cancel (Escape) is not an
    // error: the probe point is cleared and GetLastError() gives
    // "Probe cancelled".  Without a prompt it only shows the probe cursor.
    r.add(CommandDef{"Probe", 0, 1, {}, [&wb, &d, &probe](Interpreter& in, const CommandArgs& c) {
        if (!d.currentSchematic()) throw ScriptError("Probe: no schematic is open");
        if (c.words.empty()) return;
        json a = wb.ask("Probe", json::array({c.words[0]}));
        if (a.is_array() && a.empty()) {
            probe.has = false;
            in.endQuietly("Probe cancelled");
            return;
        }
        if (!a.is_object() || a.size() != 1 || !a.contains("at") || !a["at"].is_array() || a["at"].size() != 2 ||
            !a["at"][0].is_number() || !a["at"][1].is_number())
            throw HostFault("Probe: the answer must be {\"at\": [x, y]} or [] to cancel");
        probe.has = true;
        probe.x = a["at"][0].get<double>();
        probe.y = a["at"][1].get<double>();
    }});

    // GetNearestNet(): [flat net name, net name, bus flag] of the pin, wire or
    // bus wire nearest the probe point within 20 units (pins before wires
    // before buses on equal distances); empty when nothing is that near.
    r.add(FunctionDef{"GetNearestNet", 0, 0, [&d, &probe](Interpreter&, const Args&) {
        const Schematic* s = d.currentSchematic();
        if (!s || !probe.has) return Value();
        Nets nets = computeNets(*s);
        double best = std::numeric_limits<double>::infinity();
        std::string flat;
        bool bus = false;
        auto consider = [&](double dist, const std::string& name, bool isBus) {
            if (dist <= kNear && dist < best) {
                best = dist;
                flat = name;
                bus = isBus;
            }
        };
        for (std::size_t i = 0; i < s->instances.size(); ++i)
            for (std::size_t k = 0; k < s->instances[i].pins.size(); ++k)
                consider(distance(probe.x, probe.y, s->instances[i].pinAt(k)), nets.pins[i][k], false);
        for (std::size_t w = 0; w < s->wires.size(); ++w) consider(distance(probe.x, probe.y, s->wires[w]), nets.wires[w], false);
        for (const auto& b : s->buses)
            for (const auto& w : b.wires) consider(distance(probe.x, probe.y, w), b.name, true);
        if (best == std::numeric_limits<double>::infinity()) return Value();
        if (!s->netlisted) return Value::texts({"", "", bus ? "1" : "0"});
        return Value::texts({flat, simName(*s, flat), bus ? "1" : "0"});
    }});

    // InstNets(): the net of each pin of the first selected instance, in the
    // order InstPins lists the pins: "0" for ground, else the net's name as
    // the simulator knows it (with the hierarchy prefix); empty when nothing is
    // selected.
    r.add(FunctionDef{"InstNets", 0, 0, [&d](Interpreter&, const Args&) {
        Schematic* s = d.currentSchematic();
        if (!s) return Value();
        auto sel = s->selectedInstances();
        if (sel.empty() || sel[0]->pins.empty()) return Value();
        Nets nets = computeNets(*s);
        std::size_t at = 0;
        while (&s->instances[at] != sel[0]) ++at;
        std::vector<std::string> out;
        for (std::size_t k : pinsInNumberOrder(*sel[0])) out.push_back(simName(*s, nets.pins[at][k]));
        return Value::texts(out);
    }});

    // PinName('distance'): [current name, distance] of the pin (of an instance
    // with a reference) nearest the probe point.  PinName('property',
    // 'handle'): [handle, pin number...] of every such pin at that pin's place.
    r.add(FunctionDef{"PinName", 1, 2, [&d, &probe](Interpreter&, const Args& a) {
        std::string what = lower(argText(a, 0, "PinName"));
        bool dist = what == "distance" && a.size() == 1;
        if (!dist && !(what == "property" && a.size() == 2 && iequals(argText(a, 1, "PinName"), "handle")))
            throw HostFault("PinName: give 'distance', or 'property' and 'handle'");
        const Schematic* s = d.currentSchematic();
        std::size_t inst = 0, pin = 0;
        double dd = 0;
        bool found = s && probe.has && nearestRefPin(*s, probe.x, probe.y, inst, pin, dd);
        if (dist) {
            if (!found) return Value::texts({"", "0"});
            std::string name = s->netlisted ? currentName(*s, s->instances[inst], pin) : std::string();
            return Value::texts({name, formatNumber(dd)});
        }
        if (!found) return Value();
        Point at = s->instances[inst].pinAt(pin);
        std::vector<double> out;
        for (const auto& i : s->instances) {
            if (i.ref().empty()) continue;
            for (std::size_t k = 0; k < i.pins.size(); ++k)
                if (i.pinAt(k) == at) {
                    out.push_back(i.handle);
                    out.push_back(pinNumber(i.pins[k], k).real(0));
                }
        }
        return Value::numbers(std::move(out));
    }});

    // GetConnectedPins([x, y], 'handle'): [handle, pin name...] of every pin
    // on the net of the pin or wire at the point; instances with more pins
    // first, then in instance order.
    r.add(FunctionDef{"GetConnectedPins", 2, 2, [&d](Interpreter&, const Args& a) {
        if (!iequals(argText(a, 1, "GetConnectedPins"), "handle")) throw HostFault("GetConnectedPins: the second argument is 'handle'");
        double x = 0, y = 0;
        if (a[0].size() != 2 || !parseNumber(a[0].textAt(0), x) || !parseNumber(a[0].textAt(1), y))
            throw ScriptError("GetConnectedPins: the point must be [x, y]");
        const Schematic* s = d.currentSchematic();
        if (!s) return Value();
        Nets nets = computeNets(*s);
        std::string net;
        for (std::size_t i = 0; i < s->instances.size() && net.empty(); ++i)
            for (std::size_t k = 0; k < s->instances[i].pins.size(); ++k)
                if (distance(x, y, s->instances[i].pinAt(k)) <= kAtPoint) {
                    net = nets.pins[i][k];
                    break;
                }
        for (std::size_t w = 0; w < s->wires.size() && net.empty(); ++w)
            if (distance(x, y, s->wires[w]) <= kAtPoint) net = nets.wires[w];
        if (net.empty()) return Value();
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < s->instances.size(); ++i) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [s](std::size_t p, std::size_t q) {
            return s->instances[p].pins.size() > s->instances[q].pins.size();
        });
        std::vector<std::string> out;
        for (std::size_t i : order)
            for (std::size_t k = 0; k < s->instances[i].pins.size(); ++k)
                if (nets.pins[i][k] == net) {
                    out.push_back(std::to_string(s->instances[i].handle));
                    out.push_back(s->instances[i].pins[k].name);
                }
        return out.empty() ? Value() : Value::texts(out);
    }});

    // NetWires(NET): the ids (1-based places in the wire list) of the net's wires.
    r.add(FunctionDef{"NetWires", 1, 1, [&d](Interpreter&, const Args& a) {
        std::string net = argText(a, 0, "NetWires");
        const Schematic* s = d.currentSchematic();
        if (!s) return Value();
        Nets nets = computeNets(*s);
        std::vector<double> ids;
        for (std::size_t w = 0; w < nets.wires.size(); ++w)
            if (nets.wires[w] == net) ids.push_back(static_cast<double>(w + 1));
        return ids.empty() ? Value() : Value::numbers(std::move(ids));
    }});

    // WirePoints(ID): [x1, y1, x2, y2] of a wire.
    r.add(FunctionDef{"WirePoints", 1, 1, [&d](Interpreter&, const Args& a) {
        double id = argNumber(a, 0, "WirePoints");
        const Schematic* s = d.currentSchematic();
        if (!s) throw ScriptError("WirePoints: no schematic is open");
        if (id != std::floor(id) || id < 1 || id > static_cast<double>(s->wires.size()))
            throw ScriptError("WirePoints: no wire has id " + formatNumber(id));
        const Wire& w = s->wires[static_cast<std::size_t>(id) - 1];
        return Value::numbers({static_cast<double>(w.a.x), static_cast<double>(w.a.y), static_cast<double>(w.b.x),
                               static_cast<double>(w.b.y)});
    }});

    // Branch(): the current in the wire at the probe point, from its first end
    // to its second, as pin-current names joined by + (the pins reached from
    // the second end) or each preceded by - (from the first end).
    r.add(FunctionDef{"Branch", 0, 0, [&d, &probe](Interpreter&, const Args&) {
        const Schematic* s = d.currentSchematic();
        if (!s) throw ScriptError("Branch: no schematic is open");
        if (!s->netlisted) throw ScriptError("Branch: the schematic has not been netlisted");
        if (!probe.has) throw ScriptError("Branch: there is no probe point");
        return Value::text(branch(*s, probe.x, probe.y));
    }});

    // EvalExpr(TEXT): the value of an expression text, evaluated in the
    // running script's scope; a name no variable holds is a data vector, and
    // may hold '#' (C1#1+Q1#C).  The text is the user's (a measurement's
    // definition): a mistake in it, also an unknown function or a wrong
    // argument count, is an error that /noerr catches.
    r.add(FunctionDef{"EvalExpr", 1, 1, [](Interpreter& in, const Args& a) {
        std::string text = argText(a, 0, "EvalExpr");
        try {
            return in.evaluateText(text, true);
        } catch (const ScriptError& e) {
            throw ScriptError(std::string("EvalExpr: ") + e.what());
        }
    }});

    // NearestInst(PROPERTY): a property of the instance nearest the probe
    // point ('handle': its handle), among the instances with a reference; an
    // instance's distance is the least of its origin's and its pins'. Ties go
    // to the first in instance order.  '' when there is no schematic, no
    // probe point or no instance with a reference, or the instance lacks the
    // property.
    r.add(FunctionDef{"NearestInst", 1, 1, [&d, &probe](Interpreter&, const Args& a) {
        const std::string name = argText(a, 0, "NearestInst");
        const Schematic* s = d.currentSchematic();
        if (!s || !probe.has) return Value::text("");
        const Instance* best = nullptr;
        double bd = std::numeric_limits<double>::infinity();
        for (const auto& i : s->instances) {
            if (i.ref().empty()) continue;
            double di = distance(probe.x, probe.y, i.at);
            for (std::size_t k = 0; k < i.pins.size(); ++k) di = std::min(di, distance(probe.x, probe.y, i.pinAt(k)));
            if (!best || di < bd) {
                best = &i;
                bd = di;
            }
        }
        if (!best) return Value::text("");
        if (iequals(name, "handle")) return Value::number(best->handle);
        return Value::text(best->props.value(name));
    }});

    // ProcessingAccelerator(): 1 while the command running came from a key.
    r.add(FunctionDef{"ProcessingAccelerator", 0, 0,
                      [&probe](Interpreter&, const Args&) { return Value::number(probe.accelerator ? 1 : 0); }});

    // DefineBusPlotDialog(VALUES): the bus plot dialog, answered with the
    // edited values in the same layout, or [] for Cancel.
    r.add(FunctionDef{"DefineBusPlotDialog", 1, 1, [&wb](Interpreter&, const Args& a) {
        json args = json::array();
        for (std::size_t i = 0; i < a[0].size(); ++i) args.push_back(a[0].textAt(i));
        json ans = wb.ask("DefineBusPlotDialog", args);
        if (!ans.is_array()) throw HostFault("DefineBusPlotDialog: the answer must be a list of texts, or [] to cancel");
        if (ans.empty()) return Value();
        if (ans.size() < 8) throw HostFault("DefineBusPlotDialog: the answer needs at least eight values");
        std::vector<std::string> out;
        for (const auto& e : ans) {
            if (e.is_string()) out.push_back(e.get<std::string>());
            else if (e.is_number()) out.push_back(formatNumber(e.get<double>()));
            else throw HostFault("DefineBusPlotDialog: the answer must be a list of texts");
        }
        return Value::texts(out);
    }});
}

}  // namespace vh
