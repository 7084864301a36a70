/*
 * Compares a JSON record with an expectation tree and collects every mismatch, not just the first,
 * as a path plus a message. An object whose only key is "contains" asks for an ordered
 * subsequence. An object holding "approx" asks for a number within a relative tolerance. Other
 * objects match on the keys they name, arrays by length and position, numbers within a relative
 * 1e-9, and everything else by plain JSON equality. matches runs the same comparison into a
 * scratch list to test one candidate.
 */
#include "match.h"

#include <cmath>

namespace vh {

using json = nlohmann::json;

namespace {

// Messages quote values compactly, cut to 300 characters plus "..." so that a large array does not
// flood the diff list.
std::string show(const json& j) {
    std::string s = j.dump();
    return s.size() > 300 ? s.substr(0, 300) + "..." : s;
}

bool numbersMatch(double e, double a, double rel) {
    // Exact equality is tested first, so equal infinities and 0 against 0 pass even though the
    // relative test would give inf <= inf or 0 <= 0 in odd ways.
    if (e == a) return true;
    double scale = std::max(std::fabs(e), std::fabs(a));
    // The tolerance scales with the larger magnitude. For e=100, a=100.00000001 and rel 1e-9 the
    // difference is 1e-8 and the allowance is 1e-7, so they match. Against 0, any nonzero value
    // fails unless rel is at least 1.
    return std::fabs(e - a) <= rel * scale;
}

bool matches(const json& e, const json& a) {
    std::vector<std::string> d;
    matchJson(e, a, "", d);
    return d.empty();
}

}  // namespace

void matchJson(const json& e, const json& a, const std::string& path, std::vector<std::string>& diffs) {
    // An empty path means the top level, which is named "record" in messages.
    auto fail = [&](const std::string& why) { diffs.push_back((path.empty() ? "record" : path) + ": " + why); };
    if (e.is_object() && e.size() == 1 && e.contains("contains")) {
        if (!a.is_array()) return fail("expected an array holding " + show(e["contains"]) + ", got " + show(a));
        std::size_t k = 0;
        // The search is greedy and only moves forward. contains [1,3] passes against [1,2,3], but
        // [3,1] fails because nothing is left after the 3 at index 2.
        for (const auto& item : e["contains"]) {
            while (k < a.size() && !matches(item, a[k])) ++k;
            if (k == a.size()) return fail("expected, in this order, " + show(item) + " among " + show(a));
            ++k;
        }
        return;
    }
    // Any object holding "approx" takes this form, with "rel" optional and defaulting to 1e-9.
    // Other keys beside them are not looked at.
    if (e.is_object() && e.contains("approx")) {
        double rel = e.contains("rel") ? e["rel"].get<double>() : 1e-9;
        if (!a.is_number() || !numbersMatch(e["approx"].get<double>(), a.get<double>(), rel))
            fail("expected " + show(e["approx"]) + " within " + show(rel) + ", got " + show(a));
        return;
    }
    if (e.is_object()) {
        if (!a.is_object()) return fail("expected an object, got " + show(a));
        // Only the keys the expectation names are checked, so extra keys in the record are
        // ignored. A missing key is reported and the other keys are still compared.
        for (auto it = e.begin(); it != e.end(); ++it) {
            std::string p = path.empty() ? it.key() : path + "." + it.key();
            if (!a.contains(it.key())) {
                diffs.push_back(p + ": missing, expected " + show(it.value()));
                continue;
            }
            matchJson(it.value(), a[it.key()], p, diffs);
        }
        return;
    }
    if (e.is_array()) {
        if (!a.is_array()) return fail("expected an array, got " + show(a));
        // A length mismatch reports both whole arrays and skips the element-by-element comparison.
        if (a.size() != e.size())
            return fail("expected " + std::to_string(e.size()) + " items " + show(e) + ", got " + std::to_string(a.size()) +
                        " " + show(a));
        for (std::size_t i = 0; i < e.size(); ++i) matchJson(e[i], a[i], path + "[" + std::to_string(i) + "]", diffs);
        return;
    }
    if (e.is_number()) {
        if (!a.is_number() || !numbersMatch(e.get<double>(), a.get<double>(), 1e-9))
            fail("expected " + show(e) + ", got " + show(a));
        return;
    }
    if (e != a) fail("expected " + show(e) + ", got " + show(a));
}

}  // namespace vh
