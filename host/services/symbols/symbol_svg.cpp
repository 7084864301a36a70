// Symbols and schematics as SVG pictures, in symbol units (y down): lines
// and arcs as drawn, pins as small dots, texts in a monospace face sized so
// that labels on the 100-unit pin pitch stay apart.  How a text sits at its
// point comes from the pin's label style or the property's flags
// (docs/symbols.md, "Pictures").
#include "symbol_svg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "../common/xml.h"
#include "../schematic/schematic_family.h"

namespace vh {

namespace {

constexpr double kFont = 50;           // font size in symbol units
constexpr double kCharWidth = 0.6 * kFont;  // a monospace face's advance
constexpr double kMargin = 60;
constexpr double kPinDot = 10;
constexpr double kScale = 0.5;         // pixels per symbol unit
constexpr double kPi = 3.14159265358979323846;
const char* const kInk = "#1f3a60";
const char* const kPinInk = "#c0392b";

// Where a symbol's drawing lands: its origin at `at`, turned by the
// orientation (0-3 rotate, 4-7 mirror first).
struct Place {
    Point at;
    int orientation = 0;
    Point origin;
    Point apply(Point p) const {
        Point d = orient(Point{p.x - origin.x, p.y - origin.y}, orientation);
        return Point{at.x + d.x, at.y + d.y};
    }
    // Where the drawing's x axis points on the sheet.
    Point xAxis() const { return orient(Point{1, 0}, orientation); }
};

enum class Across { Start, Middle, End };
enum class Down { Baseline, Central, Hanging };

struct TextStyle {
    Across across = Across::Start;
    Down down = Down::Baseline;
};

// A pin label's style: bit 0 centres it across its point (the top and bottom
// pins' labels), where bit 3 puts it above the point and its absence below;
// otherwise bit 1 ends it at the point (a right-side pin's label) and bit 3
// centres it on the point's height.
TextStyle pinLabelStyle(unsigned style) {
    TextStyle t;
    if (style & 1u) {
        t.across = Across::Middle;
        t.down = (style & 8u) ? Down::Baseline : Down::Hanging;
    } else {
        t.across = (style & 2u) ? Across::End : Across::Start;
        t.down = (style & 8u) ? Down::Central : Down::Baseline;
    }
    return t;
}

// A property's text: bit 1 of its flags ends it at its point, bit 3 centres
// it on the point's height (bit 0 hides it).
TextStyle propertyStyle(unsigned flags) {
    TextStyle t;
    t.across = (flags & 2u) ? Across::End : Across::Start;
    t.down = (flags & 8u) ? Down::Central : Down::Baseline;
    return t;
}

// Texts stay upright: on a turned symbol a text that ran along the
// drawing's x axis runs the other way when that axis is reversed, and is
// centred on its point when the axis is vertical.
TextStyle turned(TextStyle t, const Place& place) {
    Point ax = place.xAxis();
    if (ax.x == -1 && t.across != Across::Middle) t.across = t.across == Across::Start ? Across::End : Across::Start;
    if (ax.x == 0) t = TextStyle{Across::Middle, Down::Central};
    return t;
}

std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string num(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return std::to_string(static_cast<long long>(std::round(v)));
    std::ostringstream o;
    o.precision(6);
    o << std::fixed << v;
    std::string s = o.str();
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// A point of the drawing where the placement puts it, kept in fractions
// (points on arcs).
std::pair<double, double> placed(double x, double y, const Place& place) {
    double dx = x - place.origin.x, dy = y - place.origin.y;
    if (place.orientation >= 4) dx = -dx;
    for (int k = 0; k < (place.orientation & 3); ++k) {
        double t = dx;
        dx = -dy;
        dy = t;
    }
    return {place.at.x + dx, place.at.y + dy};
}

// The picture being made: its elements in layers (lines under pin dots
// under texts) and the box they cover.
class Canvas {
public:
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    std::ostringstream lines, dots, texts;

    void cover(double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }

    void line(Point a, Point b, const char* cls, double width) {
        cover(a.x, a.y);
        cover(b.x, b.y);
        lines << "<line class=\"" << cls << "\" x1=\"" << a.x << "\" y1=\"" << a.y << "\" x2=\"" << b.x << "\" y2=\"" << b.y
              << "\" stroke-width=\"" << num(width) << "\"/>\n";
    }

    // An arc of the symbol as placed: counter-clockwise as seen from start to
    // end (clockwise when the placement mirrors it); the whole ellipse when
    // they are the same point.
    void arc(const Arc& a, const Place& place) {
        double cx = (a.left + a.right) / 2.0, cy = (a.top + a.bottom) / 2.0;
        double rx = (a.right - a.left) / 2.0, ry = (a.bottom - a.top) / 2.0;
        auto on = [&](double phi) { return placed(cx + rx * std::cos(phi), cy + ry * std::sin(phi), place); };
        bool swap = place.orientation & 1;  // a quarter turn swaps the radii
        double srx = swap ? ry : rx, sry = swap ? rx : ry;
        if (a.start == a.end) {
            auto [x, y] = placed(cx, cy, place);
            cover(x - srx, y - sry);
            cover(x + srx, y + sry);
            lines << "<ellipse class=\"arc\" cx=\"" << num(x) << "\" cy=\"" << num(y) << "\" rx=\"" << num(srx) << "\" ry=\""
                  << num(sry) << "\"/>\n";
            return;
        }
        // The points' angles on the ellipse; counter-clockwise as seen (y
        // down) is the angle decreasing.
        double from = std::atan2((a.start.y - cy) / ry, (a.start.x - cx) / rx);
        double to = std::atan2((a.end.y - cy) / ry, (a.end.x - cx) / rx);
        double span = std::fmod(from - to, 2 * kPi);
        if (span <= 1e-12) span += 2 * kPi;
        for (int k = 0; k <= 64; ++k) {
            auto [x, y] = on(from - span * k / 64);
            cover(x, y);
        }
        auto [x0, y0] = on(from);
        auto [x1, y1] = on(from - span);
        bool mirrored = place.orientation >= 4;
        lines << "<path class=\"arc\" d=\"M" << num(x0) << "," << num(y0) << " A" << num(srx) << "," << num(sry) << " 0 "
              << (span > kPi ? 1 : 0) << "," << (mirrored ? 1 : 0) << " " << num(x1) << "," << num(y1) << "\"/>\n";
    }

    void pin(Point p, const std::string& name) {
        cover(p.x - kPinDot, p.y - kPinDot);
        cover(p.x + kPinDot, p.y + kPinDot);
        dots << "<circle class=\"pin\" data-name=\"" << xmlEscape(name) << "\" cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\""
             << num(kPinDot) << "\"/>\n";
    }

    void text(Point p, const std::string& s, TextStyle t, const std::string& cls, const std::string& name) {
        double width = kCharWidth * static_cast<double>(characters(s));
        double x0 = t.across == Across::Start ? p.x : t.across == Across::Middle ? p.x - width / 2 : p.x - width;
        double baseline = p.y + (t.down == Down::Central ? 0.35 * kFont : t.down == Down::Hanging ? 0.8 * kFont : 0);
        cover(x0, baseline - 0.8 * kFont);
        cover(x0 + width, baseline + 0.2 * kFont);
        const char* anchor = t.across == Across::Start ? "start" : t.across == Across::Middle ? "middle" : "end";
        texts << "<text class=\"" << cls << "\" data-name=\"" << xmlEscape(name) << "\" x=\"" << p.x << "\" y=\"" << num(baseline)
              << "\" text-anchor=\"" << anchor << "\">" << xmlEscape(s) << "</text>\n";
    }

    std::string finish(const std::string& title) const {
        double l = left, t = top, r = right, b = bottom;
        if (!(l <= r)) l = t = -100, r = b = 100;
        l -= kMargin;
        t -= kMargin;
        r += kMargin;
        b += kMargin;
        std::ostringstream o;
        o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(std::ceil((r - l) * kScale)) << "\" height=\""
          << num(std::ceil((b - t) * kScale)) << "\" viewBox=\"" << num(l) << " " << num(t) << " " << num(r - l) << " "
          << num(b - t) << "\" font-family=\"monospace\" font-size=\"" << num(kFont) << "\">\n";
        o << "<title>" << xmlEscape(title) << "</title>\n";
        o << "<rect class=\"background\" x=\"" << num(l) << "\" y=\"" << num(t) << "\" width=\"" << num(r - l)
          << "\" height=\"" << num(b - t) << "\" fill=\"white\"/>\n";
        o << "<g stroke=\"" << kInk << "\" stroke-width=\"6\" stroke-linecap=\"round\" fill=\"none\">\n" << lines.str() << "</g>\n";
        o << "<g fill=\"" << kPinInk << "\">\n" << dots.str() << "</g>\n";
        o << "<g fill=\"black\">\n" << texts.str() << "</g>\n";
        o << "</svg>\n";
        return o.str();
    }
};

// Draws a symbol's lines, arcs, pins and labels, and the texts of the
// properties `props` (the symbol's or an instance's) that have a place.
void drawSymbol(Canvas& c, const Symbol& s, const Place& place, const Props& props) {
    for (const auto& g : s.segments) c.line(place.apply(g.a), place.apply(g.b), "seg", 6);
    for (const auto& a : s.arcs) c.arc(a, place);
    for (const auto& p : s.pins) c.pin(place.apply(Point{p.x, p.y}), p.name);
    for (const auto& p : s.pins)
        if (p.labelled)
            c.text(place.apply(Point{p.x + p.dx, p.y + p.dy}), p.name, turned(pinLabelStyle(p.style), place), "pin-label", p.name);
    for (const auto& sp : s.props.items) {
        if (!sp.placed) continue;
        const Prop* shown = props.find(sp.name);
        if (!shown || (shown->flags & prop_flags::kHidden)) continue;
        c.text(place.apply(sp.at), shown->value, turned(propertyStyle(shown->flags), place), "prop", shown->name);
    }
}

}  // namespace

std::string symbolSvg(const Symbol& s) {
    Canvas c;
    drawSymbol(c, s, Place{s.origin, 0, s.origin}, s.props);
    return c.finish(s.name);
}

std::string schematicSvg(const Schematic& sch, const SymbolLibrary& lib) {
    Canvas c;
    for (const auto& w : sch.wires) c.line(w.a, w.b, "wire", 4);
    for (const auto& b : sch.buses)
        for (const auto& w : b.wires) c.line(w.a, w.b, "bus", 12);
    for (const auto& i : sch.instances) {
        const Symbol* s = lib.find(i.symbol);
        Place place{i.at, i.orientation, s ? s->origin : Point{}};
        double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
        auto take = [&](Point p) {
            l = std::min(l, static_cast<double>(p.x));
            r = std::max(r, static_cast<double>(p.x));
            t = std::min(t, static_cast<double>(p.y));
            b = std::max(b, static_cast<double>(p.y));
        };
        take(i.at);
        for (std::size_t k = 0; k < i.pins.size(); ++k) take(i.pinAt(k));
        if (s && (!s->segments.empty() || !s->arcs.empty())) {
            Canvas own;
            drawSymbol(own, *s, place, i.props);
            l = std::min(l, own.left);
            r = std::max(r, own.right);
            t = std::min(t, own.top);
            b = std::max(b, own.bottom);
            drawSymbol(c, *s, place, i.props);
        } else {
            // No drawing: a dashed box around its pins stands for it.
            l -= 40, t -= 40, r += 40, b += 40;
            c.cover(l, t);
            c.cover(r, b);
            c.lines << "<rect class=\"placeholder\" x=\"" << num(l) << "\" y=\"" << num(t) << "\" width=\"" << num(r - l)
                    << "\" height=\"" << num(b - t) << "\" stroke-dasharray=\"20,12\" stroke-width=\"4\"/>\n";
        }
        // Pins the symbol does not draw (an instance's own list is what counts).
        if (!s || s->pins.size() != i.pins.size()) {
            for (std::size_t k = 0; k < i.pins.size(); ++k) c.pin(i.pinAt(k), i.pins[k].name);
        }
        // Shown properties without a place of the symbol's: those at a pin
        // beside it; the reference and the value in a column right of the
        // instance; the others (scripts, templates) not at all.
        auto order = pinsInNumberOrder(i);
        double row = t;
        for (const auto& p : i.props.items) {
            if (p.flags & prop_flags::kHidden) continue;
            if (s) {
                const Prop* sp = s->props.find(p.name);
                if (sp && sp->placed) continue;
            }
            if (p.pin >= 1 && static_cast<std::size_t>(p.pin) <= order.size()) {
                Point at = i.pinAt(order[static_cast<std::size_t>(p.pin) - 1]);
                c.text(Point{at.x + 20, at.y - 20}, p.value, TextStyle{}, "prop", p.name);
                continue;
            }
            if (!iequals(p.name, "ref") && !iequals(p.name, "value")) continue;
            row += kFont * 1.2;
            c.text(Point{static_cast<long>(r + 30), static_cast<long>(row)}, p.value, TextStyle{}, "prop", p.name);
        }
    }
    return c.finish(sch.name());
}

std::string symbolPictureName(const std::string& name) {
    std::string safe;
    for (std::size_t k = 0; k < name.size(); ++k) {
        unsigned char ch = static_cast<unsigned char>(name[k]);
        bool ok = std::isalnum(ch) || ch == '-' || ch == '_' || (ch == '.' && k > 0 && k + 1 < name.size());
        safe.push_back(ok ? static_cast<char>(ch) : '_');
    }
    if (safe.empty()) safe = "_";
    return "symbol-" + safe + ".svg";
}

void addSymbolPictures(const SymbolLibrary& lib, Desktop& d, std::map<std::string, std::string>& out) {
    auto taken = [&out](const std::string& file) {
        for (const auto& [k, v] : out)
            if (iequals(k, file)) return true;
        return false;
    };
    for (const auto& name : lib.drawn) {
        const Symbol* s = lib.find(name);
        if (!s) continue;
        std::string file = symbolPictureName(s->name);
        std::string stem = file.substr(0, file.size() - 4);
        for (int n = 2; taken(file); ++n) file = stem + "-" + std::to_string(n) + ".svg";
        out[file] = symbolSvg(*s);
    }
    if (const Schematic* sch = d.currentSchematic()) out["schematic.svg"] = schematicSvg(*sch, lib);
}

}  // namespace vh
