// Operators of the language over vectors, element by element.
#pragma once

#include <string>

#include "value.h"

namespace vh {

// Binary operators: + - * / ^ & == != < > <= >= (&& and || are evaluated
// with short-circuit by the interpreter and then combined here).
Value binaryOp(const std::string& op, const Value& a, const Value& b);
Value unaryOp(const std::string& op, const Value& a);
Value indexValue(const Value& v, const Value& index);
// Truth of a condition: element 0 non-zero; an empty vector is false.
bool truth(const Value& v);

}  // namespace vh
