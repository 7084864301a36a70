// Vector built-ins: lengths, parts, rows and columns, order, search, sums and
// extremes.  docs/builtins/vectors-text-math.md describes each one.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "../../lang/errors.h"
#include "../../lang/ops.h"
#include "fields.h"
#include "workbench.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

std::string num(double d) { return formatNumber(d); }

// An index argument: a finite number, rounded to the nearest whole number.
long long argIndex(const Args& a, std::size_t i, const char* fn) {
    // Rejects non-finite values and magnitudes above 1e15, then rounds halves away from zero: 2.5
    // gives 3 and -0.4 gives 0. Negative results pass; each caller checks its own range.
    double d = argNumber(a, i, fn);
    if (!std::isfinite(d) || std::fabs(d) > 1e15)
        throw ScriptError(std::string(fn) + ": argument " + std::to_string(i + 1) + " is not a usable index (" + num(d) + ")");
    return std::llround(d);
}

// A length argument: 0 or more and within the interpreter's vector size limit.
std::size_t argLength(Interpreter& in, const Args& a, std::size_t i, const char* fn) {
    double d = argNumber(a, i, fn);
    // A negative length or NaN is a script error; a length over the limit is a HostFault. The
    // value is rounded after both checks: 2.5 gives 3.
    if (std::isnan(d) || d < 0) throw ScriptError(std::string(fn) + ": the length must be 0 or more, not " + num(d));
    if (d > static_cast<double>(in.limits.vectorSize))
        throw HostFault(std::string(fn) + ": length " + num(d) + " is over the vector size limit");
    return static_cast<std::size_t>(std::llround(d));
}

std::string argSeparators(const Args& a, std::size_t i, const char* fn, const char* dflt) {
    // The default applies only when the argument is absent, not when it is an empty text.
    if (i >= a.size()) return dflt;
    return argText(a, i, fn);
}

// Elements b..e-1 of v, with its units.
Value slice(const Value& v, std::size_t b, std::size_t e) {
    // Needs b <= e <= v.size(). The result keeps v's kind (text, complex or real) and its units
    // but not its x or divisions, which Range sets itself.
    Value r;
    if (v.isString()) {
        r = Value::texts(std::vector<std::string>(v.strs().begin() + b, v.strs().begin() + e));
    } else if (v.isComplex()) {
        r = Value::complexes(std::vector<double>(v.reals().begin() + b, v.reals().begin() + e),
                             std::vector<double>(v.imags().begin() + b, v.imags().begin() + e));
    } else {
        r = Value::numbers(std::vector<double>(v.reals().begin() + b, v.reals().begin() + e));
    }
    r.setUnits(v.units());
    return r;
}

// An x is used only when present with exactly one element per element of v.
bool hasMatchingX(const Value& v) { return v.x() && v.x()->size() == v.size(); }

// Element i as a complex number; false for a text that is not a number.
bool complexAt(const Value& v, std::size_t i, std::complex<double>& out) {
    // A number value gives its real and imaginary parts. A text gives its number with imaginary
    // part 0, or false.
    if (v.isNumber()) { out = {v.real(i), v.imag(i)}; return true; }
    double d = 0;
    if (!v.numberAt(i, d)) return false;
    out = {d, 0.0};
    return true;
}

// Element i of v equals element 0 of item: texts compare without regard to
// case, numbers by value, a number and a text by value when the text reads as
// a number and as text otherwise.
bool sameElement(const Value& v, std::size_t i, const Value& item) {
    // Only element 0 of item is compared. For example, item "2" finds the number 2, and "abc"
    // finds "ABC".
    if (v.isString() && item.isString()) return iequals(v.str(i), item.str(0));
    std::complex<double> x, y;
    if (complexAt(v, i, x) && complexAt(item, 0, y)) return x == y;
    return iequals(v.textAt(i), item.textAt(0));
}

// Numbers (a complex element by its magnitude) for ordering and extremes.
// Texts are read as numbers; `ok` is false when one is not a number.
std::vector<double> orderKeys(const Value& v, bool& ok) {
    // Stops at the first text that is not a number: ok becomes false and the later keys stay 0.
    std::vector<double> k(v.size());
    ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v.isNumber()) {
            k[i] = v.isComplex() ? std::abs(std::complex<double>(v.real(i), v.imag(i))) : v.real(i);
        } else if (!v.numberAt(i, k[i])) {
            ok = false;
            return k;
        }
    }
    return k;
}

// NaN sorts after every number, so that the order stays strict.
bool lessNum(double a, double b) {
    // Two NaNs are each not less than the other, so they count as equal and keep their order in a
    // stable sort.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

std::vector<std::size_t> sortOrder(const Value& v) {
    std::vector<std::size_t> idx(v.size());
    std::iota(idx.begin(), idx.end(), 0);
    bool numeric = false;
    // Every number vector is numeric. A text vector is numeric only when all its texts read as
    // numbers, so "10" and "9" sort as 9 then 10.
    std::vector<double> keys = orderKeys(v, numeric);
    if (numeric) {
        // Both sorts are stable: equal keys keep their original order, which SortIdx exposes.
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return lessNum(keys[a], keys[b]); });
    } else {
        std::vector<std::string> lowered(v.size());
        // Reached only for texts, since number vectors are always numeric. The order is by the
        // bytes of the lowercased texts.
        for (std::size_t i = 0; i < v.size(); ++i) lowered[i] = lower(v.str(i));
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return lowered[a] < lowered[b]; });
    }
    return idx;
}

std::vector<double> realNumbers(const Value& v, const char* fn) {
    std::vector<double> out(v.size());
    // Throws at the first text that is not a number, quoting it.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!v.numberAt(i, out[i])) throw ScriptError(std::string(fn) + ": '" + v.str(i) + "' is not a number");
    return out;
}

// Maximum and Minimum: the extreme of the elements (complex ones by their
// magnitude), optionally of those whose x lies between two bounds.
Value extreme(const Args& a, const char* fn, bool wantMax) {
    const Value& v = a[0];
    if (v.empty()) throw ScriptError(std::string(fn) + ": the vector is empty");
    // Only one bound was given; Maximum and Minimum accept one or three arguments.
    if (a.size() == 2) throw ScriptError(std::string(fn) + ": an x range needs both bounds");
    // Real numbers are read where they lie; complex ones and texts through keys.
    bool ok = true;
    std::vector<double> keyStore;
    // Real numbers are read in place without copying. keyStore must outlive every use of keys.
    const double* keys = v.isNumber() && !v.isComplex() ? v.realData() : nullptr;
    if (!keys) {
        keyStore = orderKeys(v, ok);
        keys = keyStore.data();
    }
    if (!ok) throw ScriptError(std::string(fn) + ": the vector holds text that is not a number");
    bool ranged = a.size() >= 3;
    double lo = 0, hi = 0;
    if (ranged) {
        lo = argNumber(a, 1, fn);
        hi = argNumber(a, 2, fn);
        // The bounds may come in either order.
        if (hi < lo) std::swap(lo, hi);
    }
    // Without a usable real x, the element index stands in for x (see the ranged loop).
    bool withX = hasMatchingX(v) && v.x()->isNumber() && !v.x()->isComplex();
    const double* xs = withX ? v.x()->realData() : nullptr;
    const std::size_t n = v.size();
    std::size_t best = n;
    double bestKey = 0;
    if (!ranged) {
        // The extreme of each block of 512 in four independent lanes (a NaN
        // compares false and is passed over), then the first element equal to
        // the extreme, looked for in the first block that holds it.
        constexpr std::size_t kBlock = 512;
        // The start value of every lane. A block of only NaNs keeps it as its extreme.
        const double none = wantMax ? -HUGE_VAL : HUGE_VAL;
        // One entry per block of 512, the last possibly shorter: 1000 elements give 2 blocks.
        std::vector<double> blocks((n + kBlock - 1) / kBlock);
        for (std::size_t bk = 0; bk < blocks.size(); ++bk) {
            const std::size_t b = bk * kBlock, e = std::min(n, b + kBlock);
            double m[4] = {none, none, none, none};
            std::size_t i = b;
            if (wantMax) {
                for (; i + 4 <= e; i += 4)
                    for (int l = 0; l < 4; ++l) m[l] = keys[i + l] > m[l] ? keys[i + l] : m[l];
                for (; i < e; ++i) m[0] = keys[i] > m[0] ? keys[i] : m[0];
                blocks[bk] = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
            } else {
                for (; i + 4 <= e; i += 4)
                    for (int l = 0; l < 4; ++l) m[l] = keys[i + l] < m[l] ? keys[i + l] : m[l];
                for (; i < e; ++i) m[0] = keys[i] < m[0] ? keys[i] : m[0];
                blocks[bk] = std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
            }
        }
        double m = none;
        for (double bm : blocks) m = wantMax ? std::max(m, bm) : std::min(m, bm);
        // Searches the first block whose extreme equals the overall one, so the lowest index
        // holding the extreme is reported. If all keys are NaN nothing matches and best stays n.
        for (std::size_t bk = 0; bk < blocks.size() && best == n; ++bk)
            if (blocks[bk] == m)
                for (std::size_t i = bk * kBlock; i < std::min(n, (bk + 1) * kBlock); ++i)
                    if (keys[i] == m) {
                        best = i, bestKey = m;
                        break;
                    }
    } else {
        // The bounds are inclusive. A NaN x fails the negated test and is skipped.
        for (std::size_t i = 0; i < n; ++i) {
            double x = xs ? xs[i] : static_cast<double>(i);
            if (!(x >= lo && x <= hi)) continue;
            const double k = keys[i];
            // NaN compares false both ways and is never taken.
            if (best == n ? k == k : (wantMax ? k > bestKey : k < bestKey)) best = i, bestKey = k;
        }
    }
    // No candidate: an error for a range that holds no usable point, NaN for a vector of only
    // NaNs.
    if (best == v.size()) {
        if (ranged) throw ScriptError(std::string(fn) + ": no point lies between x = " + num(lo) + " and " + num(hi));
        return Value::number(std::nan(""));
    }
    Value r = Value::number(bestKey);
    r.setUnits(v.units());
    // With a usable x, the result carries as x the x element at the extreme, with the x units.
    if (withX) {
        Value at = v.x()->element(best);
        at.setUnits(v.x()->units());
        r.setX(std::make_shared<const Value>(std::move(at)));
    }
    return r;
}

// The first character must be a letter, '_' or '$'; later ones may also be digits or '.'.
// Characters go through unsigned char before the <cctype> calls.
bool legalNameAfterColon(const std::string& s) {
    if (s.empty()) return false;
    unsigned char c0 = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(c0) || s[0] == '_' || s[0] == '$')) return false;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) || ch == '_' || ch == '$' || ch == '.')) return false;
    }
    return true;
}

// Doubles each single quote: it's gives 'it''s'.
std::string singleQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out + "'";
}

}  // namespace

void registerVectors(Registry& reg, Workbench&) {
    reg.add(FunctionDef{"Length", 1, 1, [](Interpreter&, const Args& a) {
        return Value::number(static_cast<double>(a[0].size()));
    }});

    reg.add(FunctionDef{"IsStr", 1, 1, [](Interpreter&, const Args& a) {
        // One number for the whole vector, not one per element.
        return Value::number(a[0].isString() ? 1 : 0);
    }});

    reg.add(FunctionDef{"IsNum", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        std::vector<double> out(v.size(), 1.0);
        if (v.isString()) {
            double d = 0;
            // Number vectors give 1 for every element. Each text gives 1 when parseNumber accepts
            // it.
            for (std::size_t i = 0; i < v.size(); ++i) out[i] = parseNumber(v.str(i), d) ? 1.0 : 0.0;
        }
        return Value::numbers(std::move(out));
    }});

    // Vec(name): the vector of that name, also when the name could not stand
    // in an expression.  ':name' is a vector of the current data group; any
    // other name is a variable, else a vector of the current data group.
    reg.add(FunctionDef{"Vec", 1, 1, [](Interpreter& in, const Args& a) {
        std::string name = argText(a, 0, "Vec");
        const Value* v = in.lookup(name);
        // The data-group fallback is used only for names without a leading ':' and only when the
        // interpreter has a groupVector function.
        if (!v && !name.empty() && name[0] != ':' && in.groupVector) v = in.groupVector(name);
        if (!v) throw ScriptError("Vec: no vector '" + name + "'");
        return *v;
    }});

    // MkVec(name): an expression text that gives the vector: ':name' itself
    // when it can stand in an expression, else Vec('name').
    reg.add(FunctionDef{"MkVec", 1, 1, [](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "MkVec");
        // For example, ":a.b" gives ":a.b", while ":1x" gives "Vec(':1x')" and "it's" gives
        // "Vec('it''s')".
        if (name.size() > 1 && name[0] == ':' && legalNameAfterColon(name.substr(1))) return Value::text(name);
        return Value::text("Vec(" + singleQuoted(name) + ")");
    }});

    reg.add(FunctionDef{"Range", 2, 3, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        long long n = static_cast<long long>(v.size());
        if (n == 0) throw ScriptError("Range: the vector is empty");
        long long from = argIndex(a, 1, "Range");
        // Both indices are inclusive, and the second defaults to the last. For a length of 5, (1,
        // 3) gives elements 1, 2 and 3.
        long long to = a.size() > 2 ? argIndex(a, 2, "Range") : n - 1;
        for (long long i : {from, to})
            if (i < 0 || i >= n)
                throw ScriptError("Range: index " + std::to_string(i) + " out of range (vector of length " + std::to_string(n) + ")");
        if (to < from) throw ScriptError("Range: the last index " + std::to_string(to) + " is before the first " + std::to_string(from));
        std::size_t b = static_cast<std::size_t>(from), e = static_cast<std::size_t>(to) + 1;
        Value r = slice(v, b, e);
        if (hasMatchingX(v)) r.setX(std::make_shared<const Value>(slice(*v.x(), b, e)));
        // Divisions are rebased to the slice: 0 first, then those strictly inside it, minus b. For
        // example, divisions {0, 4, 8} with indices 2 to 9 give {0, 2, 6}.
        if (!v.divisions().empty()) {
            std::vector<std::size_t> divisions{0};
            for (std::size_t d : v.divisions())
                if (d > b && d < e) divisions.push_back(d - b);
            r.setDivisions(std::move(divisions));
        }
        return r;
    }});

    // SelectRows(rows, value, column[, separators]): the rows whose field
    // `column` equals value without regard to case.
    reg.add(FunctionDef{"SelectRows", 3, 4, [](Interpreter&, const Args& a) {
        const Value& rows = a[0];
        std::string value = argText(a, 1, "SelectRows");
        long long column = argIndex(a, 2, "SelectRows");
        // The column is rounded first, so -0.4 counts as 0.
        if (column < 0) throw ScriptError("SelectRows: the column must be 0 or more, not " + std::to_string(column));
        std::string seps = argSeparators(a, 3, "SelectRows", ";");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string row = rows.textAt(i);
            std::vector<std::string> f = fields::row(row, seps);
            // A row with too few fields is left out. A kept row is the whole row text, unchanged.
            if (static_cast<std::size_t>(column) < f.size() && iequals(f[static_cast<std::size_t>(column)], value))
                out.push_back(std::move(row));
        }
        return Value::texts(std::move(out));
    }});

    // SelectColumns(rows, first[, last[, separators]]): for each row, its
    // fields first..last joined by the first separator.
    reg.add(FunctionDef{"SelectColumns", 2, 4, [](Interpreter&, const Args& a) {
        const Value& rows = a[0];
        long long first = argIndex(a, 1, "SelectColumns");
        long long last = a.size() > 2 ? argIndex(a, 2, "SelectColumns") : first;
        if (first < 0) throw ScriptError("SelectColumns: the first column must be 0 or more, not " + std::to_string(first));
        if (last < first)
            throw ScriptError("SelectColumns: the last column " + std::to_string(last) + " is before the first " + std::to_string(first));
        std::string seps = argSeparators(a, 3, "SelectColumns", ";");
        // Fields are joined by the first separator character only. With no separators they are run
        // together.
        std::string joint = seps.empty() ? std::string() : std::string(1, seps[0]);
        std::vector<std::string> out;
        out.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::vector<std::string> f = fields::row(rows.textAt(i), seps);
            std::string cell;
            // A row with fewer fields gives what it has, possibly an empty text, so there is one
            // output per row.
            for (std::size_t k = static_cast<std::size_t>(first); k < f.size() && k <= static_cast<std::size_t>(last); ++k) {
                if (k > static_cast<std::size_t>(first)) cell += joint;
                cell += f[k];
            }
            out.push_back(std::move(cell));
        }
        return Value::texts(std::move(out));
    }});

    reg.add(FunctionDef{"SortIdx", 1, 1, [](Interpreter&, const Args& a) {
        std::vector<std::size_t> idx = sortOrder(a[0]);
        // The indices are 0-based, in sorted order.
        std::vector<double> out(idx.begin(), idx.end());
        return Value::numbers(std::move(out));
    }});

    reg.add(FunctionDef{"Sort", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        std::vector<std::size_t> idx = sortOrder(v);
        // Texts reorder their strings; numbers reorder real and imaginary parts and stay complex
        // only if v was. The units are kept; the x is not.
        Value r = v.isString() ? Value::emptyText() : Value();
        if (v.isString()) {
            std::vector<std::string> s;
            s.reserve(idx.size());
            for (std::size_t i : idx) s.push_back(v.str(i));
            r = Value::texts(std::move(s));
        } else {
            std::vector<double> re, im;
            for (std::size_t i : idx) {
                re.push_back(v.real(i));
                im.push_back(v.imag(i));
            }
            r = v.isComplex() ? Value::complexes(std::move(re), std::move(im)) : Value::numbers(std::move(re));
        }
        r.setUnits(v.units());
        return r;
    }});

    reg.add(FunctionDef{"Search", 2, 2, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        // Only element 0 of the item is looked for; the result is the first matching index or -1.
        if (a[1].empty()) throw ScriptError("Search: the item to find is empty");
        for (std::size_t i = 0; i < v.size(); ++i)
            if (sameElement(v, i, a[1])) return Value::number(static_cast<double>(i));
        return Value::number(-1);
    }});

    reg.add(FunctionDef{"MakeString", 1, 2, [](Interpreter& in, const Args& a) {
        std::size_t n = argLength(in, a, 0, "MakeString");
        std::string text = a.size() > 1 ? argText(a, 1, "MakeString") : std::string();
        // Comparing against the limit divided by the text length avoids overflowing n times the
        // length. An empty text is bounded only by argLength.
        if (!text.empty() && n > in.limits.vectorSize / text.size())
            throw HostFault("MakeString: " + std::to_string(n) + " copies of a text of " + std::to_string(text.size()) +
                            " characters are over the size limit");
        return Value::texts(std::vector<std::string>(n, text));
    }});

    reg.add(FunctionDef{"UnitVec", 1, 1, [](Interpreter& in, const Args& a) {
        return Value::numbers(std::vector<double>(argLength(in, a, 0, "UnitVec"), 1.0));
    }});

    reg.add(FunctionDef{"Iff", 3, 3, [](Interpreter&, const Args& a) {
        bool cond = false;
        try {
            cond = truth(a[0]);
        } catch (const ScriptError& e) {
            throw ScriptError(std::string("Iff: ") + e.what());
        }
        // The chosen argument is returned whole, as passed.
        return cond ? a[1] : a[2];
    }});

    reg.add(FunctionDef{"Sum", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        if (v.isComplex()) {
            std::complex<double> s = 0;
            for (std::size_t i = 0; i < v.size(); ++i) s += std::complex<double>(v.real(i), v.imag(i));
            Value r = Value::complex(s);
            r.setUnits(v.units());
            return r;
        }
        // Text elements must all read as numbers. An empty vector sums to 0, and the result keeps
        // v's units.
        std::vector<double> x = v.isString() ? realNumbers(v, "Sum") : v.reals();
        Value r = Value::number(std::accumulate(x.begin(), x.end(), 0.0));
        r.setUnits(v.units());
        return r;
    }});

    reg.add(FunctionDef{"Mean", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        if (v.empty()) throw ScriptError("Mean: the vector is empty");
        double n = static_cast<double>(v.size());
        Value r;
        if (v.isComplex()) {
            std::complex<double> s = 0;
            for (std::size_t i = 0; i < v.size(); ++i) s += std::complex<double>(v.real(i), v.imag(i));
            r = Value::complex(s / n);
        } else {
            std::vector<double> x = v.isString() ? realNumbers(v, "Mean") : v.reals();
            // The sum is divided by the element count; the empty vector was rejected above.
            r = Value::number(std::accumulate(x.begin(), x.end(), 0.0) / n);
        }
        r.setUnits(v.units());
        return r;
    }});

    // Maximum and Minimum share extreme; wantMax picks the direction.
    reg.add(FunctionDef{"Maximum", 1, 3, [](Interpreter&, const Args& a) { return extreme(a, "Maximum", true); }});
    reg.add(FunctionDef{"Minimum", 1, 3, [](Interpreter&, const Args& a) { return extreme(a, "Minimum", false); }});
}

}  // namespace vh
