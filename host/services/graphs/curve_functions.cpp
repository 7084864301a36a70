// Functions on curve data that the cursor scripts use: IsComplex,
// NumDivisions, minidx and XFromY (the x positions where data meets a level).
#include <algorithm>
#include <cmath>
#include <complex>

#include "../../lang/errors.h"
#include "cursors.h"
#include "graphs_family.h"

namespace vh {

// slope 1 keeps rising crossings only, -1 falling ones, 0 both; a sample
// that equals the level counts as rising (falling) when the data rises
// (falls) into or out of it.
std::vector<double> levelCrossings(const Value& data, double y, int slope) {
    std::vector<double> out;
    for (std::size_t r = 0; r < cursors::runCount(data); ++r) {
        Value v = cursors::run(data, r);
        std::size_t n = v.size();
        auto at = [&](std::size_t i) { return v.isComplex() ? std::abs(std::complex<double>(v.real(i), v.imag(i))) : v.real(i); };
        const bool hasX = v.x() && v.x()->size() == n && v.x()->isNumber();
        auto xAt = [&](std::size_t i) { return hasX ? v.x()->real(i) : static_cast<double>(i); };
        auto wanted = [&](bool up) { return slope == 0 || (slope > 0) == up; };
        for (std::size_t i = 0; i < n; ++i) {
            if (at(i) == y) {
                bool up = (i + 1 < n && at(i + 1) > y) || (i > 0 && at(i - 1) < y);
                bool down = (i + 1 < n && at(i + 1) < y) || (i > 0 && at(i - 1) > y);
                if (slope == 0 || (slope > 0 ? up : down)) out.push_back(xAt(i));
            }
            if (i + 1 < n && ((at(i) < y && at(i + 1) > y && wanted(true)) || (at(i) > y && at(i + 1) < y && wanted(false))))
                out.push_back(xAt(i) + (y - at(i)) * (xAt(i + 1) - xAt(i)) / (at(i + 1) - at(i)));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void registerCurveFunctions(Registry& r) {
    // IsComplex(V): 1 when V holds complex numbers.
    r.add(FunctionDef{"IsComplex", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        return Value::number(a[0].isComplex() ? 1 : 0);
    }});
    // NumDivisions(V): the number of runs; 1 without divisions.
    r.add(FunctionDef{"NumDivisions", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        return Value::number(static_cast<double>(cursors::runCount(a[0])));
    }});
    // minidx(V): the index of the smallest element, the first of equals.
    r.add(FunctionDef{"minidx", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        const Value& v = a[0];
        if (v.empty()) throw ScriptError("minidx: the vector is empty");
        std::size_t best = 0;
        double least = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            double x = 0;
            if (!v.numberAt(i, x)) throw ScriptError("minidx: element " + std::to_string(i) + " is not a number");
            if (i == 0 || x < least) best = i, least = x;
        }
        return Value::number(static_cast<double>(best));
    }});
    // XFromY(DATA, Y [, 1 [, SLOPE]]): the x positions, ascending, where DATA
    // meets Y by linear interpolation (the magnitude of complex data); SLOPE 1
    // keeps rising crossings only, -1 falling ones, 0 both.
    r.add(FunctionDef{"XFromY", 2, 4, [](Interpreter&, const std::vector<Value>& a) {
        if (a[0].isString()) throw ScriptError("XFromY: the data is not numeric");
        double y = argNumber(a, 1, "XFromY");
        if (a.size() > 2 && argNumber(a, 2, "XFromY") != 1)
            throw ScriptError("XFromY: only linear interpolation (1) is available");
        double slope = a.size() > 3 ? argNumber(a, 3, "XFromY") : 0;
        if (slope != 0 && slope != 1 && slope != -1) throw ScriptError("XFromY: the slope must be 1 (rising), -1 (falling) or 0 (both)");
        std::vector<double> xs = levelCrossings(a[0], y, static_cast<int>(slope));
        return xs.empty() ? Value() : Value::numbers(std::move(xs));
    }});
}

}  // namespace vh
