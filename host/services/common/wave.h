// Reading a waveform for the numeric built-ins: its values, x positions and
// divisions (Wave), a result collected division by division (Out), and the
// argument checks and interpolation they share.  Used by numeric.cpp and
// crossings.cpp.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "../../lang/value.h"

namespace vh::wave {

using Args = std::vector<Value>;
using Cpx = std::complex<double>;

std::string num(double d);
std::string count(std::size_t n);
[[noreturn]] void fail(const char* fn, const std::string& what);

struct Span {
    std::size_t b, e;
};

// A numeric vector's reading: its values, its x positions (null: the index)
// and the [begin, end) of each division.
struct Wave {
    const Value& v;
    const double* re;
    const double* im;  // null for real data
    const double* xs;
    std::vector<Span> spans;
    bool multi;

    double x(std::size_t i) const { return xs ? xs[i] : static_cast<double>(i); }
    Cpx at(std::size_t i) const { return {re[i], im ? im[i] : 0.0}; }
};

Wave readWave(const Value& v, const char* fn, bool allowComplex = true);
std::string where(const Wave& w, std::size_t d);

// A real, finite-or-infinite (not NaN) scalar argument.
double scalar(const Args& a, std::size_t i, const char* fn);
// A whole-number count argument between least and most.
std::size_t countArg(const Args& a, std::size_t i, const char* fn, double least, double most, const char* what);

// Collects a result division by division.
struct Out {
    bool cplx = false;
    std::vector<double> re, im, x;
    std::vector<std::size_t> starts;

    void division() { starts.push_back(re.size()); }
    void push(Cpx y) {
        re.push_back(y.real());
        if (cplx) im.push_back(y.imag());
    }
    void push(double xv, Cpx y) {
        x.push_back(xv);
        push(y);
    }
    void reserve(std::size_t n) {
        re.reserve(n);
        if (cplx) im.reserve(n);
    }
    // The result, with a new x vector of xUnits unless there is no x, and the
    // divisions when the source had them.
    Value build(const std::string& units, bool withX, const std::string& xUnits, bool multi);
};

std::string xUnitsOf(const Value& v);
// Rejects x values that fall (or are NaN) inside a division.
void needAscending(const Wave& w, std::size_t i, std::size_t b, const char* fn);
// Linear interpolation at t between points i and i+1.
Cpx lerp(const Wave& w, std::size_t i, double t);
// The polynomial of the given order through the points around t, where i is
// the segment [i, i+1] of the division [b, e) holding t.
Cpx polyAt(const Wave& w, std::size_t b, std::size_t e, std::size_t i, double t, std::size_t order);

}  // namespace vh::wave
