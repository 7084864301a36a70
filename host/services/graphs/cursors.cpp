// Cursors and the other graph objects (cursors.h).
#include "cursors.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>

#include "../../lang/errors.h"

namespace vh::cursors {

namespace {

// Object type names, always compared without regard to case through isType.
const char* kCursor = "Crosshair";
const char* kCursorDimension = "CrosshairDimension";

// Returns the error rather than throwing it, so callers write throw fail(...); the message is
// prefixed with "FN: ".
ScriptError fail(const char* fn, const std::string& what) { return ScriptError(std::string(fn) + ": " + what); }

bool isType(const GraphObject& o, const char* type) { return iequals(o.type, type); }

// The magnitude for complex data, the real part otherwise: a point 3+4i gives 5. This is the y a
// cursor shows.
double magAt(const Value& v, std::size_t i) {
    return v.isComplex() ? std::abs(std::complex<double>(v.real(i), v.imag(i))) : v.real(i);
}

// The x of point i comes from the attached x vector when there is one; otherwise it is the index
// itself, so point 7 has x 7.
double xAt(const Value& v, std::size_t i) {
    double x = static_cast<double>(i);
    if (v.x()) v.x()->numberAt(i, x);
    return x;
}

// One of the words a property takes, any case, given back as spelt here.
bool oneOf(const std::string& value, std::initializer_list<const char*> words, std::string& out) {
    // out takes the spelling from the list, so "on" is stored as "On".
    for (const char* w : words)
        if (iequals(value, w)) {
            out = w;
            return true;
        }
    return false;
}

// Joins the words with ", " for error messages, for example "Auto, Internal, External".
std::string wordsOf(std::initializer_list<const char*> words) {
    std::string s;
    for (const char* w : words) s += (s.empty() ? "" : ", ") + std::string(w);
    return s;
}

// nullptr when the cursor has no Curve property, when that property is empty, or when the graph
// has no such curve.
const Curve* curveOf(Graph& g, const GraphObject& cursor) {
    const std::string* id = cursor.props.get("Curve");
    return id && !id->empty() ? g.curve(*id) : nullptr;
}

// Unparsable text leaves 0 and a negative number becomes 0; a fraction is truncated, so "2.7"
// gives run 2.
std::size_t runOf(const GraphObject& cursor) {
    double r = 0;
    parseNumber(cursor.props.value("Run"), r);
    return r < 0 ? 0 : static_cast<std::size_t>(r);
}

}  // namespace

// The shortest %g precision from 1 to 17 that reads back equal: 0.1 stops at precision 1 as "0.1",
// while 1.0/3 needs more digits. A value that never matches, such as NaN, keeps the 17-digit text.
std::string number(double v) {
    char buf[40];
    for (int p = 1; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// The divisions are the start offsets of the runs; a value with none is a single run.
std::size_t runCount(const Value& data) { return data.divisions().empty() ? 1 : data.divisions().size(); }

// Copies the points of run r, from div[r] up to the next division or the end, together with their
// x values. The copy is a new value that carries its own x vector and the data's units. With
// divisions {0, 5, 9} and 12 points, run 1 is points 5 to 8 and run 2 is points 9 to 11. Callers
// keep r below runCount.
Value run(const Value& data, std::size_t r) {
    const auto& div = data.divisions();
    // A curve of one run that has its x vector is its own run: shared, not copied.
    if (div.size() <= 1 && data.x() && data.isNumber()) return data;
    std::size_t from = 0, to = data.size();
    if (!div.empty()) {
        from = div[r];
        to = r + 1 < div.size() ? div[r + 1] : data.size();
    }
    // A division beyond the end shortens the run or empties it; n is 0 whenever from is not below
    // to.
    to = std::min(to, data.size());
    std::size_t n = to > from ? to - from : 0;
    std::vector<double> re, im, xs;
    re.reserve(n);
    xs.reserve(n);
    if (data.isComplex()) im.reserve(n);
    for (std::size_t i = from; i < to; ++i) {
        re.push_back(data.real(i));
        if (data.isComplex()) im.push_back(data.imag(i));
        xs.push_back(xAt(data, i));
    }
    Value out = data.isComplex() ? Value::complexes(std::move(re), std::move(im)) : Value::numbers(std::move(re));
    Value x = Value::numbers(std::move(xs));
    // Index x values get units only when the data had an x vector to take them from.
    if (data.x()) x.setUnits(data.x()->units());
    out.setX(std::make_shared<const Value>(std::move(x)));
    out.setUnits(data.units());
    return out;
}

// The first and last x of the run, and {0, 0} when it is empty.
std::pair<double, double> xRange(const Value& r) {
    if (r.empty()) return {0, 0};
    return {xAt(r, 0), xAt(r, r.size() - 1)};
}

// Linear interpolation of the magnitude at x. An x before the first point gives the first point,
// and an x past the last gives the last. With points (0, 10) and (2, 20), x = 1.5 gives 10 + 10 ×
// 1.5 / 2 = 17.5.
double valueAt(const Value& r, double x) {
    std::size_t n = r.size();
    if (n == 0) return 0;
    if (x <= xAt(r, 0)) return magAt(r, 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        double x0 = xAt(r, i), x1 = xAt(r, i + 1);
        // An exact hit on a point returns that point's value without interpolating.
        if (x == x1) return magAt(r, i + 1);
        if (x > x0 && x < x1) return magAt(r, i) + (magAt(r, i + 1) - magAt(r, i)) * (x - x0) / (x1 - x0);
    }
    return magAt(r, n - 1);
}

// The main cursor is the object that the graph's MainCursor property names, and only when that
// object exists and is a Crosshair; a stale id gives nullptr. Code here treats a non-null main
// cursor as meaning the cursors are on.
GraphObject* mainCursor(Graph& g) {
    const std::string* id = g.props.get("MainCursor");
    GraphObject* o = id && !id->empty() ? g.object(*id) : nullptr;
    return o && isType(*o, kCursor) ? o : nullptr;
}

GraphObject* refCursor(Graph& g) {
    const std::string* id = g.props.get("RefCursor");
    GraphObject* o = id && !id->empty() ? g.object(*id) : nullptr;
    return o && isType(*o, kCursor) ? o : nullptr;
}

// Appends a Crosshair carrying the full set of default cursor properties, with X and Y written
// through number. Dimensions starts empty and is filled by refreshDimensions.
GraphObject& makeCursor(Graph& g, const std::string& id, const std::string& label, const std::string& curve, std::size_t r,
                        double x, double y, bool smallCursor) {
    GraphObject o;
    o.id = id;
    o.type = kCursor;
    o.props.set("Label", label);
    o.props.set("Curve", curve);
    o.props.set("LineStyle", "");
    o.props.set("Frozen", "Off");
    o.props.set("Hidden", "false");
    // The small-cursor option gives Style Cursor; otherwise the style is Crosshair.
    o.props.set("Style", smallCursor ? "Cursor" : "Crosshair");
    o.props.set("Dimensions", "");
    o.props.set("Run", std::to_string(r));
    o.props.set("X", number(x));
    o.props.set("Y", number(y));
    g.objects.push_back(std::move(o));
    return g.objects.back();
}

// A dimension measures from cursor from to cursor to. The vertical one labels the y values (%y1%,
// %y2%) and the horizontal one the x values.
GraphObject& makeDimension(Graph& g, const std::string& id, const std::string& from, const std::string& to, bool vertical) {
    GraphObject o;
    o.id = id;
    o.type = kCursorDimension;
    o.props.set("Crosshair1", from);
    o.props.set("Crosshair2", to);
    o.props.set("Vertical", vertical ? "1" : "0");
    o.props.set("Label1", vertical ? "%y1%" : "%x1%");
    o.props.set("Label2", vertical ? "%y2%" : "%x2%");
    o.props.set("Font", "");
    o.props.set("Style", "Auto");
    g.objects.push_back(std::move(o));
    return g.objects.back();
}

// Rebuilds each cursor's Dimensions property as the comma-separated ids, in object order, of every
// dimension that names it at either end. Each change to the set of cursors or dimensions calls
// this so the lists stay current.
void refreshDimensions(Graph& g) {
    for (auto& c : g.objects) {
        if (!isType(c, kCursor)) continue;
        std::string list;
        for (const auto& d : g.objects)
            if (isType(d, kCursorDimension) &&
                (d.props.value("Crosshair1") == c.id || d.props.value("Crosshair2") == c.id))
                list += (list.empty() ? "" : ",") + d.id;
        c.props.set("Dimensions", list);
    }
}

// If the cursors are on, this removes every cursor and dimension, added crosshairs included, and
// clears both ids. Otherwise it puts main cursor A at the middle point of run 0 of the first curve
// and reference cursor B at its first point, joined by a horizontal and a vertical dimension. With
// 5 points the middle index is (5 − 1) / 2 = 2, and with 4 points it is 1.
void toggle(Graph& g, bool smallCursor) {
    if (mainCursor(g)) {
        g.objects.erase(std::remove_if(g.objects.begin(), g.objects.end(),
                                       [](const GraphObject& o) { return isType(o, kCursor) || isType(o, kCursorDimension); }),
                        g.objects.end());
        g.props.set("MainCursor", "");
        g.props.set("RefCursor", "");
        return;
    }
    // With no curves, or an empty first run, the cursors stay off.
    if (g.curves.empty()) return;
    const Curve& c = g.curves.front();
    Value r = run(c.data, 0);
    if (r.empty()) return;
    std::size_t mid = (r.size() - 1) / 2;
    // Both ids are taken before either cursor is made, because the dimensions need both.
    std::string mainId = g.newId(), refId = g.newId();
    makeCursor(g, mainId, "A", c.id, 0, xAt(r, mid), magAt(r, mid), smallCursor);
    makeCursor(g, refId, "B", c.id, 0, xAt(r, 0), magAt(r, 0), smallCursor);
    makeDimension(g, g.newId(), refId, mainId, false);
    makeDimension(g, g.newId(), refId, mainId, true);
    g.props.set("MainCursor", mainId);
    g.props.set("RefCursor", refId);
    refreshDimensions(g);
}

// Adds a cursor at the first point of run 0 of the given curve, with two dimensions from the
// reference cursor. It returns {cursor, horizontal, vertical}. It returns nothing when the cursors
// are off, the curve is unknown, the run is empty or the limit is reached.
std::vector<std::string> addCursor(Graph& g, const std::string& curveId, bool smallCursor) {
    GraphObject* ref = refCursor(g);
    const Curve* c = curveId.empty() ? nullptr : g.curve(curveId);
    if (!mainCursor(g) || !ref || !c) return {};
    std::size_t count = 0;
    for (const auto& o : g.objects) count += isType(o, kCursor);
    // The count includes cursors A and B; a maxCursors of 0 or less means no limit.
    if (g.maxCursors > 0 && count >= static_cast<std::size_t>(g.maxCursors)) return {};
    Value r = run(c->data, 0);
    if (r.empty()) return {};
    // The reference id is taken as text before anything is appended, so the later calls do not
    // read through ref.
    std::string refId = ref->id, id = g.newId(), h = g.newId(), v = g.newId();
    makeCursor(g, id, "", c->id, 0, xAt(r, 0), magAt(r, 0), smallCursor);
    makeDimension(g, h, refId, id, false);
    makeDimension(g, v, refId, id, true);
    refreshDimensions(g);
    return {id, h, v};
}

// Removing a cursor also removes every dimension attached to it, so no dimension is left pointing
// at a missing cursor. Any other object is removed by its id alone.
void remove(Graph& g, const std::string& id, const char* fn) {
    GraphObject* o = g.object(id);
    if (!o) throw fail(fn, "there is no graph object '" + id + "' on the current graph");
    if (isType(*o, kCursor)) {
        // The main and reference cursors leave only through toggle, which keeps MainCursor and
        // RefCursor valid.
        if (o == mainCursor(g) || o == refCursor(g))
            throw fail(fn, "the main and reference cursors go only with the cursors (Cursormode toggle)");
        g.objects.erase(std::remove_if(g.objects.begin(), g.objects.end(),
                                       [&id](const GraphObject& d) {
                                           return d.id == id || (isType(d, kCursorDimension) && (d.props.value("Crosshair1") == id ||
                                                                                                 d.props.value("Crosshair2") == id));
                                       }),
                        g.objects.end());
    } else {
        g.objects.erase(std::remove_if(g.objects.begin(), g.objects.end(), [&id](const GraphObject& d) { return d.id == id; }),
                        g.objects.end());
    }
    refreshDimensions(g);
}

namespace {

// Label and LineStyle take any text. The enumerated properties store the listed spelling. Curve,
// Run and X each re-place the cursor and compute Y again from the curve. Y, Dimensions and names
// starting with * are refused.
void setCursorProperty(Graph& g, GraphObject& o, const std::string& name, const std::string& value, const char* fn) {
    std::string word;
    auto refuse = [&](const std::string& why) { return fail(fn, "property " + name + " " + why); };
    if (iequals(name, "Label") || iequals(name, "LineStyle")) {
        o.props.set(name, value);
    } else if (iequals(name, "Frozen")) {
        if (!oneOf(value, {"On", "Off"}, word)) throw refuse("takes On or Off, not '" + value + "'");
        o.props.set("Frozen", word);
    } else if (iequals(name, "Hidden")) {
        if (!oneOf(value, {"true", "false"}, word)) throw refuse("takes true or false, not '" + value + "'");
        o.props.set("Hidden", word);
    } else if (iequals(name, "Style")) {
        if (!oneOf(value, {"Crosshair", "Cursor"}, word)) throw refuse("takes Crosshair or Cursor, not '" + value + "'");
        o.props.set("Style", word);
    } else if (iequals(name, "Curve") || iequals(name, "Run") || iequals(name, "X")) {
        std::string curveId = o.props.value("Curve");
        std::size_t r = runOf(o);
        double x = 0;
        parseNumber(o.props.value("X"), x);
        if (iequals(name, "Curve")) {
            if (value.empty() || !g.curve(value)) throw refuse("takes a curve of the graph, not '" + value + "'");
            curveId = value;
            r = 0;
        }
        const Curve* c = curveId.empty() ? nullptr : g.curve(curveId);
        if (!c) throw refuse("cannot be written: the cursor has no curve");
        if (iequals(name, "Run")) {
            double d = 0;
            if (!parseNumber(value, d) || d < 0 || d != std::floor(d) || d >= static_cast<double>(runCount(c->data)))
                throw refuse("takes a run of the curve, 0 to " + std::to_string(runCount(c->data) - 1) + ", not '" + value + "'");
            r = static_cast<std::size_t>(d);
        }
        Value data = run(c->data, r);
        auto range = xRange(data);
        // An X written directly is refused when it lies outside the run, not clamped.
        if (iequals(name, "X")) {
            if (!parseNumber(value, x)) throw refuse("takes a number, not '" + value + "'");
            if (x < range.first || x > range.second) throw refuse("takes an x within the curve, not '" + value + "'");
        }
        // The clamping only matters for Curve and Run changes, since a written X has already been
        // checked.
        x = std::min(std::max(x, range.first), range.second);
        o.props.set("Curve", curveId);
        o.props.set("Run", std::to_string(r));
        o.props.set("X", number(x));
        // Y is always derived from the data here, as the interpolated magnitude at x.
        o.props.set("Y", number(valueAt(data, x)));
    } else if (iequals(name, "Y") || iequals(name, "Dimensions") || name.rfind('*', 0) == 0) {
        throw refuse("is kept by the host and cannot be written");
    } else {
        throw fail(fn, "a cursor has no property '" + name + "'");
    }
}

// Each end of a dimension must be an existing cursor and must differ from the other end. The id is
// stored as the object spells it.
void setDimensionProperty(Graph& g, GraphObject& o, const std::string& name, const std::string& value, const char* fn) {
    std::string word;
    auto refuse = [&](const std::string& why) { return fail(fn, "property " + name + " " + why); };
    if (iequals(name, "Crosshair1") || iequals(name, "Crosshair2")) {
        std::string canonical = iequals(name, "Crosshair1") ? "Crosshair1" : "Crosshair2";
        std::string other = o.props.value(canonical == "Crosshair1" ? "Crosshair2" : "Crosshair1");
        GraphObject* c = g.object(value);
        if (!c || !isType(*c, kCursor)) throw refuse("takes a cursor of the graph, not '" + value + "'");
        if (c->id == other) throw refuse("cannot name the cursor at the other end");
        o.props.set(canonical, c->id);
        // Changing an end moves the dimension between cursors' Dimensions lists.
        refreshDimensions(g);
    } else if (iequals(name, "Vertical")) {
        if (value != "0" && value != "1") throw refuse("takes 0 or 1, not '" + value + "'");
        o.props.set("Vertical", value);
    } else if (iequals(name, "Label1") || iequals(name, "Label2") || iequals(name, "Font")) {
        o.props.set(name, value);
    } else if (iequals(name, "Style")) {
        // The same list is used to match the value and to word the error.
        auto styles = {"Auto", "Internal", "External", "P2P1", "P2P1Auto", "None"};
        if (!oneOf(value, styles, word)) throw refuse("takes one of " + wordsOf(styles) + ", not '" + value + "'");
        o.props.set("Style", word);
    } else if (name.rfind('*', 0) == 0) {
        throw refuse("cannot be written");
    } else {
        throw fail(fn, "a cursor dimension has no property '" + name + "'");
    }
}

}  // namespace

// The graph itself is addressed by its numeric id written as text, and only CursorStatusDisplay
// can be set on it. Cursors and cursor dimensions have their own rules. Any other object accepts
// only Label, and Vertical as 0 or 1.
void setProperty(Graph& g, const std::string& id, const std::string& name, const std::string& value, const char* fn) {
    if (id == std::to_string(g.id)) {
        std::string word;
        if (iequals(name, "CursorStatusDisplay")) {
            if (!oneOf(value, {"StatusBar", "Graph", "Both"}, word))
                throw fail(fn, "property CursorStatusDisplay takes StatusBar, Graph or Both, not '" + value + "'");
            g.props.set("CursorStatusDisplay", word);
            return;
        }
        if (iequals(name, "MainCursor") || iequals(name, "RefCursor"))
            throw fail(fn, "property " + name + " is kept by the host and cannot be written");
        throw fail(fn, "the graph has no property '" + name + "' that can be written");
    }
    GraphObject* o = g.object(id);
    if (!o) {
        // Curves and axes get their own message, because properties lists them but they cannot be
        // written here.
        if (!id.empty() && (g.curve(id) || g.axis(id))) throw fail(fn, "'" + id + "' is a curve or an axis, whose properties are not written here");
        throw fail(fn, "there is no graph object '" + id + "' on the current graph");
    }
    if (isType(*o, kCursor)) return setCursorProperty(g, *o, name, value, fn);
    if (isType(*o, kCursorDimension)) return setDimensionProperty(g, *o, name, value, fn);
    if (iequals(name, "Label")) {
        o->props.set("Label", value);
        return;
    }
    // A Vertical value other than 0 or 1 falls through to the refusal below.
    if (iequals(name, "Vertical") && (value == "0" || value == "1")) {
        o->props.set("Vertical", value);
        return;
    }
    throw fail(fn, "property '" + name + "' of a " + o->type + " cannot be written");
}

// Fills parallel name and value lists with *Type first. The id is looked up as the graph, then an
// object, then a curve, then an axis. It returns false, with both lists empty, for an empty or
// unknown id.
bool properties(Graph& g, const std::string& id, std::vector<std::string>& names, std::vector<std::string>& values) {
    names.clear();
    values.clear();
    if (id.empty()) return false;
    auto add = [&](const std::string& n, const std::string& v) {
        names.push_back(n);
        values.push_back(v);
    };
    if (id == std::to_string(g.id)) {
        add("*Type", "Graph");
        add("MainCursor", g.props.value("MainCursor"));
        add("RefCursor", g.props.value("RefCursor"));
        const std::string* display = g.props.get("CursorStatusDisplay");
        // When CursorStatusDisplay has never been set, StatusBar is reported.
        add("CursorStatusDisplay", display ? *display : "StatusBar");
        // These three were already added above, so they are skipped here to avoid listing them
        // twice.
        for (const auto& p : g.props.items)
            if (!iequals(p.name, "MainCursor") && !iequals(p.name, "RefCursor") && !iequals(p.name, "CursorStatusDisplay"))
                add(p.name, p.value);
        return true;
    }
    if (const GraphObject* o = g.object(id)) {
        add("*Type", o->type);
        for (const auto& p : o->props.items) add(p.name, p.value);
        return true;
    }
    if (const Curve* c = g.curve(id)) {
        add("*Type", "Curve");
        add("Label", c->name);
        add("YAxis", c->axis);
        add("SourceGroup", c->group);
        for (const auto& p : c->props.items) add(p.name, p.value);
        return true;
    }
    if (const Axis* a = g.axis(id)) {
        add("*Type", "Axis");
        // An axis without units reports "?".
        add("Units", a->units.empty() ? "?" : a->units);
        add("Log", a->log ? "1" : "0");
        return true;
    }
    return false;
}

// Sets X and Y exactly as given; unlike setProperty, Y is not derived from the curve. X must lie
// within the cursor's run, and a stored Run past the run count is checked against run 0.
void place(Graph& g, bool mainOne, double x, double y, const char* fn) {
    GraphObject* c = mainOne ? mainCursor(g) : refCursor(g);
    if (!c || !mainCursor(g)) throw fail(fn, "the cursors are not on");
    const Curve* curve = curveOf(g, *c);
    if (!curve) throw fail(fn, "the cursor is on no curve");
    std::size_t r = runOf(*c);
    if (r >= runCount(curve->data)) r = 0;
    auto range = xRange(run(curve->data, r));
    if (x < range.first || x > range.second)
        throw fail(fn, "x " + formatNumber(x) + " is outside the curve (" + formatNumber(range.first) + " to " +
                           formatNumber(range.second) + ")");
    c->props.set("X", number(x));
    c->props.set("Y", number(y));
}

// Fixed limits come back with an auto flag of 0. Automatic limits scan the curves and skip those
// that are empty or not numeric. The x axis takes every curve's x values, and a y axis takes the
// curves on it, using magnitudes for complex data.
std::array<double, 4> axisLimits(Graph& g, const std::string& axisId, const char* fn) {
    Axis* a = g.axis(axisId);
    if (!a) throw fail(fn, "there is no axis '" + axisId + "' on the current graph");
    if (!a->autoLimits) return {a->min, a->max, a->log ? 1.0 : 0.0, 0.0};
    double lo = INFINITY, hi = -INFINITY;
    // One pass over the stored numbers of each curve (a curve may hold a
    // million points, and cursor commands ask for the limits every time).
    auto take = [&lo, &hi](const std::vector<double>& values) {
        // Four lanes, so that the comparisons do not wait on each other.
        double l[4] = {lo, lo, lo, lo}, h[4] = {hi, hi, hi, hi};
        std::size_t n = values.size(), i = 0;
        // Each lane takes every fourth value and the leftover values go to lane 0. With 10 values,
        // 8 pass through the lanes and 2 through the tail. The lanes are merged at the end. A NaN
        // never wins a comparison, so it leaves the limits unchanged.
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k) {
                double v = values[i + static_cast<std::size_t>(k)];
                l[k] = v < l[k] ? v : l[k];
                h[k] = v > h[k] ? v : h[k];
            }
        for (; i < n; ++i) {
            l[0] = values[i] < l[0] ? values[i] : l[0];
            h[0] = values[i] > h[0] ? values[i] : h[0];
        }
        for (int k = 0; k < 4; ++k) {
            lo = std::min(lo, l[k]);
            hi = std::max(hi, h[k]);
        }
    };
    for (const auto& c : g.curves) {
        if (!a->x && c.axis != a->id) continue;
        if (c.data.empty() || !c.data.isNumber()) continue;
        if (a->x) {
            if (c.data.x() && c.data.x()->isNumber()) {
                take(c.data.x()->reals());
            } else {
                // Without a numeric x vector, x runs over the indexes 0 to size − 1; the size is
                // at least 1 because of the check above.
                take({0.0, static_cast<double>(c.data.size() - 1)});
            }
        } else if (c.data.isComplex()) {
            for (std::size_t i = 0; i < c.data.size(); ++i) {
                double v = magAt(c.data, i);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        } else {
            take(c.data.reals());
        }
    }
    if (lo > hi) lo = 0, hi = 1;  // no data: the empty axis's own range
    // Returns [min, max, log, auto], with auto set to 1.
    return {lo, hi, a->log ? 1.0 : 0.0, 1.0};
}

}  // namespace vh::cursors
