// XFromY: where a waveform meets a level.  Division by division, along the
// x values, with linear (order 1) or quadratic (order 2) interpolation and a
// choice of slope.  docs/builtins/numeric.md gives the rules.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "../../lang/errors.h"
#include "../../lang/interp.h"
#include "workbench.h"
#include "wave.h"

namespace vh {

namespace {

using namespace wave;

// The x in [x0, x1] where the parabola through three points takes the value
// y, or NaN when it has no single root there.
double quadraticRoot(const double* px, const double* py, double y, double x0, double x1) {
    // Newton form about px[0]: p(t) = py0 + a (t - px0) + c (t - px0)(t - px1).
    const double a = (py[1] - py[0]) / (px[1] - px[0]);
    const double a2 = (py[2] - py[1]) / (px[2] - px[1]);
    const double c = (a2 - a) / (px[2] - px[0]);
    // In u = t - px0: c u^2 + (a - c (px1 - px0)) u + (py0 - y) = 0.
    const double B = a - c * (px[1] - px[0]), C = py[0] - y;
    const double lo = x0 - px[0], hi = x1 - px[0];
    const double tol = 1e-12 * (hi - lo);
    auto inside = [&](double u) { return u >= lo - tol && u <= hi + tol; };
    if (!std::isfinite(c) || std::abs(c) * (hi - lo) <= 1e-12 * std::abs(B)) {
        if (B == 0) return std::nan("");
        double u = -C / B;
        return inside(u) ? px[0] + std::clamp(u, lo, hi) : std::nan("");
    }
    const double disc = B * B - 4 * c * C;
    if (disc < 0) return std::nan("");
    const double s = std::sqrt(disc);
    // The stable pair of roots.
    const double q = -0.5 * (B + (B >= 0 ? s : -s));
    const double r1 = q / c, r2 = q != 0 ? C / q : r1;
    const bool in1 = inside(r1), in2 = inside(r2);
    if (in1 == in2) return std::nan("");  // none, or a turn inside the segment
    return px[0] + std::clamp(in1 ? r1 : r2, lo, hi);
}

// The crossings of one division [span.b, span.e) of the data, ascending.
std::vector<double> levelCrossings(const Wave& w, double level, int slope, int order, Span span, const char* fn) {
    std::vector<double> out;
    const double* re = w.re;
    const double* im = w.im;
    auto y = [&](std::size_t i) { return im ? std::hypot(re[i], im[i]) : re[i]; };
    auto x = [&](std::size_t i) { return w.x(i); };
    const std::size_t b = span.b, e = span.e;
    // -1 below the level, +1 above, 0 on it; a NaN or an infinity is refused.
    auto side = [&](std::size_t i) {
        const double v = y(i);
        if (!std::isfinite(v))
            fail(fn, "value " + count(i) + (std::isnan(v) ? " is not a number" : " is infinite") + " (at x = " + num(x(i)) + ")");
        return v < level ? -1 : v > level ? 1 : 0;
    };
    const bool rising = slope >= 0, falling = slope <= 0;
    int prev = side(b);
    std::size_t runStart = b;  // the first sample of a run on the level
    int before = 0;            // the side before that run (0: the division starts on it)
    for (std::size_t i = b + 1; i <= e; ++i) {
        if (!im && prev != 0) {
            // Real data on one side of the level: skip to where it leaves that
            // side (or meets a NaN or an infinity, which side() refuses).
            constexpr double big = std::numeric_limits<double>::max();
            if (prev < 0) {
                for (; i + 8 <= e; i += 8) {  // eight at a time, without a branch inside
                    bool same = true;
                    for (std::size_t k = i; k < i + 8; ++k) same &= (re[k] < level) & (re[k] >= -big);
                    if (!same) break;
                }
                while (i < e && re[i] < level && re[i] >= -big) ++i;
            } else {
                for (; i + 8 <= e; i += 8) {
                    bool same = true;
                    for (std::size_t k = i; k < i + 8; ++k) same &= (re[k] > level) & (re[k] <= big);
                    if (!same) break;
                }
                while (i < e && re[i] > level && re[i] <= big) ++i;
            }
        }
        const int cur = i < e ? side(i) : 0;
        const bool end = i == e;
        if (prev == 0) {
            // In a run on the level that started at runStart.
            if (!end && cur == 0) continue;
            const int after = end ? 0 : cur;
            const bool passUp = (before < 0 && after > 0), passDown = (before > 0 && after < 0);
            if (slope == 0 || (rising && passUp) || (falling && passDown)) out.push_back(x(runStart));
            if (end) break;
            prev = cur;
            continue;
        }
        if (end) break;
        if (cur == 0) {
            runStart = i;
            before = prev;
            prev = 0;
            continue;
        }
        if (cur != prev) {
            const bool up = cur > prev;
            if ((up && rising) || (!up && falling)) {
                const double x0 = x(i - 1), x1 = x(i), y0 = y(i - 1), y1 = y(i);
                double xc = std::nan("");
                if (order == 2 && e - b >= 3) {
                    // The parabola through this segment and the neighbour nearer in x.
                    std::size_t first;
                    if (i - 1 == b) first = b;
                    else if (i + 1 >= e) first = i - 2;
                    else first = (x0 - x(i - 2) <= x(i + 1) - x1) ? i - 2 : i - 1;
                    double px[3] = {x(first), x(first + 1), x(first + 2)};
                    double py[3] = {y(first), y(first + 1), y(first + 2)};
                    if (px[0] < px[1] && px[1] < px[2]) xc = quadraticRoot(px, py, level, x0, x1);
                }
                if (std::isnan(xc)) xc = x0 + (level - y0) * (x1 - x0) / (y1 - y0);
                out.push_back(xc);
            }
        }
        prev = cur;
    }
    if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
    return out;
}

// XFromY(data, y [, order [, slope]]): per division, the x positions where
// the data (its magnitude when complex) meets y, ascending.
Value xFromY(const std::vector<Value>& a) {
    const char* fn = "XFromY";
    Wave w = readWave(a[0], fn);
    const double level = scalar(a, 1, fn);
    if (!std::isfinite(level)) fail(fn, "the level must be a finite number");
    int order = 1;
    if (a.size() > 2) {
        const double o = scalar(a, 2, fn);
        if (o != 1 && o != 2) fail(fn, "the interpolation order must be 1 (linear) or 2 (quadratic), not " + num(o));
        order = static_cast<int>(o);
    }
    const double slope = a.size() > 3 ? scalar(a, 3, fn) : 0;
    if (slope != 0 && slope != 1 && slope != -1) fail(fn, "the slope must be 1 (rising), -1 (falling) or 0 (both)");
    std::vector<double> xs;
    std::vector<std::size_t> starts;
    for (const auto& s : w.spans) {
        starts.push_back(xs.size());
        auto part = levelCrossings(w, level, static_cast<int>(slope), order, s, fn);
        if (xs.empty()) xs = std::move(part);
        else xs.insert(xs.end(), part.begin(), part.end());
    }
    if (xs.empty()) return Value();
    Value r = Value::numbers(std::move(xs));
    r.setUnits(xUnitsOf(a[0]));
    if (w.multi) r.setDivisions(std::move(starts));
    return r;
}

}  // namespace

void registerCrossings(Registry& reg, Workbench&) {
    reg.add(FunctionDef{"XFromY", 2, 4, [](Interpreter&, const std::vector<Value>& a) { return xFromY(a); }});
}

}  // namespace vh
