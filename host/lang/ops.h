// Operators of the language over vectors, element by element.
#pragma once

#include <string>

#include "value.h"

namespace vh {

enum class Op { None, Add, Sub, Mul, Div, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge, And, Or, Not, Neg, Plus };

// The operator of its text ("+", "==", "&&"...; "!" and "-" as unary when
// `unary`).  Op::None for anything else.
Op opFromText(const std::string& text, bool unary);
const char* opText(Op op);

// Binary operators: + - * / ^ & == != < > <= >= (&& and || are evaluated
// with short-circuit by the interpreter and then combined here).
Value binaryOp(Op op, const Value& a, const Value& b);
Value unaryOp(Op op, const Value& a);
Value indexValue(const Value& v, const Value& index);
// Truth of a condition: element 0 non-zero; an empty vector is false.
bool truth(const Value& v);

}  // namespace vh
