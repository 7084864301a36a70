#include "ops.h"

#include <cmath>
#include <complex>

#include "errors.h"

namespace vh {

namespace {

std::size_t broadcastSize(const std::string& op, const Value& a, const Value& b) {
    std::size_t na = a.size(), nb = b.size();
    if (na == 0 || nb == 0) return 0;
    if (na == nb || nb == 1) return na;
    if (na == 1) return nb;
    throw ScriptError("operator " + op + ": vectors of different lengths (" + std::to_string(na) + " and " +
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

Value compare(const std::string& op, const Value& a, const Value& b) {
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
                if (op == "==") { out[i] = eq; continue; }
                if (op == "!=") { out[i] = !eq; continue; }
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
        if (op == "==") r = c == 0;
        else if (op == "!=") r = c != 0;
        else if (op == "<") r = c < 0;
        else if (op == ">") r = c > 0;
        else if (op == "<=") r = c <= 0;
        else if (op == ">=") r = c >= 0;
        out[i] = r ? 1.0 : 0.0;
    }
    return Value::numbers(std::move(out));
}

void needNumbers(const std::string& op, const Value& a) {
    if (a.isString()) throw ScriptError("operator " + op + " needs numbers, not text");
}

}  // namespace

Value binaryOp(const std::string& op, const Value& a, const Value& b) {
    if (op == "&") {
        std::size_t n = broadcastSize(op, a, b);
        std::vector<std::string> out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = a.textAt(at(a.size(), i)) + b.textAt(at(b.size(), i));
        return Value::texts(std::move(out));
    }
    if (op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=") return compare(op, a, b);
    if (op == "&&" || op == "||") {
        needNumbers(op, a);
        needNumbers(op, b);
        std::size_t n = broadcastSize(op, a, b);
        std::vector<double> out(n);
        for (std::size_t i = 0; i < n; ++i) {
            bool x = a.real(at(a.size(), i)) != 0 || a.imag(at(a.size(), i)) != 0;
            bool y = b.real(at(b.size(), i)) != 0 || b.imag(at(b.size(), i)) != 0;
            out[i] = (op == "&&" ? (x && y) : (x || y)) ? 1.0 : 0.0;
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
            if (op == "+") z = x + y;
            else if (op == "-") z = x - y;
            else if (op == "*") z = x * y;
            else if (op == "/") z = x / y;
            else if (op == "^") z = std::pow(x, y);
            else throw ScriptError("unknown operator " + op);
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
            switch (op[0]) {
                case '+': z = x + y; break;
                case '-': z = x - y; break;
                case '*': z = x * y; break;
                case '/': z = x / y; break;
                case '^': z = std::pow(x, y); break;
                default: throw ScriptError("unknown operator " + op);
            }
            out[i] = z;
        }
        r = Value::numbers(std::move(out));
    }
    carryAttributes(r, a, b);
    if (op == "+" || op == "-") r.units = !a.units.empty() ? a.units : b.units;
    return r;
}

Value unaryOp(const std::string& op, const Value& a) {
    needNumbers(op, a);
    Value r = a;
    if (op == "-") {
        for (auto& v : r.reals()) v = -v;
        for (auto& v : r.imags()) v = -v;
    } else if (op == "!") {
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
