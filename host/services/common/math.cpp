// Element-wise mathematical built-ins over real and complex vectors.  Each
// result keeps the x vector and the divisions of its argument.
// docs/builtins/vectors-text-math.md describes each one.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "../../lang/errors.h"
#include "workbench.h"

namespace vh {

namespace {

using Args = std::vector<Value>;
using C = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// The argument as numbers: a numeric vector as it is, texts read as numbers.
Value numeric(const Value& v, const std::string& fn) {
    // A numeric argument comes back unchanged, complex or not. Texts are read element by element,
    // and the first one that is not a number stops the call with an error naming it. The converted
    // vector shares the text's attributes.
    if (v.isNumber()) return v;
    std::vector<double> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!v.numberAt(i, out[i])) throw ScriptError(fn + ": '" + v.str(i) + "' is not a number");
    Value r = Value::numbers(std::move(out));
    r.shareAttributes(v);
    return r;
}

// The x vector and divisions always come from `src`. The units are replaced outright, so passing
// "" clears them.
Value finish(Value r, const Value& src, const std::string& units) {
    r.setX(src.x());
    r.setDivisions(src.divisions());
    r.setUnits(units);
    return r;
}

// A real result from each (complex) element.
template <class F>
Value toReal(const Value& arg, const std::string& fn, F f, bool keepUnits, const char* units = "") {
    // Text arguments are converted first. Each element is passed to `f` as a complex number. With
    // `keepUnits` the result carries the argument's units; otherwise it carries `units`, which may
    // be empty.
    Value v = numeric(arg, fn);
    std::vector<double> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = f(C(v.real(i), v.imag(i)));
    return finish(Value::numbers(std::move(out)), v, keepUnits ? v.units() : std::string(units));
}

// A function with a complex form: real elements stay real unless one lies
// outside `realDomain`, in which case the whole result is complex.
template <class FR, class FC, class D>
Value analytic(const Value& arg, const std::string& fn, FR fr, FC fc, D realDomain) {
    Value v = numeric(arg, fn);
    std::size_t n = v.size();
    // The real-or-complex choice is made for the whole vector before anything is computed. For
    // example, sqrt([4, -1]) finds -1 outside the domain and gives the complex [2+0i, 0+1i] rather
    // than a real vector with one bad element. An argument that is already complex always takes
    // the complex path.
    bool complexResult = v.isComplex();
    if (!complexResult)
        for (std::size_t i = 0; i < n && !complexResult; ++i) complexResult = !realDomain(v.real(i));
    if (!complexResult) {
        std::vector<double> out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = fr(v.real(i));
        // Results of `analytic` always carry no units, whichever path they take.
        return finish(Value::numbers(std::move(out)), v, "");
    }
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
        C z = fc(C(v.real(i), v.imag(i)));
        re[i] = z.real();
        im[i] = z.imag();
    }
    return finish(Value::complexes(std::move(re), std::move(im)), v, "");
}

bool anyReal(double) { return true; }
// Written as !(x < 0), so NaN counts as inside the domain and stays on the real path. Zero is
// inside too, so ln(0) gives a real -inf.
bool nonNegative(double x) { return !(x < 0); }

// Rounding: real and imaginary parts each.
template <class F>
Value rounding(const Value& arg, const std::string& fn, F f) {
    // The copy keeps every attribute, units included, and only the parts are rounded in place.
    // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    Value v = numeric(arg, fn);
    Value r = v;
    for (auto& x : r.reals()) x = f(x);
    for (auto& x : r.imags()) x = f(x);
    return r;
}

// min and max: element by element, a one-element argument against each
// element of the other.
Value pairwise(const Args& a, const std::string& fn, bool wantMax) {
    Value x = numeric(a[0], fn), y = numeric(a[1], fn);
    if (x.isComplex() || y.isComplex()) throw ScriptError(fn + ": complex values have no order");
    std::size_t nx = x.size(), ny = y.size();
    // If either side is empty the result is a bare empty value with no attributes. This check
    // comes before the length check, so an empty vector never triggers a length error.
    if (nx == 0 || ny == 0) return Value();
    if (nx != ny && nx != 1 && ny != 1)
        throw ScriptError(fn + ": vectors of different lengths (" + std::to_string(nx) + " and " + std::to_string(ny) + ")");
    std::size_t n = std::max(nx, ny);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A one-element side is reused for every index. For example, min([1,5,3], 2) gives
        // [1,2,2], while lengths 2 and 3 are refused.
        double p = x.real(nx == 1 ? 0 : i), q = y.real(ny == 1 ? 0 : i);
        out[i] = wantMax ? std::max(p, q) : std::min(p, q);
    }
    // The attributes come from the full-length argument, the first one when both are.
    const Value* src = &x;
    // The attributes switch to y when x is the one-element side, or when both are full length and
    // only y has an x vector. For example, with nx=1 and ny=3, the result takes y's x vector and
    // units.
    if (nx != n || (!x.x() && y.x() && ny == n)) src = &y;
    return finish(Value::numbers(std::move(out)), *src, src->units());
}

// std::arg gives radians in [-pi, pi], so this gives -180 to 180 degrees.
double degrees(C z) { return std::arg(z) * 180.0 / kPi; }

// A whole number from lo to hi given as one element.
long wholeArg(const Value& arg, const std::string& fn, const char* what, long lo, long hi) {
    Value v = numeric(arg, fn);
    if (v.size() != 1 || v.isComplex()) throw ScriptError(fn + ": " + what + " must be one number");
    double d = v.real(0);
    // The negated range test also rejects NaN. The floor test rejects fractions such as 2.5.
    if (!(d >= lo && d <= hi) || d != std::floor(d))
        throw ScriptError(fn + ": " + what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          ", not " + formatNumber(d));
    return static_cast<long>(d);
}

// Field(n, from, to): bits from..to of each whole number n, shifted down.
Value bitField(const Args& a) {
    Value n = numeric(a[0], "Field");
    if (n.isComplex()) throw ScriptError("Field: complex values have no bits");
    long from = wholeArg(a[1], "Field", "the first bit", 0, 63);
    long to = wholeArg(a[2], "Field", "the last bit", 0, 63);
    if (to < from) throw ScriptError("Field: the last bit (" + std::to_string(to) + ") is below the first (" + std::to_string(from) + ")");
    unsigned width = static_cast<unsigned>(to - from + 1);
    // A 64-bit shift by 64 would be undefined, so the full width from 0 to 63 uses an all-ones
    // mask. For example, from=4, to=7 gives width 4 and mask 15; n=171 then gives (171 >> 4) & 15
    // = 10.
    std::uint64_t mask = width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
    std::vector<double> out(n.size());
    for (std::size_t i = 0; i < n.size(); ++i) {
        double x = n.real(i);
        // 2^64 and above do not fit the word.
        if (!(x >= 0 && x < 18446744073709551616.0) || x != std::floor(x))
            throw ScriptError("Field: " + formatNumber(x) + " is not a whole number from 0 to 2^64-1");
        std::uint64_t word = static_cast<std::uint64_t>(x);
        out[i] = static_cast<double>((word >> from) & mask);
    }
    return finish(Value::numbers(std::move(out)), n, "");
}

// Locate(v, x): for each x, the index of the last element of the ascending v
// that is not above it; -1 when x is below the first (or v is empty).
Value locate(const Args& a) {
    // Equal neighbours are allowed, and NaN anywhere in v is refused.
    Value v = numeric(a[0], "Locate"), x = numeric(a[1], "Locate");
    if (v.isComplex() || x.isComplex()) throw ScriptError("Locate: complex values have no order");
    const std::size_t n = v.size();
    std::vector<double> sorted(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = v.real(i);
        if (std::isnan(sorted[i]) || (i > 0 && sorted[i] < sorted[i - 1]))
            throw ScriptError("Locate: the vector is not in ascending order (element " + std::to_string(i) + ")");
    }
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        double p = x.real(i);
        if (std::isnan(p)) throw ScriptError("Locate: the position to locate is not a number");
        auto above = std::upper_bound(sorted.begin(), sorted.end(), p);
        // upper_bound finds the first element above p, and the index before it is the last element
        // not above p. For example, with v=[1,3,3,7]: x=3 gives 2, x=0 gives -1, and x=10 gives 3.
        // An empty v gives -1 for every x.
        out[i] = static_cast<double>(above - sorted.begin()) - 1;
    }
    // Unlike the other functions here, the result takes no x vector, divisions or units from
    // either argument.
    return Value::numbers(std::move(out));
}

}  // namespace

void registerMath(Registry& reg, Workbench&) {
    // abs and mag are one function under two names. Both keep the argument's units, because a
    // magnitude is in the same units.
    auto magnitude = [](const Args& a, const char* fn) { return toReal(a[0], fn, [](C z) { return std::abs(z); }, true); };
    reg.add(FunctionDef{"abs", 1, 1, [magnitude](Interpreter&, const Args& a) { return magnitude(a, "abs"); }});
    reg.add(FunctionDef{"mag", 1, 1, [magnitude](Interpreter&, const Args& a) { return magnitude(a, "mag"); }});

    auto realPart = [](const Args& a, const char* fn) { return toReal(a[0], fn, [](C z) { return z.real(); }, true); };
    reg.add(FunctionDef{"re", 1, 1, [realPart](Interpreter&, const Args& a) { return realPart(a, "re"); }});
    reg.add(FunctionDef{"real", 1, 1, [realPart](Interpreter&, const Args& a) { return realPart(a, "real"); }});

    auto imagPart = [](const Args& a, const char* fn) { return toReal(a[0], fn, [](C z) { return z.imag(); }, true); };
    reg.add(FunctionDef{"im", 1, 1, [imagPart](Interpreter&, const Args& a) { return imagPart(a, "im"); }});
    reg.add(FunctionDef{"imag", 1, 1, [imagPart](Interpreter&, const Args& a) { return imagPart(a, "imag"); }});

    // The result is in degrees with units "deg", whatever units the argument had.
    auto phaseDeg = [](const Args& a, const char* fn) { return toReal(a[0], fn, degrees, false, "deg"); };
    reg.add(FunctionDef{"ph", 1, 1, [phaseDeg](Interpreter&, const Args& a) { return phaseDeg(a, "ph"); }});
    reg.add(FunctionDef{"phase", 1, 1, [phaseDeg](Interpreter&, const Args& a) { return phaseDeg(a, "phase"); }});
    reg.add(FunctionDef{"arg_rad", 1, 1, [](Interpreter&, const Args& a) {
        return toReal(a[0], "arg_rad", [](C z) { return std::arg(z); }, false, "rad");
    }});

    reg.add(FunctionDef{"db", 1, 1, [](Interpreter&, const Args& a) {
        // A zero magnitude gives -inf, not an error.
        return toReal(a[0], "db", [](C z) { return 20.0 * std::log10(std::abs(z)); }, false, "dB");
    }});

    // norm(v): v divided by the largest magnitude of its elements.
    reg.add(FunctionDef{"norm", 1, 1, [](Interpreter&, const Args& a) {
        Value v = numeric(a[0], "norm");
        double peak = 0;
        // std::max keeps its first argument when the second is NaN, so NaN elements never become
        // the peak. The peak is computed before the empty check, which is harmless because an
        // empty loop leaves it at 0.
        for (std::size_t i = 0; i < v.size(); ++i) peak = std::max(peak, std::abs(C(v.real(i), v.imag(i))));
        if (v.empty()) return v;
        // An all-zero vector, or one with an infinite element, has nothing usable to divide by and
        // is refused. For example, [3, 4i] has peak 4 and gives [0.75, 1i].
        if (!(peak > 0) || std::isinf(peak)) throw ScriptError("norm: the vector has no finite non-zero element to divide by");
        Value r = v;
        for (auto& x : r.reals()) x /= peak;
        for (auto& x : r.imags()) x /= peak;
        // The result is a ratio to the peak, so the units are cleared.
        r.setUnits("");
        return r;
    }});

    reg.add(FunctionDef{"sqrt", 1, 1, [](Interpreter&, const Args& a) {
        // Negative reals switch the whole vector to complex square roots instead of giving NaN.
        return analytic(a[0], "sqrt", [](double x) { return std::sqrt(x); }, [](C z) { return std::sqrt(z); }, nonNegative);
    }});
    reg.add(FunctionDef{"exp", 1, 1, [](Interpreter&, const Args& a) {
        return analytic(a[0], "exp", [](double x) { return std::exp(x); }, [](C z) { return std::exp(z); }, anyReal);
    }});
    reg.add(FunctionDef{"ln", 1, 1, [](Interpreter&, const Args& a) {
        return analytic(a[0], "ln", [](double x) { return std::log(x); }, [](C z) { return std::log(z); }, nonNegative);
    }});
    auto log10Fn = [](const Args& a, const char* fn) {
        // log and log10 share this body and differ only in the name used in errors.
        return analytic(a[0], fn, [](double x) { return std::log10(x); }, [](C z) { return std::log10(z); }, nonNegative);
    };
    reg.add(FunctionDef{"log", 1, 1, [log10Fn](Interpreter&, const Args& a) { return log10Fn(a, "log"); }});
    reg.add(FunctionDef{"log10", 1, 1, [log10Fn](Interpreter&, const Args& a) { return log10Fn(a, "log10"); }});
    reg.add(FunctionDef{"sin", 1, 1, [](Interpreter&, const Args& a) {
        return analytic(a[0], "sin", [](double x) { return std::sin(x); }, [](C z) { return std::sin(z); }, anyReal);
    }});
    reg.add(FunctionDef{"cos", 1, 1, [](Interpreter&, const Args& a) {
        return analytic(a[0], "cos", [](double x) { return std::cos(x); }, [](C z) { return std::cos(z); }, anyReal);
    }});
    reg.add(FunctionDef{"tan", 1, 1, [](Interpreter&, const Args& a) {
        return analytic(a[0], "tan", [](double x) { return std::tan(x); }, [](C z) { return std::tan(z); }, anyReal);
    }});
    reg.add(FunctionDef{"atan", 1, 1, [](Interpreter&, const Args& a) {
        return analytic(a[0], "atan", [](double x) { return std::atan(x); }, [](C z) { return std::atan(z); }, anyReal);
    }});

    reg.add(FunctionDef{"floor", 1, 1, [](Interpreter&, const Args& a) {
        return rounding(a[0], "floor", [](double x) { return std::floor(x); });
    }});
    reg.add(FunctionDef{"ceil", 1, 1, [](Interpreter&, const Args& a) {
        return rounding(a[0], "ceil", [](double x) { return std::ceil(x); });
    }});
    reg.add(FunctionDef{"round", 1, 1, [](Interpreter&, const Args& a) {
        return rounding(a[0], "round", [](double x) { return std::round(x); });
    }});

    reg.add(FunctionDef{"min", 2, 2, [](Interpreter&, const Args& a) { return pairwise(a, "min", false); }});
    reg.add(FunctionDef{"max", 2, 2, [](Interpreter&, const Args& a) { return pairwise(a, "max", true); }});

    // Field takes the bit positions as single whole numbers from 0 to 63, and takes n as whole
    // numbers below 2^64.
    reg.add(FunctionDef{"Field", 3, 3, [](Interpreter&, const Args& a) { return bitField(a); }});
    reg.add(FunctionDef{"Locate", 2, 2, [](Interpreter&, const Args& a) { return locate(a); }});
}

}  // namespace vh
