/*
 * Carries out the script language's operators on values: two-operand arithmetic, comparison, logic
 * and concatenation, the unary operators, indexing and the truth of a condition. Two plain numbers
 * take a short path. Other operands are paired element by element: lengths must match, or one side
 * has a single element that is reused for every position. Real arithmetic builds its vector
 * through ArithIter, or writes in place through realArith when the left operand is a temporary.
 * Complex operands go through std::complex. The result's x vector, divisions and units come from
 * the operands. Mistakes are thrown as ScriptError.
 */
#include "ops.h"

#include <cmath>
#include <complex>
#include <iterator>

#include "errors.h"

namespace vh {

namespace {

// An empty operand gives an empty result before any length check, so 0 against 5 is 0 rather than
// an error. Otherwise 3 and 3 give 3, 3 and 1 give 3, 1 and 4 give 4, and 3 and 4 throw.
std::size_t broadcastSize(Op op, const Value& a, const Value& b) {
    std::size_t na = a.size(), nb = b.size();
    if (na == 0 || nb == 0) return 0;
    if (na == nb || nb == 1) return na;
    if (na == 1) return nb;
    throw ScriptError(std::string("operator ") + opText(op) + ": vectors of different lengths (" + std::to_string(na) + " and " +
                      std::to_string(nb) + ")");
}

// A single-element operand is read at 0 for every result position i.
std::size_t at(std::size_t n, std::size_t i) { return n == 1 ? 0 : i; }

// The source is a if it has an x vector or units, else b. Its x and divisions are copied only when
// its length equals the result's: a 5-element a with x times 2 keeps the x, while a scalar a with
// units times a 5-element b copies nothing. Units are set by the caller.
void carryAttributes(Value& r, const Value& a, const Value& b) {
    if (!a.hasAttributes() && !b.hasAttributes()) return;
    const Value& src = (a.x() || !a.units().empty()) ? a : b;
    if (src.size() == r.size()) {
        r.setX(src.x());
        r.setDivisions(src.divisions());
    }
}

// Arithmetic over whole arrays, the operator chosen once outside the loop.
// `sa`/`sb`: the operand is one number, applied to every element.
template <class F>
void arith(double* out, const double* pa, const double* pb, std::size_t n, bool sa, bool sb, F f) {
    // Each scalar case has its own loop, so no test runs per element. Each out[i] is written only
    // after pa[i] and pb[i] are read, so out may be the same array as pa.
    if (sa && sb) {
        for (std::size_t i = 0; i < n; ++i) out[i] = f(pa[0], pb[0]);
    } else if (sb) {
        const double y = pb[0];
        for (std::size_t i = 0; i < n; ++i) out[i] = f(pa[i], y);
    } else if (sa) {
        const double x = pa[0];
        for (std::size_t i = 0; i < n; ++i) out[i] = f(x, pb[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = f(pa[i], pb[i]);
    }
}

// Elements of an arithmetic result, produced one by one into a new vector
// (which is then never zero-filled first).
template <class F, bool SA, bool SB>
struct ArithIter {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = double;
    // Only i changes; a and b are the same in every iterator of one range, so comparisons and
    // differences use i alone.
    const double* a;
    const double* b;
    std::ptrdiff_t i;
    // Each element is computed when read, and F is made anew each time. A scalar operand (SA or
    // SB) is always read at 0.
    double operator*() const { return F()(a[SA ? 0 : i], b[SB ? 0 : i]); }
    ArithIter& operator++() { ++i; return *this; }
    ArithIter operator++(int) { ArithIter t = *this; ++i; return t; }
    ArithIter& operator--() { --i; return *this; }
    ArithIter& operator+=(std::ptrdiff_t d) { i += d; return *this; }
    ArithIter operator+(std::ptrdiff_t d) const { ArithIter t = *this; t.i += d; return t; }
    double operator[](std::ptrdiff_t d) const { return *(*this + d); }
    std::ptrdiff_t operator-(const ArithIter& o) const { return i - o.i; }
    bool operator==(const ArithIter& o) const { return i == o.i; }
    bool operator!=(const ArithIter& o) const { return i != o.i; }
    bool operator<(const ArithIter& o) const { return i < o.i; }
};

template <class F, bool SA, bool SB>
std::vector<double> generate(const double* a, const double* b, std::size_t n) {
    // last sits at i == n, so std::vector's range constructor sees a random-access distance of n.
    // It allocates once and constructs each element from operator*, without filling zeros first.
    ArithIter<F, SA, SB> first{a, b, 0}, last{a, b, static_cast<std::ptrdiff_t>(n)};
    return std::vector<double>(first, last);
}

template <class F>
std::vector<double> generate(const double* a, const double* b, std::size_t n, bool sa, bool sb) {
    // Turns the runtime scalar flags into template arguments, so the index choice in operator* is
    // fixed at compile time.
    if (sa && sb) return generate<F, true, true>(a, b, n);
    if (sa) return generate<F, true, false>(a, b, n);
    if (sb) return generate<F, false, true>(a, b, n);
    return generate<F, false, false>(a, b, n);
}

// These are stateless structs because ArithIter default-constructs F for every element.
struct AddF { double operator()(double x, double y) const { return x + y; } };
struct SubF { double operator()(double x, double y) const { return x - y; } };
struct MulF { double operator()(double x, double y) const { return x * y; } };
struct DivF { double operator()(double x, double y) const { return x / y; } };
struct PowF { double operator()(double x, double y) const { return std::pow(x, y); } };

std::vector<double> realResult(Op op, const Value& a, const Value& b, std::size_t n) {
    // Returning early keeps realData from being read when the result is empty.
    if (n == 0) return {};
    const double* pa = a.realData();
    const double* pb = b.realData();
    bool sa = a.size() == 1, sb = b.size() == 1;
    switch (op) {
        case Op::Add: return generate<AddF>(pa, pb, n, sa, sb);
        case Op::Sub: return generate<SubF>(pa, pb, n, sa, sb);
        case Op::Mul: return generate<MulF>(pa, pb, n, sa, sb);
        case Op::Div: return generate<DivF>(pa, pb, n, sa, sb);
        case Op::Pow: return generate<PowF>(pa, pb, n, sa, sb);
        default: throw ScriptError(std::string("unknown operator ") + opText(op));
    }
}




// Text-like operands are compared as lower-cased text, so "ABC" == "abc" is 1. When both operands
// are strings they compare as text even if they hold digits. Otherwise each pair of elements is
// compared as numbers when numberAt reads both, and as text when it does not.
Value compare(Op op, const Value& a, const Value& b) {
    std::size_t n = broadcastSize(op, a, b);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t ia = at(a.size(), i), ib = at(b.size(), i);
        int c = 0;
        double x = 0, y = 0;
        bool numeric = true;
        if (a.isString() && b.isString()) {
            numeric = false;
        } else if (!a.numberAt(ia, x) || !b.numberAt(ib, y)) {
            numeric = false;
        }
        if (numeric) {
            // Complex == and != need both parts equal. Ordering uses magnitudes: (3+4i) < 6 is
            // true because |3+4i| is 5, and (3+4i) <= 5 is true while (3+4i) == 5 is false.
            if (a.isComplex() || b.isComplex()) {
                bool eq = a.real(ia) == b.real(ib) && a.imag(ia) == b.imag(ib);
                if (op == Op::Eq) { out[i] = eq; continue; }
                if (op == Op::Ne) { out[i] = !eq; continue; }
                x = std::abs(std::complex<double>(a.real(ia), a.imag(ia)));
                y = std::abs(std::complex<double>(b.real(ib), b.imag(ib)));
            }
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            std::string s = lower(a.textAt(ia)), t = lower(b.textAt(ib));  // NOLINT
            // std::string::compare may return any sign value, so it is narrowed to -1, 0 or 1 like
            // the numeric case.
            c = s.compare(t);
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        bool r = false;
        switch (op) {
            case Op::Eq: r = c == 0; break;
            case Op::Ne: r = c != 0; break;
            case Op::Lt: r = c < 0; break;
            case Op::Gt: r = c > 0; break;
            case Op::Le: r = c <= 0; break;
            case Op::Ge: r = c >= 0; break;
            default: break;
        }
        out[i] = r ? 1.0 : 0.0;
    }
    return Value::numbers(std::move(out));
}

// Only text is rejected; real and complex values pass.
void needNumbers(Op op, const Value& a) {
    if (a.isString()) throw ScriptError(std::string("operator ") + opText(op) + " needs numbers, not text");
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// On GCC for x86-64, an AVX2 build and a default build of realArith are made, and the one the
// processor supports is chosen at run time.
__attribute__((target_clones("avx2", "default")))
#endif
void realArith(Op op, double* out, const double* pa, const double* pb, std::size_t n, bool sa, bool sb) {
    // binaryOp on a temporary calls this with out equal to pa.
    switch (op) {
        case Op::Add: arith(out, pa, pb, n, sa, sb, [](double x, double y) { return x + y; }); return;
        case Op::Sub: arith(out, pa, pb, n, sa, sb, [](double x, double y) { return x - y; }); return;
        case Op::Mul: arith(out, pa, pb, n, sa, sb, [](double x, double y) { return x * y; }); return;
        case Op::Div: arith(out, pa, pb, n, sa, sb, [](double x, double y) { return x / y; }); return;
        case Op::Pow: arith(out, pa, pb, n, sa, sb, [](double x, double y) { return std::pow(x, y); }); return;
        default: throw ScriptError(std::string("unknown operator ") + opText(op));
    }
}

Op opFromText(const std::string& t, bool unary) {
    // Unary operators are matched first, so "-" gives Neg here rather than Sub. Any text not found
    // gives Op::None.
    if (unary) return t == "-" ? Op::Neg : t == "+" ? Op::Plus : t == "!" ? Op::Not : Op::None;
    static const std::pair<const char*, Op> table[] = {
        {"+", Op::Add}, {"-", Op::Sub}, {"*", Op::Mul}, {"/", Op::Div}, {"^", Op::Pow}, {"&", Op::Cat},
        {"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},  {">", Op::Gt},  {"<=", Op::Le}, {">=", Op::Ge},
        {"&&", Op::And}, {"||", Op::Or}};
    for (const auto& [text, op] : table)
        if (t == text) return op;
    return Op::None;
}

// Plus and Neg print like Add and Sub, so the text alone does not show whether an operator is
// unary.
const char* opText(Op op) {
    switch (op) {
        case Op::Add: case Op::Plus: return "+";
        case Op::Sub: case Op::Neg: return "-";
        case Op::Mul: return "*";
        case Op::Div: return "/";
        case Op::Pow: return "^";
        case Op::Cat: return "&";
        case Op::Eq: return "==";
        case Op::Ne: return "!=";
        case Op::Lt: return "<";
        case Op::Gt: return ">";
        case Op::Le: return "<=";
        case Op::Ge: return ">=";
        case Op::And: return "&&";
        case Op::Or: return "||";
        case Op::Not: return "!";
        case Op::None: break;
    }
    return "?";
}

Value binaryOp(Op op, const Value& a, const Value& b) {
    // Division follows IEEE rules: 1/0 gives inf and 0/0 gives NaN, with no error. Cat, And and Or
    // fall through to the general code even for two plain numbers.
    if (a.isPlainNumber() && b.isPlainNumber()) {
        // One number with another: no vectors, no attributes.
        double x = a.real(0), y = b.real(0);
        switch (op) {
            case Op::Add: return Value::number(x + y);
            case Op::Sub: return Value::number(x - y);
            case Op::Mul: return Value::number(x * y);
            case Op::Div: return Value::number(x / y);
            case Op::Pow: return Value::number(std::pow(x, y));
            case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge:
                return Value::number(compareNumbers(op, x, y) ? 1.0 : 0.0);
            default: break;
        }
    }
    // Concatenation takes values of any kind, numbers included, through appendTextAt. Two single
    // elements make one text; longer operands make one text per paired element.
    if (op == Op::Cat) {
        if (a.size() == 1 && b.size() == 1) {
            std::string s;
            a.appendTextAt(0, s);
            b.appendTextAt(0, s);
            return Value::text(std::move(s));
        }
        std::size_t n = broadcastSize(op, a, b);
        std::vector<std::string> out(n);
        for (std::size_t i = 0; i < n; ++i) {
            a.appendTextAt(at(a.size(), i), out[i]);
            b.appendTextAt(at(b.size(), i), out[i]);
        }
        return Value::texts(std::move(out));
    }
    if (op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Gt || op == Op::Le || op == Op::Ge)
        return compare(op, a, b);
    // An element is true when its real or its imaginary part is nonzero. The result is plain 0/1
    // numbers without attributes.
    if (op == Op::And || op == Op::Or) {
        needNumbers(op, a);
        needNumbers(op, b);
        std::size_t n = broadcastSize(op, a, b);
        std::vector<double> out(n);
        for (std::size_t i = 0; i < n; ++i) {
            bool x = a.real(at(a.size(), i)) != 0 || a.imag(at(a.size(), i)) != 0;
            bool y = b.real(at(b.size(), i)) != 0 || b.imag(at(b.size(), i)) != 0;
            out[i] = (op == Op::And ? (x && y) : (x || y)) ? 1.0 : 0.0;
        }
        return Value::numbers(std::move(out));
    }
    needNumbers(op, a);
    needNumbers(op, b);
    std::size_t n = broadcastSize(op, a, b);
    Value r;
    // If either operand is complex, the whole result is complex, even where imaginary parts come
    // out zero.
    if (a.isComplex() || b.isComplex()) {
        std::vector<double> re(n), im(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t ia = at(a.size(), i), ib = at(b.size(), i);
            std::complex<double> x(a.real(ia), a.imag(ia)), y(b.real(ib), b.imag(ib)), z;
            switch (op) {
                case Op::Add: z = x + y; break;
                case Op::Sub: z = x - y; break;
                case Op::Mul: z = x * y; break;
                case Op::Div: z = x / y; break;
                case Op::Pow: z = std::pow(x, y); break;
                default: throw ScriptError(std::string("unknown operator ") + opText(op));
            }
            re[i] = z.real();
            im[i] = z.imag();
        }
        r = Value::complexes(std::move(re), std::move(im));
    } else {
        r = Value::numbers(realResult(op, a, b, n));
    }
    carryAttributes(r, a, b);
    // Only + and - give the result units, taken from a when it has them, else from b. For * / ^ no
    // units are set.
    if (op == Op::Add || op == Op::Sub) r.setUnits(!a.units().empty() ? a.units() : b.units());
    return r;
}

// Example for v*2+1: v*2 makes a new vector, and then +1 receives it as an rvalue and overwrites
// it. Single-element and complex operands, and b of another length, take the general path instead.
Value binaryOp(Op op, Value&& a, const Value& b) {
    // An intermediate result that nothing else holds takes the result in
    // place: `v*2+1` makes one new vector, not two.
    if (op >= Op::Add && op <= Op::Pow && a.isNumber() && b.isNumber() && !a.isComplex() && !b.isComplex() &&
        a.size() > 1 && a.ownsStore() && (b.size() == 1 || b.size() == a.size())) {
        std::size_t n = a.size();
        // meta gathers the same x, divisions and units the const overload would give, so both
        // overloads return the same attributes.
        Value meta;  // the attributes the result takes, as binaryOp gives them
        if (a.hasAttributes() || b.hasAttributes()) {
            const Value& src = (a.x() || !a.units().empty()) ? a : b;
            if (src.size() == n) {
                meta.setX(src.x());
                meta.setDivisions(src.divisions());
            }
            if (op == Op::Add || op == Op::Sub) meta.setUnits(!a.units().empty() ? a.units() : b.units());
        }
        double* out = a.reals().data();
        // The left operand is never scalar here (its size is over 1). out doubles as the left
        // input, which arith allows.
        realArith(op, out, out, b.realData(), n, false, b.size() == 1);
        a.shareAttributes(meta);
        return std::move(a);
    }
    return binaryOp(op, static_cast<const Value&>(a), b);
}

Value unaryOp(Op op, const Value& a) {
    // All three unary operators, + included, reject text.
    needNumbers(op, a);
    if (op == Op::Not) {
        // Not gives 1 only where both parts are zero. Its result is plain numbers without
        // attributes.
        if (a.isPlainNumber()) return Value::number(a.real(0) == 0 ? 1.0 : 0.0);
        std::vector<double> out(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = (a.real(i) == 0 && a.imag(i) == 0) ? 1.0 : 0.0;
        return Value::numbers(std::move(out));
    }
    if (op == Op::Neg) {
        if (a.isPlainNumber()) return Value::number(-a.real(0));
        // The copy keeps a's attributes; both the real and the imaginary parts are negated.
        Value r = a;
        for (auto& v : r.reals()) v = -v;
        for (auto& v : r.imags()) v = -v;
        return r;
    }
    return a;
}

// Elements taken out of a numeric vector keep its units and physical type
// (not its x vector: Range keeps that).
static void keepUnits(const Value& from, Value& to) {
    // Nothing is copied from a text vector, to an empty result, or from a vector without
    // attributes.
    if (from.isString() || to.empty() || !from.hasAttributes()) return;
    if (!from.units().empty()) to.setUnits(from.units());
    if (!from.physType().empty()) to.setPhysType(from.physType());
}

// Indices are 0-based and rounded to the nearest integer: 1.6 reads element 2, and -0.4 rounds to
// 0 and is allowed. Several indices build a vector in their own order, repeats included. An empty
// index gives an empty vector, of text when v is text.
Value indexValue(const Value& v, const Value& index) {
    if (index.isString()) throw ScriptError("an index must be a number");
    if (index.size() == 1) {
        double d = index.real(0);
        long long i = std::llround(d);
        // The sign is tested before the cast to size_t, so -1 cannot wrap to a huge index.
        if (i < 0 || static_cast<std::size_t>(i) >= v.size())
            throw ScriptError("index " + formatNumber(d) + " out of range (vector of length " + std::to_string(v.size()) + ")");
        Value r = v.element(static_cast<std::size_t>(i));
        keepUnits(v, r);
        return r;
    }
    Value r = v.isString() ? Value::emptyText() : Value();
    for (std::size_t k = 0; k < index.size(); ++k) {
        double d = index.real(k);
        long long i = std::llround(d);
        if (i < 0 || static_cast<std::size_t>(i) >= v.size())
            throw ScriptError("index " + formatNumber(d) + " out of range (vector of length " + std::to_string(v.size()) + ")");
        r.append(v.element(static_cast<std::size_t>(i)));
    }
    keepUnits(v, r);
    return r;
}

bool truth(const Value& v) {
    // Only the first element counts: [0, 1] is false and [1, 0] is true. A string counts only when
    // numberAt reads it as a number, so "0" is false and "abc" throws. A complex number is true
    // when either part is nonzero.
    if (v.empty()) return false;
    double d = 0;
    if (v.isString()) {
        if (!v.numberAt(0, d)) throw ScriptError("condition '" + v.str(0) + "' is not a number");
        return d != 0;
    }
    return v.real(0) != 0 || v.imag(0) != 0;
}

}  // namespace vh
