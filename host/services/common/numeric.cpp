// Numeric functions on waveforms: YFromX, Interp, Truncate, Histogram, rms1,
// fft, diff and integ.  Each works division by division on a multi-run
// vector, along the vector's x values (the index when it has none), and
// keeps units.  docs/builtins/numeric.md describes each one.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <kissfft.hh>

#include "../../lang/errors.h"
#include "../../lang/interp.h"
#include "wave.h"
#include "workbench.h"

namespace vh {

namespace {

using namespace wave;

// ---------------------------------------------------------------- YFromX

// YFromX(data, x [, order]): the value at x of each division that reaches x,
// the first crossing segment of each; empty when no division does.
Value yFromX(const Args& a) {
    const char* fn = "YFromX";
    Wave w = readWave(a[0], fn);
    double t = scalar(a, 1, fn);
    std::size_t order = 1;
    if (a.size() > 2) {
        const double o = scalar(a, 2, fn);
        if (o != 1 && o != 2) fail(fn, "the interpolation order must be 1 (linear) or 2 (quadratic), not " + num(o));
        order = static_cast<std::size_t>(o);
    }
    Out out;
    out.cplx = w.im != nullptr;
    for (const auto& [b, e] : w.spans) {
        for (std::size_t i = b; i < e; ++i) {
            if (w.x(i) == t) {
                out.push(w.at(i));
                break;
            }
            if (i + 1 < e && ((w.x(i) < t && t < w.x(i + 1)) || (w.x(i) > t && t > w.x(i + 1)))) {
                // Order 2: the parabola through the segment and the sample nearer t
                // beyond it (x must run one way through the three).
                const std::size_t ord = std::min(order, e - b - 1);
                bool oneWay = true;
                if (ord == 2) {
                    const std::size_t lo = i > b ? i - 1 : b, hi = std::min(i + 2, e - 1);
                    for (std::size_t k = lo; k < hi; ++k) oneWay = oneWay && (w.x(k + 1) - w.x(k)) * (w.x(i + 1) - w.x(i)) > 0;
                }
                out.push(ord == 2 && oneWay ? polyAt(w, b, e, i, t, 2) : lerp(w, i, t));
                break;
            }
        }
    }
    if (out.re.empty()) return Value();
    for (std::size_t i = 0; i < out.re.size(); ++i)
        if (std::isnan(out.re[i]) || (out.cplx && std::isnan(out.im[i]))) fail(fn, "the data at " + num(t) + " is not a number");
    return out.build(a[0].units(), false, "", false);
}

// ---------------------------------------------------------------- Interp

// Interp(data, n [, order]): each division resampled to n evenly spaced
// points from its first to its last x, by a polynomial of the given order
// (default 1) through the nearest order+1 points.
Value interp(Interpreter& in, const Args& a) {
    const char* fn = "Interp";
    Wave w = readWave(a[0], fn);
    std::size_t n = countArg(a, 1, fn, 2, static_cast<double>(in.limits.vectorSize), "the number of points");
    std::size_t order = a.size() > 2 ? countArg(a, 2, fn, 1, 10, "the interpolation order") : 1;
    if (n * w.spans.size() > in.limits.vectorSize) fail(fn, count(n) + " points in each of " + count(w.spans.size()) + " divisions is too many");
    Out out;
    out.cplx = w.im != nullptr;
    out.reserve(n * w.spans.size());
    out.x.reserve(n * w.spans.size());
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        if (e - b < 2) fail(fn, "needs at least two points" + where(w, d));
        const double x0 = w.x(b), x1 = w.x(e - 1);
        if (!(x1 > x0)) fail(fn, "the x values span nothing" + where(w, d));
        const std::size_t ord = std::min(order, e - b - 1);
        out.division();
        std::size_t i = b;  // the segment [i, i+1] holding t
        for (std::size_t k = 0; k < n; ++k) {
            double t = k + 1 == n ? x1 : x0 + (x1 - x0) * static_cast<double>(k) / static_cast<double>(n - 1);
            while (i + 2 < e && w.x(i + 1) < t) {
                ++i;
                needAscending(w, i, b, fn);
            }
            needAscending(w, i + 1, b, fn);
            Cpx y = polyAt(w, b, e, i, t, ord);
            if (std::isnan(y.real()) || std::isnan(y.imag())) fail(fn, "the data near " + num(t) + " is not a number");
            out.push(t, y);
        }
        for (++i; i < e; ++i) needAscending(w, i, b, fn);
    }
    return out.build(a[0].units(), true, xUnitsOf(a[0]), w.multi);
}

// ---------------------------------------------------------------- Truncate

// Truncate(data, start [, end]): the part of each division from start to end
// (default: the division's last x), with a point interpolated at a bound
// that falls between samples.
Value truncate(const Args& a) {
    const char* fn = "Truncate";
    Wave w = readWave(a[0], fn);
    const double s = scalar(a, 1, fn);
    const bool hasEnd = a.size() > 2;
    const double endArg = hasEnd ? scalar(a, 2, fn) : 0;
    if (hasEnd && endArg < s) fail(fn, "the end " + num(endArg) + " is before the start " + num(s));
    Out out;
    out.cplx = w.im != nullptr;
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        const double en = hasEnd ? endArg : w.x(e - 1);
        const std::size_t before = out.re.size();
        out.division();
        for (std::size_t i = b; i < e; ++i) {
            needAscending(w, i, b, fn);
            const double xi = w.x(i);
            if (i > b) {
                const double xp = w.x(i - 1);
                if (xp < s && s < xi) out.push(s, lerp(w, i - 1, s));
                if (en != s && xp < en && en < xi) out.push(en, lerp(w, i - 1, en));
            }
            if (s <= xi && xi <= en) out.push(xi, w.at(i));
        }
        if (out.re.size() == before) out.starts.pop_back();
    }
    if (out.re.empty()) fail(fn, "no data between " + num(s) + " and " + (hasEnd ? num(endArg) : std::string("the end")));
    return out.build(a[0].units(), true, xUnitsOf(a[0]), w.multi);
}

// ---------------------------------------------------------------- Histogram

// Histogram(data, bins): per division, how many values fall in each of bins
// equal bins from the smallest to the largest value (the largest counted in
// the last bin); the x values are the bins' centres.
Value histogram(Interpreter& in, const Args& a) {
    const char* fn = "Histogram";
    Wave w = readWave(a[0], fn, false);
    std::size_t bins = countArg(a, 1, fn, 1, static_cast<double>(in.limits.vectorSize), "the number of bins");
    if (bins * w.spans.size() > in.limits.vectorSize) fail(fn, count(bins) + " bins in each of " + count(w.spans.size()) + " divisions is too many");
    Out out;
    out.reserve(bins * w.spans.size());
    out.x.reserve(bins * w.spans.size());
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        double lo = w.re[b], hi = w.re[b];
        for (std::size_t i = b; i < e; ++i) {
            double y = w.re[i];
            if (!std::isfinite(y)) fail(fn, "value " + count(i) + " is " + num(y) + where(w, d));
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        if (lo == hi) lo -= 0.5, hi += 0.5;  // one value: a unit range centred on it
        if (!std::isfinite(hi - lo)) fail(fn, "the values span too wide a range (" + num(lo) + " to " + num(hi) + ")" + where(w, d));
        const double width = (hi - lo) / static_cast<double>(bins);
        out.division();
        const std::size_t first = out.re.size();
        for (std::size_t k = 0; k < bins; ++k) out.push(lo + (static_cast<double>(k) + 0.5) * width, 0.0);
        for (std::size_t i = b; i < e; ++i) {
            auto k = static_cast<std::size_t>((w.re[i] - lo) / width);
            out.re[first + std::min(k, bins - 1)] += 1;
        }
    }
    return out.build("", true, a[0].units(), w.multi);
}

// ---------------------------------------------------------------- rms1

// rms1(data): per division, the root of the mean square over the x span: the
// integral of |y|^2 along x (exact for the straight lines between samples)
// divided by the span.  A one-point division is its magnitude.
Value rms1(const Args& a) {
    const char* fn = "rms1";
    Wave w = readWave(a[0], fn);
    std::vector<double> res;
    res.reserve(w.spans.size());
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        if (e - b == 1) {
            res.push_back(std::abs(w.at(b)));
            continue;
        }
        double area = 0;
        for (std::size_t i = b; i + 1 < e; ++i) {
            Cpx y0 = w.at(i), y1 = w.at(i + 1);
            double dx = w.x(i + 1) - w.x(i);
            area += dx * (std::norm(y0) + (y0 * std::conj(y1)).real() + std::norm(y1));
        }
        double span = w.x(e - 1) - w.x(b);
        if (std::isnan(area) || std::isnan(span)) fail(fn, "the data holds a value that is not a number" + where(w, d));
        if (span == 0) fail(fn, "the x values span nothing (all " + num(w.x(b)) + ")" + where(w, d));
        res.push_back(std::sqrt(area / 3.0 / span));
    }
    Value r = Value::numbers(std::move(res));
    if (w.multi) {
        std::vector<std::size_t> divs(w.spans.size());
        for (std::size_t d = 0; d < divs.size(); ++d) divs[d] = d;
        r.setDivisions(std::move(divs));
    }
    r.setUnits(a[0].units());
    return r;
}

// ---------------------------------------------------------------- fft

bool isTimeUnit(const std::string& u) { return iequals(u, "s") || iequals(u, "sec") || iequals(u, "secs") || iequals(u, "second") || iequals(u, "seconds"); }

// fft(data [, window]): per division, the spectrum of evenly spaced samples
// (the step is the x span over n-1).  Real data gives bins 0..n/2 scaled to
// the amplitude of each component (DC and, for even n, the last bin once;
// the others twice); complex data gives all n bins, each divided by n.  The
// window is 'hanning' (the default) or 'none' ('rectangular'); a window's
// loss is made good by dividing by the window's sum, not n.
Value fft(const Args& a) {
    const char* fn = "fft";
    Wave w = readWave(a[0], fn);
    bool hann = true;
    if (a.size() > 1) {
        if (!a[1].isString() || a[1].size() != 1) fail(fn, "the window must be a name");
        const std::string& name = a[1].str(0);
        if (iequals(name, "none") || iequals(name, "rectangular") || iequals(name, "rect")) hann = false;
        else if (!iequals(name, "hanning") && !iequals(name, "hann")) fail(fn, "unknown window '" + name + "' (hanning or none)");
    }
    const bool cplx = w.im != nullptr;
    Out out;
    out.cplx = true;
    std::vector<Cpx> buf, spec;
    std::unique_ptr<kissfft<double>> plan;
    std::size_t planN = 0;
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        const std::size_t n = e - b;
        if (n < 2) fail(fn, "needs at least two points" + where(w, d));
        const double step = (w.x(e - 1) - w.x(b)) / static_cast<double>(n - 1);
        if (!(step > 0)) fail(fn, "the x values must ascend" + where(w, d));
        buf.resize(n);
        spec.resize(n);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double wi = hann ? 0.5 * (1 - std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n))) : 1.0;
            sum += wi;
            Cpx y = w.at(b + i);
            if (std::isnan(y.real()) || std::isnan(y.imag())) fail(fn, "value " + count(b + i) + " is not a number");
            buf[i] = wi * y;
        }
        if (!plan || planN != n) plan = std::make_unique<kissfft<double>>(n, false), planN = n;
        plan->transform(buf.data(), spec.data());
        const std::size_t bins = cplx ? n : n / 2 + 1;
        const double df = 1.0 / (static_cast<double>(n) * step);
        out.division();
        out.reserve(out.re.size() + bins);
        for (std::size_t k = 0; k < bins; ++k) {
            bool once = cplx || k == 0 || (n % 2 == 0 && k == n / 2);
            out.push(static_cast<double>(k) * df, spec[k] * ((once ? 1.0 : 2.0) / sum));
        }
    }
    const std::string xu = xUnitsOf(a[0]);
    const std::string fu = isTimeUnit(xu) ? "Hz" : xu.empty() ? "" : "1/" + xu;
    return out.build(a[0].units(), true, fu, w.multi);
}

// ---------------------------------------------------------------- diff, integ

std::string perUnits(const Value& v, const char* join) {
    const std::string& y = v.units();
    const std::string x = xUnitsOf(v);
    if (x.empty()) return y;
    return (y.empty() ? std::string("1") : y) + join + x;
}

// The result on the source's own x vector and divisions.
Value sameShape(const Value& src, Out& out, std::string units) {
    Value r = out.cplx ? Value::complexes(std::move(out.re), std::move(out.im)) : Value::numbers(std::move(out.re));
    if (src.x()) r.setX(src.x());
    if (!src.divisions().empty()) r.setDivisions(src.divisions());
    r.setUnits(std::move(units));
    return r;
}

// diff(data): per division, the slope dy/dx at each point: central
// differences inside, one-sided at the two ends; as many points as the data.
Value diff(const Args& a) {
    const char* fn = "diff";
    Wave w = readWave(a[0], fn);
    Out out;
    out.cplx = w.im != nullptr;
    out.reserve(a[0].size());
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        if (e - b < 2) fail(fn, "needs at least two points" + where(w, d));
        for (std::size_t i = b; i < e; ++i) {
            std::size_t lo = i == b ? b : i - 1, hi = i + 1 == e ? i : i + 1;
            double dx = w.x(hi) - w.x(lo);
            if (!(dx > 0)) fail(fn, "the x values must rise (" + num(w.x(hi)) + " after " + num(w.x(lo)) + ")" + where(w, d));
            Cpx s = (w.at(hi) - w.at(lo)) / dx;
            if (std::isnan(s.real()) || std::isnan(s.imag())) fail(fn, "the data near point " + count(i) + " is not a number");
            out.push(s);
        }
    }
    return sameShape(a[0], out, perUnits(a[0], "/"));
}

// integ(data): per division, the running integral along x by trapezoids,
// 0 at the division's first point.
Value integ(const Args& a) {
    const char* fn = "integ";
    Wave w = readWave(a[0], fn);
    Out out;
    out.cplx = w.im != nullptr;
    out.reserve(a[0].size());
    for (std::size_t d = 0; d < w.spans.size(); ++d) {
        const auto [b, e] = w.spans[d];
        Cpx acc = 0;
        out.push(acc);
        for (std::size_t i = b + 1; i < e; ++i) {
            acc += 0.5 * (w.x(i) - w.x(i - 1)) * (w.at(i) + w.at(i - 1));
            out.push(acc);
        }
        if (std::isnan(acc.real()) || std::isnan(acc.imag()) || (e - b == 1 && std::isnan(std::abs(w.at(b)))))
            fail(fn, "the data holds a value that is not a number" + where(w, d));
    }
    return sameShape(a[0], out, perUnits(a[0], "*"));
}

}  // namespace

void registerNumeric(Registry& reg, Workbench&) {
    reg.add(FunctionDef{"YFromX", 2, 3, [](Interpreter&, const Args& a) { return yFromX(a); }});
    reg.add(FunctionDef{"Interp", 2, 3, [](Interpreter& in, const Args& a) { return interp(in, a); }});
    reg.add(FunctionDef{"Truncate", 2, 3, [](Interpreter&, const Args& a) { return truncate(a); }});
    reg.add(FunctionDef{"Histogram", 2, 2, [](Interpreter& in, const Args& a) { return histogram(in, a); }});
    reg.add(FunctionDef{"rms1", 1, 1, [](Interpreter&, const Args& a) { return rms1(a); }});
    reg.add(FunctionDef{"fft", 1, 2, [](Interpreter&, const Args& a) { return fft(a); }});
    reg.add(FunctionDef{"diff", 1, 1, [](Interpreter&, const Args& a) { return diff(a); }});
    reg.add(FunctionDef{"integ", 1, 1, [](Interpreter&, const Args& a) { return integ(a); }});
}

}  // namespace vh
