// Built-ins for the derived-quantity probes and the noise report:
// GroupDelay and SumNoise (numeric, along the x vector, division by
// division), Expr (the expression text of a vector named by an outside
// editor), VectorsInGroup (a data group's vector names), and Date and Time
// (the workbench clock).  docs/builtins/derived.md describes each one.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../lang/errors.h"
#include "../../lang/interp.h"
#include "../groups/groups.h"
#include "wave.h"
#include "workbench.h"

namespace vh {

namespace {

using namespace wave;

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- GroupDelay

// GroupDelay(v): -dphi/domega along v's x values (a frequency in Hz), each
// division on its own.  The phase of each point is unwrapped along the
// division: a step of more than pi between neighbours is the wrap it is, so
// the step taken is the one within (-pi, pi].  The slope is taken as diff
// takes it: at an inside point the central difference over its two
// neighbours, (phi[i+1] - phi[i-1]) / (x[i+1] - x[i-1]); at the first and the
// last point the one-sided difference to its neighbour.  The delay is
// -slope / (2 pi), in seconds; as many points as v, on v's own x vector.
Value groupDelay(const Args& a) {
    const char* fn = "GroupDelay";
    Wave w = readWave(a[0], fn);
    std::vector<double> out;
    out.reserve(a[0].size());
    std::vector<double> step;  // the unwrapped phase step from point k to k+1 of the division
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        if (e - b < 2) fail(fn, "needs at least two points" + where(w, d));
        step.assign(e - b - 1, 0.0);
        for (std::size_t i = b; i < e; ++i) {
            const Cpx z = w.at(i);
            if (std::isnan(z.real()) || std::isnan(z.imag())) fail(fn, "point " + count(i) + " is not a number");
            if (i == b) continue;
            if (!(w.x(i) > w.x(i - 1))) fail(fn, "the x values must rise (" + num(w.x(i)) + " after " + num(w.x(i - 1)) + ")" + where(w, d));
            double s = std::arg(z) - std::arg(w.at(i - 1));
            if (s > kPi) s -= 2 * kPi;
            else if (s < -kPi) s += 2 * kPi;
            step[i - 1 - b] = s;
        }
        for (std::size_t i = b; i < e; ++i) {
            const std::size_t lo = i == b ? b : i - 1, hi = i + 1 == e ? i : i + 1;
            double dphi = 0;
            for (std::size_t k = lo; k < hi; ++k) dphi += step[k - b];
            out.push_back(-dphi / (w.x(hi) - w.x(lo)) / (2 * kPi));
        }
    }
    Value r = Value::numbers(std::move(out));
    if (a[0].x()) r.setX(a[0].x());
    if (!a[0].divisions().empty()) r.setDivisions(a[0].divisions());
    r.setUnits("Secs");
    return r;
}

// ---------------------------------------------------------------- SumNoise

// The units of an integrated noise density: V/rtHz gives V; units without
// the /rtHz give none.
std::string integratedUnits(const std::string& u) {
    const std::string per = "/rthz";
    if (u.size() > per.size() && lower(u.substr(u.size() - per.size())) == per) return u.substr(0, u.size() - per.size());
    return "";
}

// SumNoise(v): per division, sqrt of the integral of |v|^2 along x, by
// trapezoids over the squared magnitudes; a one-point division gives 0.
Value sumNoise(const Args& a) {
    const char* fn = "SumNoise";
    Wave w = readWave(a[0], fn);
    std::vector<double> res;
    res.reserve(w.spans.size());
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        double area = 0;
        for (std::size_t i = b; i < e; ++i) {
            const double p = std::norm(w.at(i));
            if (std::isnan(p)) fail(fn, "point " + count(i) + " is not a number");
            if (i == b) continue;
            needAscending(w, i, b, fn);
            area += 0.5 * (w.x(i) - w.x(i - 1)) * (std::norm(w.at(i - 1)) + p);
        }
        if (std::isnan(area)) fail(fn, "the x values hold a value that is not a number" + where(w, d));
        res.push_back(std::sqrt(area));
    }
    Value r = Value::numbers(std::move(res));
    if (w.multi) {
        std::vector<std::size_t> divs(w.spans.size());
        for (std::size_t d = 0; d < divs.size(); ++d) divs[d] = d;
        r.setDivisions(std::move(divs));
    }
    r.setUnits(integratedUnits(a[0].units()));
    return r;
}

// ---------------------------------------------------------------- VectorsInGroup

// VectorsInGroup([group [, options]]): the names of a group's vectors in the
// group's order; 'realonly' leaves out complex vectors, 'phystype' gives
// their physical types instead of their names.
Value vectorsInGroup(Interpreter& in, DataGroups& data, const Args& a) {
    const char* fn = "VectorsInGroup";
    const DataGroup* g = &data.current();
    if (!a.empty()) {
        const std::string name = argText(a, 0, fn);
        if (!name.empty()) {
            g = data.find(name);
            if (!g) throw ScriptError(std::string(fn) + ": there is no data group '" + name + "'");
        }
    }
    bool realOnly = false, physType = false;
    if (a.size() > 1) {
        for (std::size_t i = 0; i < a[1].size(); ++i) {
            const std::string opt = a[1].textAt(i);
            if (iequals(opt, "realonly")) realOnly = true;
            else if (iequals(opt, "phystype")) physType = true;
            else if (!opt.empty()) throw ScriptError(std::string(fn) + ": unknown option '" + opt + "' (realonly or phystype)");
        }
    }
    const FunctionDef* typeOf = physType ? in.registry().function("PhysType") : nullptr;
    if (physType && !typeOf) throw HostFault(std::string(fn) + ": PhysType is not registered");
    std::vector<std::string> out;
    for (const auto& [name, v] : g->vectors) {
        if (realOnly && v.isComplex()) continue;
        if (typeOf) {
            Value t = typeOf->fn(in, Args{v});
            out.push_back(t.empty() ? std::string() : t.textAt(0));
        } else {
            out.push_back(!name.empty() && name[0] == ':' ? name.substr(1) : name);
        }
    }
    return out.empty() ? Value::emptyText() : Value::texts(std::move(out));
}

// ---------------------------------------------------------------- Date, Time

// The workbench clock: seconds since 1970-01-01 00:00:00, from the system
// value 'clock' (a scenario sets it) as seconds() reads it, else 1700000000.
// The clock: the system value `clock` (seconds since 1970, with a fraction),
// or a fixed moment.
double clockTime(const Workbench& wb, const char* fn) {
    double t = 1700000000;
    auto it = wb.system.find("clock");
    if (it != wb.system.end() && (!parseNumber(it->second, t) || !(std::fabs(t) < 1e15)))
        throw ScriptError(std::string(fn) + ": the clock '" + it->second + "' is not a number of seconds");
    return t;
}

// The calendar date of a day counted from 1970-01-01 (proleptic Gregorian).
void civil(std::int64_t days, std::int64_t& y, int& m, int& d) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

std::string dateText(std::int64_t secs) {
    std::int64_t y = 0;
    int m = 0, d = 0;
    civil(floorDiv(secs, 86400), y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
    return buf;
}

std::string timeText(std::int64_t secs) {
    const std::int64_t s = secs - floorDiv(secs, 86400) * 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return buf;
}

}  // namespace

void registerDerived(Registry& reg, Workbench& wb, DataGroups& data) {
    reg.add(FunctionDef{"GroupDelay", 1, 1, [](Interpreter&, const Args& a) { return groupDelay(a); }});
    reg.add(FunctionDef{"SumNoise", 1, 1, [](Interpreter&, const Args& a) { return sumNoise(a); }});
    // Expr(name): the expression text MkVec gives for the name.
    reg.add(FunctionDef{"Expr", 1, 1, [](Interpreter& in, const Args& a) {
        const std::string name = argText(a, 0, "Expr");
        const FunctionDef* mk = in.registry().function("MkVec");
        if (!mk) throw HostFault("Expr: MkVec is not registered");
        return mk->fn(in, Args{Value::text(name)});
    }});
    reg.add(FunctionDef{"VectorsInGroup", 0, 2, [&data](Interpreter& in, const Args& a) { return vectorsInGroup(in, data, a); }});
    reg.add(FunctionDef{"Date", 0, 0, [&wb](Interpreter&, const Args&) { return Value::text(dateText(static_cast<std::int64_t>(std::floor(clockTime(wb, "Date"))))); }});
    // Time(['useFractions']): HH:MM:SS, or HH:MM:SS.hh with the hundredths of the clock's second.
    reg.add(FunctionDef{"Time", 0, 1, [&wb](Interpreter&, const Args& a) {
        const double t = clockTime(wb, "Time");
        const auto secs = static_cast<std::int64_t>(std::floor(t));
        if (a.empty()) return Value::text(timeText(secs));
        if (!iequals(argText(a, 0, "Time"), "useFractions")) throw HostFault("Time: the only option is 'useFractions'");
        const int hundredths = std::clamp(static_cast<int>(std::floor((t - std::floor(t)) * 100)), 0, 99);
        const char fraction[] = {'.', static_cast<char>('0' + hundredths / 10), static_cast<char>('0' + hundredths % 10), '\0'};
        return Value::text(timeText(secs) + fraction);
    }});
}

}  // namespace vh
