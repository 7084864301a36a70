// Shared reading of waveforms for the numeric built-ins (see wave.h).
#include "wave.h"

#include <cmath>
#include <memory>

#include "../../lang/errors.h"
#include "../../lang/interp.h"

namespace vh::wave {


std::string num(double d) { return formatNumber(d); }
std::string count(std::size_t n) { return std::to_string(n); }

[[noreturn]] void fail(const char* fn, const std::string& what) { throw ScriptError(std::string(fn) + ": " + what); }

Wave readWave(const Value& v, const char* fn, bool allowComplex) {
    if (v.isString()) fail(fn, "the data is not numeric");
    if (v.empty()) fail(fn, "the vector is empty");
    if (v.isComplex() && !allowComplex) fail(fn, "the data is complex");
    const double* xs = nullptr;
    if (const auto& x = v.x()) {
        if (x->size() != v.size()) fail(fn, "the x vector has " + count(x->size()) + " points for " + count(v.size()) + " values");
        if (!x->isNumber() || x->isComplex()) fail(fn, "the x vector does not hold real numbers");
        xs = x->realData();
    }
    const std::size_t n = v.size();
    std::vector<Span> spans;
    std::size_t begin = 0;
    const auto& starts = v.divisions();
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t s = starts[k];
        if (s > n) fail(fn, "division start " + count(s) + " is beyond the " + count(n) + " points");
        if (s < begin) fail(fn, "the division starts are not in order (" + count(s) + " after " + count(begin) + ")");
        if (k == 0 && s == 0) continue;
        spans.push_back({begin, s});
        begin = s;
    }
    spans.push_back({begin, n});
    for (std::size_t d = 0; d < spans.size(); ++d)
        if (spans[d].b == spans[d].e) fail(fn, spans.size() > 1 ? "division " + count(d) + " is empty" : std::string("the vector is empty"));
    const bool cplx = v.isComplex();
    return Wave{v, v.realData(), cplx ? v.imags().data() : nullptr, xs, std::move(spans), !starts.empty()};
}

std::string where(const Wave& w, std::size_t d) { return w.multi ? " in division " + count(d) : std::string(); }

// A real, finite-or-infinite (not NaN) scalar argument.
double scalar(const Args& a, std::size_t i, const char* fn) {
    if (a[i].isComplex()) fail(fn, "argument " + count(i + 1) + " must be real");
    double d = argNumber(a, i, fn);
    if (std::isnan(d)) fail(fn, "argument " + count(i + 1) + " is not a number");
    return d;
}

// A whole-number count argument between least and most.
std::size_t countArg(const Args& a, std::size_t i, const char* fn, double least, double most, const char* what) {
    double d = scalar(a, i, fn);
    if (d != std::floor(d) || d < least || d > most)
        fail(fn, std::string(what) + " must be a whole number from " + num(least) + " to " + num(most) + ", not " + num(d));
    return static_cast<std::size_t>(d);
}

Value Out::build(const std::string& units, bool withX, const std::string& xUnits, bool multi) {
    Value r = cplx ? Value::complexes(std::move(re), std::move(im)) : Value::numbers(std::move(re));
    if (withX) {
        Value xv = Value::numbers(std::move(x));
        xv.setUnits(xUnits);
        if (multi) xv.setDivisions(starts);
        r.setX(std::make_shared<const Value>(std::move(xv)));
    }
    if (multi) r.setDivisions(std::move(starts));
    r.setUnits(units);
    return r;
}

std::string xUnitsOf(const Value& v) { return v.x() ? v.x()->units() : std::string(); }

// Rejects x values that fall (or are NaN) inside a division.
void needAscending(const Wave& w, std::size_t i, std::size_t b, const char* fn) {
    if (i > b && !(w.x(i) >= w.x(i - 1)))
        fail(fn, "the x values must ascend (" + num(w.x(i)) + " follows " + num(w.x(i - 1)) + ")");
}

// Linear interpolation at t between points i and i+1.
Cpx lerp(const Wave& w, std::size_t i, double t) {
    double x0 = w.x(i), x1 = w.x(i + 1);
    if (t == x0) return w.at(i);
    if (t == x1) return w.at(i + 1);
    double f = (t - x0) / (x1 - x0);
    return w.at(i) + f * (w.at(i + 1) - w.at(i));
}

// The polynomial of the given order through the points around t (Lagrange),
// where i is the segment holding t.
Cpx polyAt(const Wave& w, std::size_t b, std::size_t e, std::size_t i, double t, std::size_t order) {
    if (order == 1) return lerp(w, i, t);
    std::size_t first;
    if (order % 2 == 0) {  // centred on the nearer sample
        std::size_t j = (t - w.x(i) <= w.x(i + 1) - t) ? i : i + 1;
        first = j >= b + order / 2 ? j - order / 2 : b;
    } else {
        first = i >= b + (order - 1) / 2 ? i - (order - 1) / 2 : b;
    }
    if (first + order >= e) first = e - 1 - order;
    // The weights sum to 1, so the polynomial is the first value plus the
    // weighted differences from it: constant data stays exactly constant.
    const Cpx base = w.at(first);
    Cpx sum = 0;
    for (std::size_t k = first; k <= first + order; ++k) {
        if (w.x(k) == t) return w.at(k);
        double l = 1;
        for (std::size_t m = first; m <= first + order; ++m)
            if (m != k) l *= (t - w.x(m)) / (w.x(k) - w.x(m));
        sum += l * (w.at(k) - base);
    }
    return base + sum;
}

}  // namespace vh::wave
