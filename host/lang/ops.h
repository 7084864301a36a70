// Operators of the language over vectors, element by element.
#pragma once

#include <cmath>
#include <string>

#include "value.h"

namespace vh {

enum class Op { None, Add, Sub, Mul, Div, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge, And, Or, Not, Neg, Plus };

// The operator of its text ("+", "==", "&&"...; "!" and "-" as unary when
// `unary`).  Op::None for anything else.
Op opFromText(const std::string& text, bool unary);
const char* opText(Op op);

// A comparison of two numbers as the operators order them (a NaN compares equal).
[[gnu::always_inline]] inline bool compareNumbers(Op op, double x, double y) {
    int c = x < y ? -1 : (x > y ? 1 : 0);
    switch (op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        default: return false;
    }
}

// Arithmetic on two numbers (Add to Pow).
[[gnu::always_inline]] inline double arithNumbers(Op op, double x, double y) {
    switch (op) {
        case Op::Add: return x + y;
        case Op::Sub: return x - y;
        case Op::Mul: return x * y;
        case Op::Div: return x / y;
        default: return std::pow(x, y);
    }
}

// out[i] = a[i] op b[i] for + - * / ^ (sa, sb: that operand is one number,
// applied to every element); out may be a or b.
void realArith(Op op, double* out, const double* pa, const double* pb, std::size_t n, bool sa, bool sb);

// Binary operators: + - * / ^ & == != < > <= >= (&& and || are evaluated
// with short-circuit by the interpreter and then combined here).
Value binaryOp(Op op, const Value& a, const Value& b);
// The same when `a` is an intermediate result: written in place when it can be.
Value binaryOp(Op op, Value&& a, const Value& b);
Value unaryOp(Op op, const Value& a);
Value indexValue(const Value& v, const Value& index);
// Truth of a condition: element 0 non-zero; an empty vector is false.
bool truth(const Value& v);

}  // namespace vh
