// The workbench's netlist dialect as ngspice takes it (ngspice_dialect.h).
#include "ngspice_dialect.h"

#include <cmath>
#include <sstream>

#include "../../lang/value.h"

namespace vh {

namespace {


// The line's words, blanks around '=' taken out first ("F = 0" is "F=0").
std::vector<std::string> words(const std::string& line) {
    // A blank is dropped when the next non-blank character is '=' or the last kept character is
    // '=', which removes blanks on both sides. Tabs become blanks first.
    std::string squeezed;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') c = ' ';
        if (c == ' ') {
            std::size_t j = line.find_first_not_of(" \t", i);
            if (j != std::string::npos && line[j] == '=') continue;
            if (!squeezed.empty() && squeezed.back() == '=') continue;
        }
        squeezed += c;
    }
    std::vector<std::string> out;
    std::istringstream in(squeezed);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A SPICE number: digits with an engineering suffix, letters after it ignored
// ("10mV", "1meg").
bool spiceNumber(const std::string& w, double& v) {
    std::size_t end = 0;
    // Any non-letter after the number, as in "3k!", rejects the word, and so do infinite and NaN
    // values.
    if (!parseLeadingNumber(w, v, &end)) return false;
    for (std::size_t i = end; i < w.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(w[i]))) return false;
    return std::isfinite(v);
}

bool isVariation(const std::string& w) {
    std::string l = lower(w);
    return l == "lin" || l == "dec" || l == "oct" || l == "list";
}

// Only the card's first word is tested, without case. findSweep counts every card in this list.
bool isAnalysis(const std::string& first) {
    static const char* const kinds[] = {".tran", ".ac", ".dc", ".op", ".noise", ".tf", ".sens", ".pz", ".disto", ".pss", ".sp"};
    std::string l = lower(first);
    for (const char* k : kinds)
        if (l == k) return true;
    return false;
}

// "NAME=VALUE" with NAME one of `keys`: the key matched and the value.
bool keyed(const std::string& w, const char* key, std::string& value) {
    // The name before the first '=' is compared without case, so "PARAM=R1" matches "param" and
    // gives "R1". The value may be empty.
    std::size_t eq = w.find('=');
    if (eq == std::string::npos || !iequals(w.substr(0, eq), key)) return false;
    value = w.substr(eq + 1);
    return true;
}

}  // namespace

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Only a leading '$' gets a '_' in front: "$x" becomes "_$x", while "a$b" stays as it is.
std::string ngspiceName(const std::string& word) {
    return !word.empty() && word[0] == '$' ? "_" + word : word;
}

// "*#..." becomes "* #..." from the trimmed text, and other comment lines pass unchanged. On an X
// line the "pinnames:" tail is cut off, and then every '$' that starts a word gets a '_' in front.
std::string inNgspiceDialect(const std::string& line) {
    std::string t = trimmed(line);
    if (t.size() >= 2 && t[0] == '*' && t[1] == '#') return "* " + t.substr(1);
    if (t.empty() || t[0] == '*') return line;
    std::string out = line;
    if (t[0] == 'x' || t[0] == 'X') {
        std::string l = lower(line);
        // A "pinnames:" joined to the previous word is not a tail, so the search goes on. The cut
        // also drops the blank before it.
        for (std::size_t at = l.find("pinnames:"); at != std::string::npos; at = l.find("pinnames:", at + 1))
            if (at > 0 && (l[at - 1] == ' ' || l[at - 1] == '\t')) {
                out = line.substr(0, at - 1);
                break;
            }
    }
    // A word that starts with '$' (the workbench's generated subcircuits,
    // $$arbsourceARB1) would start a comment for ngspice.
    for (std::size_t at = out.find('$'); at != std::string::npos; at = out.find('$', at + 2))
        if (at == 0 || out[at - 1] == ' ' || out[at - 1] == '\t') out.insert(at, "_");
    return out;
}

// w[0] is the variation (LIN, DEC, OCT or LIST, in any case) and the other words are numbers. On
// failure, error is set and the result is empty. LIST returns its values as given. LIN spaces its
// points evenly with both ends included, so LIN 5 0 1 gives 0, 0.25, 0.5, 0.75 and 1.
std::vector<double> sweepValues(const std::vector<std::string>& w, std::string& error) {
    std::vector<double> out;
    if (w.empty()) {
        error = "no sweep is given";
        return out;
    }
    std::string kind = lower(w[0]);
    std::vector<double> n;
    for (std::size_t i = 1; i < w.size(); ++i) {
        double v;
        if (!spiceNumber(w[i], v)) {
            error = "'" + w[i] + "' is not a number";
            return {};
        }
        n.push_back(v);
    }
    if (kind == "list") {
        if (n.empty()) error = "LIST needs at least one value";
        return error.empty() ? n : std::vector<double>();
    }
    if (n.size() != 3) {
        error = w[0] + " needs the number of points, start and stop";
        return {};
    }
    const double points = n[0], start = n[1], stop = n[2];
    // !(points >= 1) also rejects NaN, and more than a million points is refused before the count
    // is cast.
    if (!(points >= 1) || points != std::floor(points) || points > 1e6) {
        error = "the number of points must be a whole number from 1";
        return {};
    }
    if (kind == "lin") {
        const auto count = static_cast<std::size_t>(points);
        for (std::size_t k = 0; k < count; ++k)
            out.push_back(count == 1 ? start : start + (stop - start) * static_cast<double>(k) / static_cast<double>(count - 1));
        return out;
    }
    // DEC and OCT: points per decade (octave) from start up to stop.
    const double base = kind == "dec" ? 10.0 : 2.0;
    if (!(start > 0) || !(stop >= start)) {
        error = w[0] + " needs 0 < start <= stop";
        return {};
    }
    // For DEC 10 1 1k, span = log10(1000) × 10 = 30, giving 31 values 10^(k/10) for k from 0 to
    // 30. The 1e-9 slack keeps a span just under a whole number from losing its last step.
    const double span = std::log(stop / start) / std::log(base) * points;
    const auto steps = static_cast<std::size_t>(std::floor(span + 1e-9));
    if (steps > 1000000) {
        error = "the sweep has too many points";
        return {};
    }
    for (std::size_t k = 0; k <= steps; ++k) out.push_back(start * std::pow(base, static_cast<double>(k) / points));
    // A last value within 1e-9 of stop, relative to stop, is snapped to stop. When span is not
    // whole, the sweep ends below stop.
    if (!out.empty() && std::fabs(out.back() - stop) <= 1e-9 * stop) out.back() = stop;
    return out;
}

// The first line (index 0) is skipped, and only .param cards are read. A name matches, without
// case, the part before '=' in any word.
bool definesParameter(const std::vector<std::string>& lines, const std::string& name) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> w = words(lines[i]);
        if (w.empty() || !iequals(w[0], ".param")) continue;
        for (std::size_t k = 1; k < w.size(); ++k) {
            std::size_t eq = w[k].find('=');
            if (eq != std::string::npos && iequals(w[k].substr(0, eq), name)) return true;
        }
    }
    return false;
}

// Scans the analysis cards after the first line and counts them all. Only .ac and .dc written with
// PARAM=, DEVICE=, or (for .dc) a name followed by a variation make a plan. Returns true with
// error set for a malformed card, a second such card or any other analysis alongside. Returns true
// with plan filled for a single one, and false when there is none.
bool findSweep(const std::vector<std::string>& lines, SweepPlan& plan, std::string& error) {
    bool found = false;
    std::size_t analyses = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> w = words(lines[i]);
        if (w.empty() || !isAnalysis(w[0])) continue;
        ++analyses;
        const bool ac = iequals(w[0], ".ac"), dc = iequals(w[0], ".dc");
        if (!ac && !dc) continue;
        std::string target;
        bool parameter = false;
        std::size_t from = 0;  // where the variation starts
        // For ".dc v1 lin 5 0 1" the third form applies: the target is "v1" and the variation
        // starts at the third word.
        if (w.size() > 1 && keyed(w[1], "param", target)) parameter = true, from = 2;
        else if (w.size() > 1 && keyed(w[1], "device", target)) from = 2;
        else if (dc && w.size() > 2 && isVariation(w[2])) target = w[1], from = 2;
        // A .dc or .ac in neither form is left for ngspice, but it still counts as an analysis.
        if (from == 0) continue;  // ngspice's own form
        const std::string where = "the analysis '" + trimmed(lines[i]) + "'";
        if (found) {
            error = where + ": the ngspice engine runs one swept analysis at a time";
            return true;
        }
        found = true;
        plan = SweepPlan();
        plan.ac = ac;
        plan.parameter = parameter;
        plan.target = target;
        plan.line = i;
        std::vector<std::string> sweep;
        for (std::size_t k = from; k < w.size(); ++k) {
            std::string f;
            // In .ac, an F= word after the target sets the fixed frequency and is kept out of the
            // sweep words.
            if (ac && keyed(w[k], "f", f)) {
                if (!spiceNumber(f, plan.frequency) || plan.frequency < 0) {
                    error = where + ": F= needs a frequency from 0";
                    return true;
                }
                continue;
            }
            sweep.push_back(w[k]);
        }
        // An empty target, as with "PARAM=", is refused, and so is one holding braces, parentheses
        // or quotes.
        if (target.empty() || target.find_first_of("{}()'\"") != std::string::npos) {
            error = where + ": the sweep names no parameter or source";
            return true;
        }
        if (sweep.empty() || !isVariation(sweep[0])) {
            error = where + ": the sweep needs LIN, DEC, OCT or LIST";
            return true;
        }
        std::string why;
        plan.values = sweepValues(sweep, why);
        if (plan.values.empty()) {
            error = where + ": " + why;
            return true;
        }
        if (!parameter) {
            bool source = false;
            for (std::size_t k = 1; k < lines.size() && !source; ++k) {
                std::vector<std::string> d = words(lines[k]);
                // A source target must be the first word of some line after the first and must
                // start with V or I. For example, DEVICE=V1 is matched by a card "V1 in 0 DC 1".
                source = !d.empty() && iequals(d[0], target) && (target[0] == 'v' || target[0] == 'V' || target[0] == 'i' || target[0] == 'I');
            }
            if (!source) {
                error = where + ": '" + target + "' is not a voltage or current source of the netlist";
                return true;
            }
        }
    }
    // This check runs after the whole netlist is scanned, so any other analysis, even .op, makes a
    // swept one an error.
    if (found && analyses > 1) {
        error = "the analysis '" + trimmed(lines[plan.line]) + "': the ngspice engine runs a swept analysis alone";
        return true;
    }
    return found;
}

}  // namespace vh
