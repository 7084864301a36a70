// A graph sheet as an SVG picture: one plot area per y axis, stacked, sharing
// the x axis; ticks at 1-2-5 steps (or decades on a log axis) labelled in
// engineering notation with the axis units; each curve a path, thinned to a
// few points per pixel column; cursors (but hidden ones) as dashed lines with
// their labels.
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "../common/workbench.h"
#include "../common/xml.h"

namespace vh {

namespace {

// The picture is 720 by 460 pixels. The margins leave the plot areas between x 80 and 696 and
// between y 36 and 412, shared among the y axes with a 16-pixel gap between neighbours.
constexpr double kWidth = 720, kHeight = 460;
constexpr double kLeft = 80, kRight = 24, kTop = 36, kBottom = 48, kGap = 16;
// Curve colours are picked by the curve's index in the graph, modulo 7, so a curve keeps its
// colour whichever plot area it lands in.
const char* const kColours[] = {"#c0392b", "#2471a3", "#1e8449", "#b9770e", "#7d3c98", "#117a65", "#5d6d7e"};

std::string esc(const std::string& s) { return xmlEscape(s); }

// Labels as FormatNumber(v, 3) writes them: 4.7k, 820m, 1Meg.
std::string eng(double v) { return formatNumberAs(v, 3, ""); }

// A running minimum and maximum that starts empty, with lo above hi, so the first finite value
// sets both ends.
struct Range {
    double lo = INFINITY, hi = -INFINITY;
    void take(double v) {
        // NaN and infinities never widen the range.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    void settle(bool log) {
        // When no finite value was seen, the range falls back to 0..1.
        if (!(lo <= hi)) lo = 0, hi = 1;
        if (log) {
            // A log axis widens to whole decades, e.g. 3.2..470 becomes 1..1000. A non-positive
            // end falls back to 1 or 10, and a range inside one decade is stretched to ten times
            // lo.
            lo = lo > 0 ? std::pow(10.0, std::floor(std::log10(lo))) : 1;
            hi = hi > 0 ? std::pow(10.0, std::ceil(std::log10(hi))) : 10;
            if (hi <= lo) hi = lo * 10;
        } else if (hi == lo) {
            double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
            lo -= d;
            hi += d;
        }
    }
};

// On a log axis the ticks are each decade from lo; the 1.0001 slack keeps hi despite rounding in
// the repeated multiply. On a linear axis they are about six steps of 1, 2 or 5 times a power of
// ten.
std::vector<double> ticks(const Range& r, bool log) {
    std::vector<double> out;
    if (log) {
        for (double t = r.lo; t <= r.hi * 1.0001; t *= 10) out.push_back(t);
        return out;
    }
    double span = r.hi - r.lo, raw = span / 6, mag = std::pow(10.0, std::floor(std::log10(raw)));
    // Example: for 0..1, raw is 0.1667 and mag is 0.1, so the ratio 1.667 picks step 0.2 and the
    // ticks are 0, 0.2, ..., 1.
    double step = raw / mag < 1.5 ? mag : raw / mag < 3.5 ? 2 * mag : raw / mag < 7.5 ? 5 * mag : 10 * mag;
    // Ticks start at the first multiple of step at or above lo. The tiny tolerance keeps a tick
    // that lands on hi, and a value within rounding of zero becomes an exact 0, so its label is
    // not a tiny number.
    for (double t = std::ceil(r.lo / step) * step; t <= r.hi + step * 1e-9; t += step) out.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
    return out;
}

// Maps v from the range onto a..b. For y the caller passes bottom then top, so larger values go
// up. On a log axis v is clamped to 1e-300 first, so zero and negatives give a finite, far-off
// position rather than minus infinity.
double scale(double v, const Range& r, bool log, double a, double b) {
    double f = log ? (std::log10(std::max(v, 1e-300)) - std::log10(r.lo)) / (std::log10(r.hi) - std::log10(r.lo))
                   : (v - r.lo) / (r.hi - r.lo);
    return a + f * (b - a);
}

// A point's x is taken from the curve's x vector when it has one; otherwise it is the index i
// itself.
double xAt(const Curve& c, std::size_t i) {
    double x = static_cast<double>(i);
    if (c.data.x()) c.data.x()->numberAt(i, x);
    return x;
}

double yAt(const Curve& c, std::size_t i) {
    // y starts as NaN; any point whose y is still not finite is skipped when the curve is drawn.
    double y = NAN;
    c.data.numberAt(i, y);
    return y;
}

}  // namespace

std::string graphSvg(const Graph& g) {
    const Axis* xAxis = nullptr;
    std::vector<const Axis*> yAxes;
    // Sorts the axes. Each axis flagged x replaces xAxis, so the last one wins; every other axis
    // is appended to yAxes in order, and the assignment then just writes xAxis back.
    for (const auto& a : g.axes) (a.x ? xAxis : (yAxes.push_back(&a), xAxis)) = a.x ? &a : xAxis;
    bool xlog = xAxis && xAxis->log;
    Range xr;
    // One x range is built over every curve's points and shared by all plot areas.
    for (const auto& c : g.curves)
        for (std::size_t i = 0; i < c.data.size(); ++i) xr.take(xAt(c, i));
    xr.settle(xlog);
    std::ostringstream o;
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" viewBox=\"0 0 "
      << kWidth << " " << kHeight << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    o << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    o << "<text class=\"title\" x=\"" << kWidth / 2 << "\" y=\"20\" text-anchor=\"middle\" font-size=\"13\">"
      << esc(g.title.empty() ? g.name() : g.title) << "</text>\n";
    double x0 = kLeft, x1 = kWidth - kRight;
    // There is at least one plot area, so a graph with no y axis still gets an empty framed box.
    std::size_t n = std::max<std::size_t>(yAxes.size(), 1);
    // Example: two y axes give (460 - 36 - 48 - 16) / 2 = 180 pixels each.
    double areaH = (kHeight - kTop - kBottom - kGap * static_cast<double>(n - 1)) / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Axis* ya = k < yAxes.size() ? yAxes[k] : nullptr;
        double top = kTop + static_cast<double>(k) * (areaH + kGap), bottom = top + areaH;
        Range yr;
        // This area's y range comes only from the curves on its own axis.
        for (const auto& c : g.curves)
            if (ya && c.axis == ya->id)
                for (std::size_t i = 0; i < c.data.size(); ++i) yr.take(yAt(c, i));
        bool ylog = ya && ya->log;
        yr.settle(ylog);
        o << "<g class=\"plot\" data-axis=\"" << (ya ? ya->id : "") << "\">\n";
        o << "<rect x=\"" << x0 << "\" y=\"" << top << "\" width=\"" << x1 - x0 << "\" height=\"" << areaH
          << "\" fill=\"none\" stroke=\"#444\"/>\n";
        for (double t : ticks(yr, ylog)) {
            double y = scale(t, yr, ylog, bottom, top);
            o << "<line x1=\"" << x0 << "\" y1=\"" << y << "\" x2=\"" << x1 << "\" y2=\"" << y << "\" stroke=\"#ddd\"/>"
              << "<text class=\"ytick\" x=\"" << x0 - 4 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">" << esc(eng(t)) << "</text>\n";
        }
        std::string units = ya ? ya->units : "";
        o << "<text class=\"yunits\" x=\"14\" y=\"" << (top + bottom) / 2 << "\" transform=\"rotate(-90 14 " << (top + bottom) / 2
          << ")\" text-anchor=\"middle\">" << esc(units.empty() ? "?" : units) << "</text>\n";
        // The x ticks go with the last, lowest area. Their grid lines run from the top of the
        // first area down to this area's bottom, and their labels sit just below it.
        if (k + 1 == n)
            for (double t : ticks(xr, xlog)) {
                double x = scale(t, xr, xlog, x0, x1);
                o << "<line x1=\"" << x << "\" y1=\"" << kTop << "\" x2=\"" << x << "\" y2=\"" << bottom << "\" stroke=\"#eee\"/>"
                  << "<text class=\"xtick\" x=\"" << x << "\" y=\"" << bottom + 14 << "\" text-anchor=\"middle\">" << esc(eng(t))
                  << "</text>\n";
            }
        // The counter counts every curve, drawn here or not, so colour and legend row follow the
        // curve's place in g.curves.
        std::size_t colour = 0;
        for (const auto& c : g.curves) {
            if (!ya || c.axis != ya->id || c.data.empty()) {
                ++colour;
                continue;
            }
            // Thinned: per pixel column the first, lowest, highest and last points.
            std::ostringstream d;
            // column is the pixel column being gathered (-1 before the first point); lo and hi are
            // its smallest and largest pixel y, last is its latest, and lx is the x of its first
            // point.
            long column = -1;
            double lo = 0, hi = 0, last = 0, lx = 0;
            bool started = false;
            // Emits a column as one vertical stroke at lx, from lo to hi and then to last. The
            // first column opens the path with M and the rest continue it with L.
            auto flush = [&](double px) {
                if (column < 0) return;
                d << (started ? " L" : "M") << px << "," << lo << " L" << px << "," << hi << " L" << px << "," << last;
                started = true;
            };
            for (std::size_t i = 0; i < c.data.size(); ++i) {
                double px = scale(xAt(c, i), xr, xlog, x0, x1), py = scale(yAt(c, i), yr, ylog, bottom, top);
                if (!std::isfinite(px) || !std::isfinite(py)) continue;
                long col = static_cast<long>(std::floor(px));
                // A new column closes the previous one and restarts the extremes from this point.
                if (col != column) {
                    flush(lx);
                    column = col;
                    lo = hi = py;
                    lx = px;
                }
                lo = std::min(lo, py);
                hi = std::max(hi, py);
                last = py;
            }
            flush(lx);
            o << "<path class=\"curve\" data-name=\"" << esc(c.name) << "\" d=\"" << d.str() << "\" fill=\"none\" stroke=\""
              << kColours[colour % 7] << "\" stroke-width=\"1.5\"/>\n";
            // Legend rows stack down from the area's top right, 13 pixels apart, by curve index
            // modulo 8.
            o << "<text class=\"legend\" x=\"" << x1 - 4 << "\" y=\"" << top + 14 + 13 * static_cast<double>(colour % 8)
              << "\" text-anchor=\"end\" fill=\"" << kColours[colour % 7] << "\">" << esc(c.name) << "</text>\n";
            ++colour;
        }
        o << "</g>\n";
    }
    o << "<text class=\"xunits\" x=\"" << (x0 + x1) / 2 << "\" y=\"" << kHeight - 12 << "\" text-anchor=\"middle\">"
      << esc(xAxis && !xAxis->units.empty() ? xAxis->units : "?") << "</text>\n";
    // Cursors: a dashed line at their x, with their label and readout.
    for (const auto& obj : g.objects) {
        if (obj.type != "Crosshair" || obj.props.value("Hidden") == "true") continue;  // hidden cursors are not drawn
        const std::string* xs = obj.props.get("X");
        double xv = 0;
        // A cursor whose X does not read as a number is left out.
        if (!xs || std::sscanf(xs->c_str(), "%lf", &xv) != 1) continue;
        double x = scale(xv, xr, xlog, x0, x1);
        std::string label = obj.props.value("Label");
        std::string y = obj.props.value("Y");
        bool nearRight = x > x1 - 140;  // the readout goes left of the line there, clear of the legend
        o << "<g class=\"cursor\"><line x1=\"" << x << "\" y1=\"" << kTop << "\" x2=\"" << x << "\" y2=\"" << kHeight - kBottom
          << "\" stroke=\"#000\" stroke-dasharray=\"4,2\"/><text x=\"" << (nearRight ? x - 3 : x + 3) << "\" y=\"" << kTop + 10
          << "\" text-anchor=\"" << (nearRight ? "end" : "start") << "\">" << esc(label)
          << " " << esc(eng(xv)) << (y.empty() ? "" : ", " + esc(y)) << "</text></g>\n";
    }
    o << "</svg>\n";
    return o.str();
}

}  // namespace vh
