// Text built-ins: numbers to text and back, splitting and joining, characters.
// docs/builtins/vectors-text-math.md describes each one.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../lang/errors.h"
#include "fields.h"
#include "workbench.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// The one text that Scan and Parse split; an empty vector gives none.
bool singleText(const Args& a, const char* fn, std::string& out) {
    // Reads the one text that Scan and Parse split from a[0]. An empty vector returns false, and
    // the caller then gives an empty text. A vector of two or more throws. A single number is
    // accepted and read through textAt.
    const Value& v = a[0];
    if (v.empty()) return false;
    if (v.size() > 1) throw ScriptError(std::string(fn) + ": takes one text, not a vector of " + std::to_string(v.size()));
    out = v.textAt(0);
    return true;
}

// Maps a power of a thousand to its suffix. engineering only calls it with a multiple of 3 from
// -15 to 12, so the "?" branch is never taken from there.
std::string engSuffix(int e3) {
    switch (e3) {
        case -15: return "f";
        case -12: return "p";
        case -9: return "n";
        case -6: return "u";
        case -3: return "m";
        case 0: return "";
        case 3: return "k";
        case 6: return "Meg";
        case 9: return "G";
        case 12: return "T";
        default: return "?";
    }
}

// %g with `digits` significant digits. Even at 17 digits with a sign and an exponent the result
// fits the 64-byte buffer.
std::string plain(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Engineering notation: a mantissa from 1 to below 1000 rounded to `digits`
// significant digits, trailing zeros dropped, and the suffix of its power of
// a thousand (f p n u m k Meg G T).  Outside that span, plain notation.
std::string engineering(double v, int digits) {
    char buf[64];
    // Rounds |v| to `digits` significant digits before the exponent is read, so a carry moves the
    // exponent. For example, 999.6 at 3 digits gives "1.00e+03" and becomes "1k", not "1000".
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(v));
    std::string s = buf;
    std::size_t epos = s.find('e');
    // The exponent is the text after the 'e'; the sign is added back at the end.
    int exp10 = std::atoi(s.c_str() + epos + 1);
    std::string mant;
    // The mantissa digits with the point removed: "1.23e+04" gives "123".
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.') mant.push_back(s[i]);
    // Rounds exp10 down to a multiple of 3, toward minus infinity. For example, 4 gives 3, -1
    // gives -3 and -4 gives -6.
    int e3 = exp10 >= 0 ? (exp10 / 3) * 3 : -((-exp10 + 2) / 3) * 3;
    if (e3 < -15 || e3 > 12) return plain(v, digits);
    // One to three integer digits before the point. For 1.23e+04, exp10 4 and e3 3 give 2, so
    // "12.3k".
    std::size_t intDigits = static_cast<std::size_t>(exp10 - e3 + 1);
    // Pads when the rounded mantissa has fewer digits than needed. For example, 12345 at 1 digit
    // is "1e+04": mant "1" and intDigits 2 give "10k".
    if (mant.size() < intDigits) mant.append(intDigits - mant.size(), '0');
    std::string out = mant.substr(0, intDigits);
    std::string frac = mant.substr(intDigits);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out += "." + frac;
    // The sign is taken from v because the digits came from |v|. Zero never reaches here from
    // formatOne.
    return (v < 0 ? "-" : "") + out + engSuffix(e3);
}

std::string formatOne(double v, int digits, const std::string& option) {
    // NaN and infinities skip every option and use the host's general number text.
    if (std::isnan(v) || std::isinf(v)) return formatNumber(v);
    if (option == "int") {
        double r = std::round(v);
        char buf[64];
        // std::round rounds halves away from zero. Mapping a zero result to 0.0 keeps -0.3 from
        // printing as "-0".
        std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
        return buf;
    }
    // A fraction shown in percent: 0.125 at 3 digits gives "12.5%".
    if (option == "%") return plain(v * 100, digits) + "%";
    if (option == "noeng") return plain(v, digits);
    // A zero gives "0" whatever the digit count.
    if (v == 0) return "0";
    return engineering(v, digits);
}

}  // namespace

// Expects the option already normalized, as FormatNumber does: lowercase, and empty for
// engineering. Any text other than "int", "%" or "noeng" falls through to engineering notation.
std::string formatNumberAs(double v, int digits, const std::string& option) { return formatOne(v, digits, option); }

void registerText(Registry& reg, Workbench&) {
    // Val(text): the number each text starts with; 0 for a text that does not
    // start with one ('FALSE', an empty text).  Numbers pass unchanged.
    reg.add(FunctionDef{"Val", 1, 1, [](Interpreter&, const Args& a) {
        // Only a text vector is parsed. Each element gives its leading number, or 0 when
        // parseLeadingNumber fails.
        const Value& v = a[0];
        if (v.isNumber()) return v;
        std::vector<double> out(v.size(), 0.0);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (!parseLeadingNumber(v.str(i), out[i])) out[i] = 0.0;
        return Value::numbers(std::move(out));
    }});

    reg.add(FunctionDef{"Str", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        // A text vector is returned unchanged. Other elements become texts in textAt's formatting.
        if (v.isString()) return v;
        std::vector<std::string> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) out[i] = v.textAt(i);
        return Value::texts(std::move(out));
    }});

    reg.add(FunctionDef{"Scan", 1, 2, [](Interpreter&, const Args& a) {
        std::string text;
        // An empty vector gives an empty text rather than an error.
        if (!singleText(a, "Scan", text)) return Value::emptyText();
        // Without separators: tab, the column separator of the host's tables.
        std::string seps = a.size() > 1 ? argText(a, 1, "Scan") : std::string("\t");
        return Value::texts(fields::scan(text, seps));
    }});

    reg.add(FunctionDef{"Parse", 1, 3, [](Interpreter&, const Args& a) {
        bool quoted = false;
        if (a.size() > 2) {
            // The option is checked before the text is read, so a bad option is reported even for
            // an empty vector.
            std::string opt = argText(a, 2, "Parse");
            if (!iequals(opt, "quoted")) throw ScriptError("Parse: unknown option '" + opt + "' (the option is 'quoted')");
            quoted = true;
        }
        std::string text;
        if (!singleText(a, "Parse", text)) return Value::emptyText();
        // The default separators are space and tab.
        std::string seps = a.size() > 1 ? argText(a, 1, "Parse") : std::string(" \t");
        return Value::texts(fields::parse(text, seps, quoted));
    }});

    // FormatNumber(value, digits[, option]): each element as text.
    reg.add(FunctionDef{"FormatNumber", 2, 3, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        double d = argNumber(a, 1, "FormatNumber");
        if (std::isnan(d)) throw ScriptError("FormatNumber: the number of digits is not a number");
        // Clamps to 1..17 and rounds: 2.6 gives 3 and 40 gives 17. NaN is rejected above because
        // both comparisons are false for it and it would reach lround.
        int digits = d < 1 ? 1 : (d > 17 ? 17 : static_cast<int>(std::lround(d)));
        // Only the first element of the option is used, lowercased. An empty third argument counts
        // as none. "%%" is an alias of "%", and "eng" means the default (empty).
        std::string option = a.size() > 2 && !a[2].empty() ? lower(a[2].textAt(0)) : std::string();
        if (option == "%%") option = "%";
        if (option == "eng") option.clear();
        if (!option.empty() && option != "noeng" && option != "%" && option != "int")
            throw ScriptError("FormatNumber: unknown option '" + a[2].textAt(0) + "' (use eng, noeng, %, or int)");
        std::vector<std::string> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            double x = 0;
            // A complex element is accepted only when its imaginary part is 0; it is then
            // formatted as its real part.
            if (v.isComplex() && v.imag(i) != 0) throw ScriptError("FormatNumber: " + v.textAt(i) + " is complex");
            // Text elements are accepted when numberAt reads them as numbers.
            if (!v.numberAt(i, x)) throw ScriptError("FormatNumber: '" + v.str(i) + "' is not a number");
            out[i] = formatOne(x, digits, option);
        }
        return Value::texts(std::move(out));
    }});

    // Char(code): the character of each code (1 to 255), as a text.
    reg.add(FunctionDef{"Char", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        std::vector<std::string> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            double c = 0;
            // The negated range test also rejects NaN, and the floor test rejects fractions such
            // as 65.5.
            if (!v.numberAt(i, c) || !(c >= 1 && c <= 255) || c != std::floor(c))
                throw ScriptError("Char: " + v.textAt(i) + " is not a character code from 1 to 255");
            // The cast through unsigned char gives codes 128 to 255 the byte of that value.
            out[i] = std::string(1, static_cast<char>(static_cast<unsigned char>(c)));
        }
        return Value::texts(std::move(out));
    }});

    reg.add(FunctionDef{"StrLen", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        std::vector<double> out(v.size());
        // Counts bytes of each element's text. A number is measured by its text form, and a
        // multibyte character counts once per byte.
        for (std::size_t i = 0; i < v.size(); ++i) out[i] = static_cast<double>(v.textAt(i).size());
        return Value::numbers(std::move(out));
    }});

    // SubStr(text, start[, count]): characters from start (0 first), count of
    // them or all that remain.
    reg.add(FunctionDef{"SubStr", 2, 3, [](Interpreter&, const Args& a) {
        double s = argNumber(a, 1, "SubStr");
        // The negated test rejects NaN as well as negative starts.
        if (!(s >= 0)) throw ScriptError("SubStr: the start must be 0 or more, not " + formatNumber(s));
        // -1 marks that no count was given: take all that remain.
        double c = -1;
        if (a.size() > 2) {
            c = argNumber(a, 2, "SubStr");
            if (!(c >= 0)) throw ScriptError("SubStr: the count must be 0 or more, not " + formatNumber(c));
        }
        const Value& v = a[0];
        std::vector<std::string> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            std::string t = v.textAt(i);
            // A start at or past the end leaves that element as an empty text.
            if (s >= static_cast<double>(t.size())) continue;
            std::size_t start = static_cast<std::size_t>(s);
            // A fractional start or count is truncated by the cast. A count at or past the length
            // means the rest: ("hello", 1, 3) gives "ell".
            std::size_t count = c < 0 || c >= static_cast<double>(t.size()) ? std::string::npos : static_cast<std::size_t>(c);
            out[i] = t.substr(start, count);
        }
        return Value::texts(std::move(out));
    }});

    // StrStr(text, find): where find first occurs in each text, without
    // regard to case, or -1.
    reg.add(FunctionDef{"StrStr", 2, 2, [](Interpreter&, const Args& a) {
        // Both sides are lowercased, so positions are byte offsets. An empty find gives 0 for
        // every text.
        std::string find = lower(argText(a, 1, "StrStr"));
        const Value& v = a[0];
        std::vector<double> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            std::size_t p = lower(v.textAt(i)).find(find);
            out[i] = p == std::string::npos ? -1.0 : static_cast<double>(p);
        }
        return Value::numbers(std::move(out));
    }});

    // EscapeString(text): each text made fit for a ';'-separated row: a line
    // feed written \n, a carriage return dropped, ';' written \;.
    reg.add(FunctionDef{"EscapeString", 1, 1, [](Interpreter&, const Args& a) {
        const Value& v = a[0];
        // An empty vector gives an empty text.
        if (v.empty()) return Value::emptyText();
        std::vector<std::string> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            for (char ch : v.textAt(i)) {
                if (ch == '\n') out[i] += "\\n";
                else if (ch == ';') out[i] += "\\;";
                else if (ch != '\r') out[i] += ch;
            }
        }
        return Value::texts(std::move(out));
    }});

    // ResolveTemplate(template, names, values): the template read left to
    // right: %% gives %, %NAME% (NAME one of names, without regard to case) the
    // matching value, any other % stays as it is.
    reg.add(FunctionDef{"ResolveTemplate", 3, 3, [](Interpreter&, const Args& a) {
        // Only a single template is taken; argText then reads it.
        if (a[0].size() > 1)
            throw ScriptError("ResolveTemplate: takes one template, not a vector of " + std::to_string(a[0].size()));
        std::string tpl = argText(a, 0, "ResolveTemplate");
        const Value& names = a[1];
        const Value& values = a[2];
        // names and values pair by index.
        if (names.size() != values.size())
            throw ScriptError("ResolveTemplate: " + std::to_string(names.size()) + " names but " +
                              std::to_string(values.size()) + " values");
        std::string out;
        std::size_t i = 0;
        while (i < tpl.size()) {
            if (tpl[i] != '%') {
                out += tpl[i++];
                continue;
            }
            // "%%" is handled before any closing % is looked for. So "%%A%" gives "%A%" even when
            // A is a name.
            if (i + 1 < tpl.size() && tpl[i + 1] == '%') {
                out += '%';
                i += 2;
                continue;
            }
            // The name runs to the next %. With no match only the opening % is copied, and the
            // scan resumes after it, so the closing % can open the next name. For example, "%x%y%"
            // with only y named gives "%x" then y's value.
            std::size_t close = tpl.find('%', i + 1);
            bool found = false;
            if (close != std::string::npos) {
                std::string name = tpl.substr(i + 1, close - i - 1);
                // The first matching name wins when names repeat.
                for (std::size_t k = 0; k < names.size() && !found; ++k)
                    if (iequals(names.textAt(k), name)) {
                        out += values.textAt(k);
                        i = close + 1;
                        found = true;
                    }
            }
            if (!found) out += tpl[i++];
        }
        return Value::text(std::move(out));
    }});

    // JoinStringArray(v[, separator]): the elements joined into one text.
    reg.add(FunctionDef{"JoinStringArray", 1, 2, [](Interpreter& in, const Args& a) {
        const Value& v = a[0];
        std::string sep = a.size() > 1 ? argText(a, 1, "JoinStringArray") : std::string();
        // An upper estimate of the joined size: separators for n-1 gaps, plus each text's length
        // or a flat 48 per number element. The limit is checked before anything is built, and
        // failing it is a HostFault.
        std::size_t total = v.empty() ? 0 : sep.size() * (v.size() - 1);
        for (std::size_t i = 0; i < v.size(); ++i) total += v.isString() ? v.str(i).size() : 48;
        if (total > in.limits.vectorSize) throw HostFault("JoinStringArray: the joined text is over the size limit");
        std::string out;
        out.reserve(total);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += sep;
            out += v.textAt(i);
        }
        return Value::text(std::move(out));
    }});
}

}  // namespace vh
