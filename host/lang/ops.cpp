#include "ops.h"

#include <cmath>
#include <complex>

#include "errors.h"

namespace vh {

namespace {

std::size_t broadcastSize(Op op, const Value& a, const Value& b) {
    std::size_t na = a.size(), nb = b.size();
    if (na == 0 || nb == 0) return 0;
    if (na == nb || nb == 1) return na;
    if (na == 1) return nb;
    throw ScriptError(std::string("operator ") + opText(op) + ": vectors of different lengths (" + std::to_string(na) + " and " +
                      std::to_string(nb) + ")");
}

std::size_t at(std::size_t n, std::size_t i) { return n == 1 ? 0 : i; }

void carryAttributes(Value& r, const Value& a, const Value& b) {
    const Value& src = (a.x || !a.units.empty()) ? a : b;
    if (src.size() == r.size()) {
        r.x = src.x;
        r.divisions = src.divisions;
    }
}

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
            if (a.isComplex() || b.isComplex()) {
                bool eq = a.real(ia) == b.real(ib) && a.imag(ia) == b.imag(ib);
                if (op == Op::Eq) { out[i] = eq; continue; }
                if (op == Op::Ne) { out[i] = !eq; continue; }
                x = std::abs(std::complex<double>(a.real(ia), a.imag(ia)));
                y = std::abs(std::complex<double>(b.real(ib), b.imag(ib)));
            }
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            std::string s = lower(a.textAt(ia)), t = lower(b.textAt(ib));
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

void needNumbers(Op op, const Value& a) {
    if (a.isString()) throw ScriptError(std::string("operator ") + opText(op) + " needs numbers, not text");
}

}  // namespace

Op opFromText(const std::string& t, bool unary) {
    if (unary) return t == "-" ? Op::Neg : t == "+" ? Op::Plus : t == "!" ? Op::Not : Op::None;
    static const std::pair<const char*, Op> table[] = {
        {"+", Op::Add}, {"-", Op::Sub}, {"*", Op::Mul}, {"/", Op::Div}, {"^", Op::Pow}, {"&", Op::Cat},
        {"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},  {">", Op::Gt},  {"<=", Op::Le}, {">=", Op::Ge},
        {"&&", Op::And}, {"||", Op::Or}};
    for (const auto& [text, op] : table)
        if (t == text) return op;
    return Op::None;
}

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
    if (op == Op::Cat) {
        std::size_t n = broadcastSize(op, a, b);
        std::vector<std::string> out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = a.textAt(at(a.size(), i)) + b.textAt(at(b.size(), i));
        return Value::texts(std::move(out));
    }
    if (op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Gt || op == Op::Le || op == Op::Ge)
        return compare(op, a, b);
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
        std::vector<double> out(n);
        const double* pa = a.reals().data();
        const double* pb = b.reals().data();
        bool sa = a.size() == 1, sb = b.size() == 1;
        for (std::size_t i = 0; i < n; ++i) {
            double x = pa[sa ? 0 : i], y = pb[sb ? 0 : i];
            double z;
            switch (op) {
                case Op::Add: z = x + y; break;
                case Op::Sub: z = x - y; break;
                case Op::Mul: z = x * y; break;
                case Op::Div: z = x / y; break;
                case Op::Pow: z = std::pow(x, y); break;
                default: throw ScriptError(std::string("unknown operator ") + opText(op));
            }
            out[i] = z;
        }
        r = Value::numbers(std::move(out));
    }
    carryAttributes(r, a, b);
    if (op == Op::Add || op == Op::Sub) r.units = !a.units.empty() ? a.units : b.units;
    return r;
}

Value unaryOp(Op op, const Value& a) {
    needNumbers(op, a);
    Value r = a;
    if (op == Op::Neg) {
        for (auto& v : r.reals()) v = -v;
        for (auto& v : r.imags()) v = -v;
    } else if (op == Op::Not) {
        std::vector<double> out(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = (a.real(i) == 0 && a.imag(i) == 0) ? 1.0 : 0.0;
        r = Value::numbers(std::move(out));
    }
    return r;
}

Value indexValue(const Value& v, const Value& index) {
    if (index.isString()) throw ScriptError("an index must be a number");
    Value r = v.isString() ? Value::emptyText() : Value();
    for (std::size_t k = 0; k < index.size(); ++k) {
        double d = index.real(k);
        long long i = std::llround(d);
        if (i < 0 || static_cast<std::size_t>(i) >= v.size())
            throw ScriptError("index " + formatNumber(d) + " out of range (vector of length " + std::to_string(v.size()) + ")");
        r.append(v.element(static_cast<std::size_t>(i)));
    }
    return r;
}

bool truth(const Value& v) {
    if (v.empty()) return false;
    double d = 0;
    if (v.isString()) {
        if (!v.numberAt(0, d)) throw ScriptError("condition '" + v.str(0) + "' is not a number");
        return d != 0;
    }
    return v.real(0) != 0 || v.imag(0) != 0;
}

}  // namespace vh
