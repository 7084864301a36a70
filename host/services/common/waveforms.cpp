// Waveform built-ins: the attributes a waveform carries (x vector, units,
// physical type), the functions that work along its x values (Mean1, Maxima,
// Minima), and the bus value made from a data group's bit vectors
// (ComposeDigital).  docs/builtins/waveforms.md describes each one.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "../../lang/errors.h"
#include "../groups/groups.h"
#include "workbench.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

std::string num(double d) { return formatNumber(d); }
std::string count(std::size_t n) { return std::to_string(n); }

// ---------------------------------------------------------------- attributes

// The physical type that units stand for; "" for units not in the table.
std::string typeFromUnits(const std::string& units) {
    struct Row {
        const char* type;
        std::vector<const char*> units;
    };
    static const Row table[] = {
        {"Time", {"s", "sec", "secs", "second", "seconds"}},
        {"Frequency", {"hz", "hertz"}},
        {"Voltage", {"v", "volt", "volts"}},
        {"Current", {"a", "amp", "amps"}},
        {"Power", {"w", "watt", "watts"}},
        {"Resistance", {"ohm", "ohms"}},
        {"Conductance", {"sie", "siemens"}},
        {"Capacitance", {"f", "farad", "farads"}},
        {"Inductance", {"h", "henry", "henries"}},
        {"Energy", {"j", "joule", "joules"}},
        {"Charge", {"c", "coulomb", "coulombs"}},
        {"Phase", {"deg", "degrees"}},
    };
    for (const Row& r : table)
        for (const char* u : r.units)
            if (iequals(units, u)) return r.type;
    return "";
}

// A stored physical type wins; otherwise the type the units stand for.
std::string physTypeOf(const Value& v) { return v.physType().empty() ? typeFromUnits(v.units()) : v.physType(); }

// The x vector of v, or for a vector without one the indexes 0..n-1 with v's
// divisions.
Value refOf(const Value& v) {
    if (v.x()) return *v.x();
    std::vector<double> idx(v.size());
    std::iota(idx.begin(), idx.end(), 0.0);
    Value r = Value::numbers(std::move(idx));
    r.setDivisions(v.divisions());
    return r;
}

// The name of v's x vector: the name that a data group gives it (the group
// vector that has this very x vector, then a group vector holding the x
// vector's own elements: current group first); for an x vector made by a
// computation, its physical type ("Time"), else "x".  "" without an x vector.
std::string xNameOf(const Value& v, const DataGroups& data) {
    const auto& x = v.x();
    if (!x) return "";
    std::vector<const DataGroup*> order{&data.current()};
    for (const auto& g : data.groups)
        if (&g != order[0]) order.push_back(&g);
    for (const DataGroup* g : order)
        for (const auto& [name, gv] : g->vectors)
            if (gv.x() == x)
                for (const auto& [vecName, xName] : g->xNames)
                    if (iequals(vecName, name)) return xName;
    for (const DataGroup* g : order)
        for (const auto& [name, gv] : g->vectors)
            if (gv.sharesElements(*x)) return name;
    std::string type = physTypeOf(*x);
    return type.empty() ? "x" : type;
}

// RefName's argument: one text without an x vector names the vector (a
// variable, `:name`, else a vector of the current group); null when nothing
// has that name.  Anything else is the vector itself.
const Value* refNameTarget(Interpreter& in, const DataGroups& data, const Value& v) {
    if (!(v.isString() && v.size() == 1 && !v.x())) return &v;
    const std::string& name = v.str(0);
    if (name.empty()) return nullptr;
    if (const Value* found = in.lookup(name)) return found;
    return name[0] == ':' ? nullptr : data.vector(name);
}

// ---------------------------------------------------------------- along x

struct Span {
    std::size_t begin, end;
};

// [begin, end) of each division of v; start 0 is implied when the list does
// not begin with it.
std::vector<Span> divisionSpans(const Value& v, const char* fn) {
    const std::size_t n = v.size();
    const auto& starts = v.divisions();
    std::vector<Span> out;
    if (starts.empty()) {
        out.push_back({0, n});
        return out;
    }
    std::size_t begin = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t s = starts[k];
        if (s > n) throw ScriptError(std::string(fn) + ": division start " + count(s) + " is beyond the " + count(n) + " points");
        if (s < begin) throw ScriptError(std::string(fn) + ": the division starts are not in order (" + count(s) + " after " + count(begin) + ")");
        if (k == 0 && s == 0) continue;
        out.push_back({begin, s});
        begin = s;
    }
    out.push_back({begin, n});
    return out;
}

// The x positions of v's points, or null when v has no x vector (the index
// is the x).
const double* xPositions(const Value& v, const char* fn) {
    const auto& x = v.x();
    if (!x) return nullptr;
    if (x->size() != v.size())
        throw ScriptError(std::string(fn) + ": the x vector has " + count(x->size()) + " points for " + count(v.size()) + " values");
    if (!x->isNumber() || x->isComplex()) throw ScriptError(std::string(fn) + ": the x vector does not hold real numbers");
    return x->realData();
}

inline double xAt(const double* xs, std::size_t i) { return xs ? xs[i] : static_cast<double>(i); }

// Mean1: per division, the trapezoidal area under the curve divided by the
// x span; a one-point division is its value.
Value mean1(const Value& v) {
    if (v.isString()) throw ScriptError("Mean1: the vector holds text, not numbers");
    if (v.empty()) throw ScriptError("Mean1: the vector is empty");
    const double* xs = xPositions(v, "Mean1");
    const std::vector<Span> spans = divisionSpans(v, "Mean1");
    const bool cplx = v.isComplex();
    const double* re = v.realData();
    const double* im = cplx ? v.imags().data() : nullptr;
    std::vector<double> outRe, outIm;
    for (std::size_t d = 0; d < spans.size(); ++d) {
        const auto [b, e] = spans[d];
        if (b == e) throw ScriptError("Mean1: division " + count(d) + " is empty");
        if (e - b == 1) {
            outRe.push_back(re[b]);
            if (cplx) outIm.push_back(im[b]);
            continue;
        }
        double width = xAt(xs, e - 1) - xAt(xs, b);
        if (width == 0)
            throw ScriptError("Mean1: the x values span nothing (all " + num(xAt(xs, b)) + ")" +
                              (spans.size() > 1 ? " in division " + count(d) : std::string()));
        double areaRe = 0, areaIm = 0;
        for (std::size_t i = b; i + 1 < e; ++i) {
            double dx = xs ? xs[i + 1] - xs[i] : 1.0;
            areaRe += dx * (re[i] + re[i + 1]);
            if (cplx) areaIm += dx * (im[i] + im[i + 1]);
        }
        outRe.push_back(0.5 * areaRe / width);
        if (cplx) outIm.push_back(0.5 * areaIm / width);
    }
    Value r = cplx ? Value::complexes(std::move(outRe), std::move(outIm)) : Value::numbers(std::move(outRe));
    if (!v.divisions().empty()) {
        std::vector<std::size_t> divisions(spans.size());
        std::iota(divisions.begin(), divisions.end(), std::size_t(0));
        r.setDivisions(std::move(divisions));
    }
    r.setUnits(v.units());
    return r;
}

// Which extremes Maxima and Minima keep: beyond one threshold (strictly), or
// within a window of two values (both included, either order).
struct Window {
    bool threshold = true;
    double lo = 0, hi = 0;
};

Window extremaWindow(const Value& w, const char* fn) {
    if (w.empty()) throw ScriptError(std::string(fn) + ": argument 2 is empty");
    if (w.size() > 2) throw ScriptError(std::string(fn) + ": the window is one threshold or two limits, not " + count(w.size()) + " values");
    if (w.isComplex()) throw ScriptError(std::string(fn) + ": the window must be real");
    double a = 0, b = 0;
    if (!w.numberAt(0, a) || (w.size() == 2 && !w.numberAt(1, b)))
        throw ScriptError(std::string(fn) + ": the window must be numbers");
    if (std::isnan(a) || (w.size() == 2 && std::isnan(b))) throw ScriptError(std::string(fn) + ": the window is not a number");
    Window r;
    if (w.size() == 1) {
        r.lo = r.hi = a;
        return r;
    }
    r.threshold = false;
    r.lo = std::min(a, b);
    r.hi = std::max(a, b);
    return r;
}

struct ExtremaOptions {
    bool xsort = false;
    bool interp = true;
};

ExtremaOptions extremaOptions(const Args& a, const char* fn) {
    ExtremaOptions o;
    for (std::size_t i = 2; i < a.size(); ++i) {
        if (!a[i].isString()) throw ScriptError(std::string(fn) + ": options are texts ('xsort', 'noInterp')");
        for (std::size_t k = 0; k < a[i].size(); ++k) {
            const std::string& s = a[i].str(k);
            if (iequals(s, "xsort")) o.xsort = true;
            else if (iequals(s, "nointerp")) o.interp = false;
            else throw ScriptError(std::string(fn) + ": unknown option '" + s + "'");
        }
    }
    return o;
}

// The vertex of the parabola through three points around a strict peak or
// trough; the middle point itself when the x values do not run one way.
inline void vertex(double x0, double y0, double x1, double y1, double x2, double y2, double& xv, double& yv) {
    xv = x1;
    yv = y1;
    const double h0 = x0 - x1, h2 = x2 - x1;
    if (!((h0 < 0 && h2 > 0) || (h0 > 0 && h2 < 0))) return;
    const double s0 = (y0 - y1) / h0, s2 = (y2 - y1) / h2;
    const double a = (s0 - s2) / (h0 - h2);
    if (!(a != 0) || !std::isfinite(a)) return;
    const double b = s0 - a * h0;
    const double t = -b / (2 * a);
    if (!(t >= std::min(h0, h2) && t <= std::max(h0, h2))) return;
    xv = x1 + t;
    yv = y1 - b * b / (4 * a);
}

// One pass over the points [b, e): every local maximum (Max) or minimum,
// a run of equal values counting once.  A first or last point (or a flat run
// at either end) is an extreme when it lies beyond its one neighbour: the
// flats of a pulse's histogram and a low-pass's pass band are peaks.
template <bool Max>
void scanExtrema(const double* y, const double* xs, std::size_t b, std::size_t e, const Window& w, bool interp,
                 std::vector<double>& ox, std::vector<double>& oy) {
    if (e - b < 2) return;
    auto beyond = [](double p, double q) { return Max ? p > q : p < q; };
    auto keep = [&w, beyond](double v) { return w.threshold ? beyond(v, w.lo) : (v >= w.lo && v <= w.hi); };
    // The run start..last, reported at its sample, its middle when flat, or
    // (inside the data, one sample) the vertex of the parabola through it and
    // its neighbours.
    auto report = [&](std::size_t start, std::size_t last) {
        double px = xAt(xs, start), py = y[start];
        if (interp) {
            if (last != start) px = 0.5 * (px + xAt(xs, last));
            else if (start > b && last + 1 < e)
                vertex(xAt(xs, start - 1), y[start - 1], px, py, xAt(xs, last + 1), y[last + 1], px, py);
        }
        if (keep(py)) {
            ox.push_back(px);
            oy.push_back(py);
        }
    };
    double prev = y[b];
    bool rising = !std::isnan(prev);  // the last change was towards the extreme (the start counts as one)
    std::size_t start = b;            // where the current run of equal values began
    for (std::size_t i = b + 1; i < e; ++i) {
        const double c = y[i];
        if (beyond(c, prev)) {
            rising = true;
            start = i;
        } else if (beyond(prev, c)) {
            if (rising) report(start, i - 1);
            rising = false;
        } else if (c != prev) {
            rising = false;  // NaN: no extreme reaches across it
        }
        prev = c;
    }
    if (rising && start > b) report(start, e - 1);
}

// Puts the extremes [b, e) in order: by x ascending (equal x keep their
// order, NaN x last), or by value, largest maximum or deepest minimum first
// (equal values by x ascending).
void orderExtrema(std::vector<double>& ox, std::vector<double>& oy, std::size_t b, std::size_t e, bool byX, bool largestFirst) {
    if (e - b < 2) return;
    const std::vector<double>& src = byX ? ox : oy;
    const double sign = !byX && largestFirst ? -1.0 : 1.0;
    bool sorted = true;
    for (std::size_t i = b + 1; i < e && sorted; ++i)
        sorted = sign * src[i - 1] < sign * src[i] || (src[i] == src[i - 1] && (byX || ox[i - 1] <= ox[i]));
    if (sorted) return;
    struct Keyed {
        double key;
        std::size_t at;
    };
    std::vector<Keyed> keys(e - b);
    for (std::size_t i = b; i < e; ++i) keys[i - b] = {sign * src[i], i};
    // NaN (only x can be) after every number.
    auto before = [](double p, double q) { return p < q || (!std::isnan(p) && std::isnan(q)); };
    std::sort(keys.begin(), keys.end(), [&](const Keyed& p, const Keyed& q) {
        if (before(p.key, q.key)) return true;
        if (before(q.key, p.key)) return false;
        if (!byX) {
            if (before(ox[p.at], ox[q.at])) return true;
            if (before(ox[q.at], ox[p.at])) return false;
        }
        return p.at < q.at;
    });
    std::vector<double> sx(keys.size()), sy(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        sx[k] = ox[keys[k].at];
        sy[k] = oy[keys[k].at];
    }
    std::copy(sx.begin(), sx.end(), ox.begin() + static_cast<std::ptrdiff_t>(b));
    std::copy(sy.begin(), sy.end(), oy.begin() + static_cast<std::ptrdiff_t>(b));
}

// Maxima and Minima: the values of the extremes with their x positions as
// the x vector, per division.
template <bool Max>
Value extrema(const Args& a, const char* fn) {
    const Value& v = a[0];
    if (v.isString()) throw ScriptError(std::string(fn) + ": the vector holds text, not numbers");
    if (v.isComplex()) throw ScriptError(std::string(fn) + ": complex values have no order (take mag() first)");
    const Window w = extremaWindow(a[1], fn);
    const ExtremaOptions o = extremaOptions(a, fn);
    const double* xs = xPositions(v, fn);
    const std::vector<Span> spans = divisionSpans(v, fn);
    const double* y = v.realData();
    std::vector<double> ox, oy;
    std::vector<std::size_t> starts;
    for (const Span& s : spans) {
        std::size_t first = oy.size();
        starts.push_back(first);
        scanExtrema<Max>(y, xs, s.begin, s.end, w, o.interp, ox, oy);
        orderExtrema(ox, oy, first, oy.size(), o.xsort, Max);
    }
    Value x = Value::numbers(std::move(ox));
    Value r = Value::numbers(std::move(oy));
    if (v.x()) {
        x.setUnits(v.x()->units());
        x.setPhysType(v.x()->physType());
    }
    if (!v.divisions().empty()) {
        x.setDivisions(starts);
        r.setDivisions(std::move(starts));
    }
    r.setX(std::make_shared<const Value>(std::move(x)));
    r.setUnits(v.units());
    r.setPhysType(v.physType());
    return r;
}

// ---------------------------------------------------------------- digital

// A bit number of ComposeDigital's range: a whole number from 0 to 31.
int bitNumber(const Value& range, std::size_t i) {
    double d = 0;
    if (!range.numberAt(i, d) || range.isComplex() || !(d >= 0 && d <= 31) || d != std::floor(d))
        throw ScriptError("ComposeDigital: the bits must be whole numbers from 0 to 31, not '" + range.textAt(i) + "'");
    return static_cast<int>(d);
}

bool sameX(const Value& p, const Value& q) {
    const auto &xp = p.x(), &xq = q.x();
    if (xp == xq) return true;
    if (!xp || !xq) return false;
    if (xp->sharesElements(*xq)) return true;
    if (xp->size() != xq->size() || !xp->isNumber() || !xq->isNumber()) return false;
    for (std::size_t i = 0; i < xp->size(); ++i)
        if (!(xp->real(i) == xq->real(i))) return false;
    return true;
}

// ComposeDigital(bus, [first, last][, 'holdInvalid']): per point, the number
// whose bit k - first is the state of the vector bus#k.  A state is 0 or 1;
// any other value is invalid and makes the point NaN, or with holdInvalid
// the last valid number of the division (0 before the first).
Value composeDigital(const DataGroups& data, const Args& a) {
    std::string bus = argText(a, 0, "ComposeDigital");
    if (!a[0].isString()) throw ScriptError("ComposeDigital: the bus name must be a text");
    if (!bus.empty() && bus[0] == ':') bus.erase(0, 1);
    if (bus.empty()) throw ScriptError("ComposeDigital: the bus name is empty");
    const Value& range = a[1];
    if (range.size() != 2) throw ScriptError("ComposeDigital: the bits are given as [first, last]");
    int first = bitNumber(range, 0), last = bitNumber(range, 1);
    if (last < first)
        throw ScriptError("ComposeDigital: the last bit (" + std::to_string(last) + ") is below the first (" + std::to_string(first) + ")");
    bool hold = false;
    if (a.size() > 2) {
        if (!a[2].isString()) throw ScriptError("ComposeDigital: the option is a text ('holdInvalid')");
        for (std::size_t k = 0; k < a[2].size(); ++k) {
            if (!iequals(a[2].str(k), "holdinvalid")) throw ScriptError("ComposeDigital: unknown option '" + a[2].str(k) + "'");
            hold = true;
        }
    }
    std::vector<const Value*> bits;
    for (int k = first; k <= last; ++k) {
        std::string name = bus + "#" + std::to_string(k);
        const Value* b = data.vector(name);
        if (!b) throw ScriptError("ComposeDigital: no vector '" + name + "'");
        if (!b->isNumber() || b->isComplex()) throw ScriptError("ComposeDigital: '" + name + "' does not hold logic states");
        if (!bits.empty()) {
            const Value& b0 = *bits[0];
            const std::string name0 = bus + "#" + std::to_string(first);
            if (b->size() != b0.size())
                throw ScriptError("ComposeDigital: '" + name + "' has " + count(b->size()) + " points and '" + name0 + "' " + count(b0.size()));
            if (!sameX(*b, b0) || b->divisions() != b0.divisions())
                throw ScriptError("ComposeDigital: '" + name + "' and '" + name0 + "' are not sampled at the same x values");
        }
        bits.push_back(b);
    }
    const Value& b0 = *bits[0];
    const std::size_t n = b0.size();
    std::vector<const double*> states;
    for (const Value* b : bits) states.push_back(b->realData());
    std::vector<double> out(n);
    for (const Span& s : divisionSpans(b0, "ComposeDigital")) {
        double held = 0;
        for (std::size_t i = s.begin; i < s.end; ++i) {
            double code = 0, weight = 1;
            bool valid = true;
            for (const double* st : states) {
                if (st[i] == 1) code += weight;
                else if (st[i] != 0) valid = false;
                weight *= 2;
            }
            if (valid) held = code;
            out[i] = valid ? code : hold ? held : std::nan("");
        }
    }
    Value r = Value::numbers(std::move(out));
    r.setX(b0.x());
    r.setDivisions(b0.divisions());
    return r;
}

}  // namespace

void registerWaveforms(Registry& reg, Workbench&, DataGroups& data) {
    reg.add(FunctionDef{"Ref", 1, 1, [](Interpreter&, const Args& a) { return refOf(a[0]); }});

    reg.add(FunctionDef{"RefName", 1, 1, [&data](Interpreter& in, const Args& a) {
        const Value* v = refNameTarget(in, data, a[0]);
        return Value::text(v ? xNameOf(*v, data) : std::string());
    }});

    reg.add(FunctionDef{"Units", 1, 1, [](Interpreter&, const Args& a) { return Value::text(a[0].units()); }});

    // SetUnits(v, units): v with those units; a stored physical type goes, so
    // that the type follows the new units.
    reg.add(FunctionDef{"SetUnits", 2, 2, [](Interpreter&, const Args& a) {
        if (a[1].size() != 1 || !a[1].isString()) throw ScriptError("SetUnits: the units must be one text");
        Value r = a[0];
        r.setUnits(a[1].str(0));
        r.setPhysType("");
        return r;
    }});

    // XY(y, x): y plotted against x: y's values and units on x as its x
    // vector (x keeps its own units); the divisions of y, else of x.
    reg.add(FunctionDef{"XY", 2, 2, [](Interpreter&, const Args& a) {
        const Value &y = a[0], &x = a[1];
        if (y.isString() || x.isString()) throw ScriptError("XY: both vectors must be numeric");
        if (x.isComplex()) throw ScriptError("XY: the x values must be real");
        if (x.size() != y.size())
            throw ScriptError("XY: " + std::to_string(y.size()) + " values for " + std::to_string(x.size()) + " x values");
        Value r = y;
        Value xv = x;
        xv.setX(nullptr);
        if (!y.divisions().empty()) xv.setDivisions(y.divisions());
        else if (!x.divisions().empty()) r.setDivisions(x.divisions());
        r.setX(std::make_shared<const Value>(std::move(xv)));
        return r;
    }});

    reg.add(FunctionDef{"PhysType", 1, 1, [](Interpreter&, const Args& a) { return Value::text(physTypeOf(a[0])); }});

    reg.add(FunctionDef{"Mean1", 1, 1, [](Interpreter&, const Args& a) { return mean1(a[0]); }});

    reg.add(FunctionDef{"Maxima", 2, 4, [](Interpreter&, const Args& a) { return extrema<true>(a, "Maxima"); }});
    reg.add(FunctionDef{"Minima", 2, 4, [](Interpreter&, const Args& a) { return extrema<false>(a, "Minima"); }});

    reg.add(FunctionDef{"ComposeDigital", 2, 3, [&data](Interpreter&, const Args& a) { return composeDigital(data, a); }});
}

}  // namespace vh
