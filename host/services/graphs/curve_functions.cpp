// Functions on curve data that the cursor scripts use: IsComplex,
// NumDivisions, minidx and maxidx.
#include <algorithm>
#include <cmath>
#include <complex>

#include "../../lang/errors.h"
#include "cursors.h"
#include "graphs_family.h"

namespace vh {

namespace {

Value extremeIndex(const Value& v, const char* fn, bool wantMax) {
    if (v.empty()) throw ScriptError(std::string(fn) + ": the vector is empty");
    if (v.isString()) throw ScriptError(std::string(fn) + ": the vector is not numeric");
    std::size_t best = 0;
    double bestValue = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double x = v.isComplex() ? std::hypot(v.real(i), v.imag(i)) : v.real(i);
        if (std::isnan(x)) throw ScriptError(std::string(fn) + ": element " + std::to_string(i) + " is not a number");
        if (i == 0 || (wantMax ? x > bestValue : x < bestValue)) best = i, bestValue = x;
    }
    return Value::number(static_cast<double>(best));
}

}  // namespace

void registerCurveFunctions(Registry& r) {
    // IsComplex(V): 1 when V holds complex numbers.
    r.add(FunctionDef{"IsComplex", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        return Value::number(a[0].isComplex() ? 1 : 0);
    }});
    // NumDivisions(V): the number of runs; 1 without divisions.
    r.add(FunctionDef{"NumDivisions", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        return Value::number(static_cast<double>(cursors::runCount(a[0])));
    }});
    // minidx(V), maxidx(V): the index of the smallest (largest) element, the
    // first of equals; complex elements by their magnitude.
    r.add(FunctionDef{"minidx", 1, 1, [](Interpreter&, const std::vector<Value>& a) { return extremeIndex(a[0], "minidx", false); }});
    r.add(FunctionDef{"maxidx", 1, 1, [](Interpreter&, const std::vector<Value>& a) { return extremeIndex(a[0], "maxidx", true); }});
}

}  // namespace vh
