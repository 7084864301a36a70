// Markers placed on the schematic (the bias markers, the fixed probes) and
// what their scripts read: references given to instances (Anno), instances by
// property (Instances), where an instance's pins are (GetInstancePinLocs) and
// which pins stand at a point (GetInstsAtPoint).  docs/schematic.md.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "../../lang/errors.h"
#include "schematic_family.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

constexpr double kAtPoint = 0.5;  // a pin "at" a point

// A reference that still has to be given: its prefix holds '?'.
bool unassigned(const std::string& ref) { return ref.find('?') != std::string::npos; }

// The prefix that numbers a reference like `ref`: "VM3" gives "VM?".
std::string numberingPrefix(const std::string& ref) {
    if (unassigned(ref)) return ref;
    std::size_t end = ref.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(ref[end - 1]))) --end;
    return ref.substr(0, end) + "?";
}

// Anno: gives the next free number of its prefix to every instance (with the
// property `only`, when not empty) whose reference is unassigned or repeats
// one that another instance keeps.  Instances without a reference are left
// alone.
// By position: top to bottom, then left to right; otherwise in instance order.
bool annotate(Schematic& s, const std::string& only, bool byPosition) {
    std::vector<std::size_t> order;
    std::set<std::string> kept;  // references that stay, lower case
    for (std::size_t i = 0; i < s.instances.size(); ++i) {
        const Instance& inst = s.instances[i];
        if (inst.ref().empty()) continue;
        if (only.empty() || inst.props.get(only)) order.push_back(i);
        else kept.insert(lower(inst.ref()));
    }
    if (byPosition)
        std::stable_sort(order.begin(), order.end(), [&s](std::size_t a, std::size_t b) {
            const Point& p = s.instances[a].at;
            const Point& q = s.instances[b].at;
            return p.y != q.y ? p.y < q.y : p.x < q.x;
        });
    // The first of a repeated reference keeps it; the later ones are renumbered.
    std::vector<std::size_t> renumber;
    for (std::size_t i : order) {
        std::string ref = s.instances[i].ref();
        if (unassigned(ref) || !kept.insert(lower(ref)).second) renumber.push_back(i);
    }
    for (std::size_t i : renumber) {
        Instance& inst = s.instances[i];
        std::string prefix = numberingPrefix(inst.ref());
        // nextReference passes over every reference in the schematic, so a
        // repeated one must not count as taken by the instance itself.
        inst.props.set("ref", "");
        inst.props.set("ref", nextReference(prefix, s));
    }
    return !renumber.empty();
}

Schematic* current(Desktop& d) { return d.currentSchematic(); }

// An instance handle given as a number or a text of digits.
int handleArg(const Args& a, std::size_t i, const char* fn) {
    double h = argNumber(a, i, fn);
    if (h != std::floor(h) || h < 0 || h > 2e9) throw ScriptError(std::string(fn) + ": '" + argText(a, i, fn) + "' is not a handle");
    return static_cast<int>(h);
}

double pinNumber(const Pin& p, std::size_t k) {
    double n = 0;
    if (parseNumber(p.number, n)) return n;
    return static_cast<double>(k + 1);
}

}  // namespace

void registerMarkers(Registry& r, Desktop& d) {
    // Anno [/bypos] [/nopaint] [/prop NAME]: gives references.  Every instance
    // with a `ref` (with /prop, only those that have the property NAME) whose
    // reference is unassigned ("VM?") or repeats one that another instance
    // keeps gets the next free number of its prefix ("VM?" or the reference
    // without its digits).  With /bypos they are numbered top to bottom, then
    // left to right; otherwise in instance order.  /nopaint only spares the
    // view its repaint.  Without a schematic it does nothing.
    r.add(CommandDef{"Anno", 0, 0, {{"bypos"}, {"nopaint"}, {"prop", true}}, [&d](Interpreter&, const CommandArgs& c) {
        Schematic* s = current(d);
        if (!s) return;
        std::string only = c.has("prop") ? c.arg("prop") : std::string();
        if (c.has("prop") && only.empty()) throw ScriptError("Anno: /prop needs a property name");
        if (annotate(*s, only, c.has("bypos"))) s->modified = true;
    }});

    // Instances(NAME): the reference of every instance of the current
    // schematic that has the property NAME, in instance order ('' for one
    // without a reference).  None, or no schematic: one empty text.
    r.add(FunctionDef{"Instances", 1, 1, [&d](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "Instances");
        std::vector<std::string> out;
        if (Schematic* s = current(d))
            for (const Instance& i : s->instances)
                if (i.props.get(name)) out.push_back(i.ref());
        if (out.empty()) out.emplace_back();
        return Value::texts(out);
    }});

    // GetInstancePinLocs([KIND, ID [, 'absolute']]): [x1, y1, x2, y2...] of
    // an instance's pins in pin-number order: of the first selected instance
    // (no arguments, or KIND '') or of the instance with handle ID (KIND
    // 'handle').  Offsets from the instance's origin as it is turned, or with
    // 'absolute' places on the sheet.  Empty when there is no such instance
    // selected or it has no pins; an unknown handle is an error.
    r.add(FunctionDef{"GetInstancePinLocs", 0, 3, [&d](Interpreter&, const Args& a) {
        const char* fn = "GetInstancePinLocs";
        if (a.size() == 1) throw HostFault("GetInstancePinLocs: give no argument, or KIND, ID and optionally 'absolute'");
        std::string kind = a.empty() ? std::string() : argText(a, 0, fn);
        bool absolute = false;
        if (a.size() == 3) {
            std::string how = argText(a, 2, fn);
            if (!iequals(how, "absolute")) throw HostFault("GetInstancePinLocs: the third argument is 'absolute', not '" + how + "'");
            absolute = true;
        }
        if (!kind.empty() && !iequals(kind, "handle"))
            throw HostFault("GetInstancePinLocs: the kind '" + kind + "' is not modelled (give '' or 'handle')");
        Schematic* s = current(d);
        if (!s) return Value();
        const Instance* inst = nullptr;
        if (kind.empty()) {
            auto sel = s->selectedInstances();
            if (!sel.empty()) inst = sel[0];
        } else {
            int h = handleArg(a, 1, fn);
            inst = s->instance(h);
            if (!inst) throw ScriptError("GetInstancePinLocs: no instance has handle " + argText(a, 1, fn));
        }
        if (!inst || inst->pins.empty()) return Value();
        std::vector<double> out;
        for (std::size_t k : pinsInNumberOrder(*inst)) {
            Point p = absolute ? inst->pinAt(k) : orient(Point{inst->pins[k].x, inst->pins[k].y}, inst->orientation);
            out.push_back(static_cast<double>(p.x));
            out.push_back(static_cast<double>(p.y));
        }
        return Value::numbers(std::move(out));
    }});

    // GetInstsAtPoint([x, y], 'handle'): [handle, pin number, ...] of every
    // pin of every instance standing at the point, in instance and pin order;
    // empty when none (or no schematic).
    r.add(FunctionDef{"GetInstsAtPoint", 2, 2, [&d](Interpreter&, const Args& a) {
        const char* fn = "GetInstsAtPoint";
        std::string kind = argText(a, 1, fn);
        if (!iequals(kind, "handle")) throw HostFault("GetInstsAtPoint: the second argument is 'handle', not '" + kind + "'");
        double x = 0, y = 0;
        if (a[0].size() != 2 || !a[0].numberAt(0, x) || !a[0].numberAt(1, y))
            throw ScriptError("GetInstsAtPoint: the point must be [x, y]");
        Schematic* s = current(d);
        if (!s) return Value();
        std::vector<double> out;
        for (const Instance& i : s->instances)
            for (std::size_t k = 0; k < i.pins.size(); ++k) {
                Point p = i.pinAt(k);
                if (std::hypot(x - p.x, y - p.y) <= kAtPoint) {
                    out.push_back(i.handle);
                    out.push_back(pinNumber(i.pins[k], k));
                }
            }
        return out.empty() ? Value() : Value::numbers(std::move(out));
    }});
}

}  // namespace vh
