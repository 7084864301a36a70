// The netlist template language: an instance's element lines from the text of
// its `template` property (docs/netlist.md).
//
// One pass over the text: `%NAME%` is a property's value, `<...>` a keyword,
// `;` a line break; `%%`, `<<` and `;;` are the characters themselves.  What a
// property or a keyword gives is not read again, so a value holding `<` or
// `;` stands as it is.  Inside a keyword the `<` and `>` must pair up.
#include <algorithm>
#include <cctype>

#include "../../lang/value.h"
#include "netlist.h"

namespace vh {

namespace {

// instanceTemplate uses this when neither the instance nor its symbol has a non-empty template.
constexpr const char* kDefaultTemplate = "<ref> <nodelist> <value>";
// expand rejects any depth above this, so chains of <t:> and nested <if:> conditions and bodies
// end in a TemplateError instead of recursing without bound.
constexpr int kMostNesting = 50;  // <t:...> and <if:...> within each other

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

bool startsWithNoCase(const std::string& s, const std::string& head) {
    return s.size() >= head.size() && iequals(s.substr(0, head.size()), head);
}

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Where the `>` that closes the `<` at `open` stands; npos when none does.
std::size_t closing(const std::string& t, std::size_t open) {
    // Counts every '<' and '>' from open, which points at a '<'. For "<if:<a>:b>" the inner pair
    // takes depth from 2 back to 1, and the match is the '>' at index 9.
    int depth = 0;
    for (std::size_t k = open; k < t.size(); ++k) {
        if (t[k] == '<') ++depth;
        if (t[k] == '>' && --depth == 0) return k;
    }
    return std::string::npos;
}

// A condition holds unless it is empty, 0, false or no.
bool holds(const std::string& condition) {
    // The condition is trimmed and lower-cased first, so " No " and "FALSE" also fail.
    std::string c = lower(trimmed(condition));
    return !(c.empty() || c == "0" || c == "false" || c == "no");
}

// Holds the context of one expansion and the stack of property names that <t:> is expanding.
// expand and keyword call each other for nested keywords, passing the depth on.
class Expander {
public:
    explicit Expander(const TemplateContext& c) : c_(c) {}

    // The text expanded; line breaks are '\n'.
    std::string expand(const std::string& t, int depth) {
        if (depth > kMostNesting) throw TemplateError("keywords nested more than " + std::to_string(kMostNesting) + " deep");
        std::string out;
        std::size_t i = 0;
        while (i < t.size()) {
            char ch = t[i];
            char next = i + 1 < t.size() ? t[i + 1] : '\0';
            // %NAME% takes the instance's property, falling back to the symbol's. A '%' with no
            // partner, or a name containing blanks, ';', '<', '>' or a line break, is an error.
            // The value is inserted as it is and never scanned again.
            if (ch == '%') {
                if (next == '%') {
                    out += '%';
                    i += 2;
                    continue;
                }
                std::size_t end = t.find('%', i + 1);
                std::string name = end == std::string::npos ? std::string() : t.substr(i + 1, end - i - 1);
                if (end == std::string::npos || name.find_first_of(" \t;<>\r\n") != std::string::npos)
                    throw TemplateError("unbalanced '%' at '" + t.substr(i, 20) + "'");
                out += oneLine(templateProperty(c_, name));
                i = end + 1;
            } else if (ch == ';') {
                out += next == ';' ? ";" : "\n";
                i += next == ';' ? 2 : 1;
            } else if (ch == '<') {
                if (next == '<') {
                    out += '<';
                    i += 2;
                    continue;
                }
                std::size_t end = closing(t, i);
                if (end == std::string::npos) throw TemplateError("unbalanced '<' at '" + t.substr(i, 20) + "'");
                // The whole bracketed text, inner keywords included, goes to keyword, which
                // expands any nested pieces itself.
                out += keyword(t.substr(i + 1, end - i - 1), depth);
                i = end + 1;
            } else {
                // Raw line breaks in the template become blanks, so only ';' splits lines.
                out += ch == '\n' || ch == '\r' ? ' ' : ch;
                ++i;
            }
        }
        return out;
    }

private:
    const TemplateContext& c_;
    std::vector<std::string> inside_;  // the properties <t:...> is expanding now

    // Keyword names match without case, but the text after ref:, t: or if: keeps its case. Every
    // result passes through oneLine except the <t:> and <if:> expansions, whose ';' line breaks
    // must survive.
    std::string keyword(const std::string& k, int depth) {
        std::string key = lower(k);
        if (key == "ref") return oneLine(c_.inst->ref());
        if (key == "value") return oneLine(templateProperty(c_, "value"));
        if (key == "nodelist") return oneLine(joined(c_.nodes));
        if (key == "pinlist") return oneLine(joined(c_.pinNames));
        if (key == "pinnames") return c_.pinNamesShown ? oneLine("pinnames: " + joined(c_.pinNames)) : "";
        if (key == "block") return oneLine(c_.block);
        if (startsWithNoCase(key, "ref:")) {
            std::string prefix = k.substr(4);
            if (prefix.empty() || prefix.find_first_of(" \t<>%;") != std::string::npos)
                throw TemplateError("'<" + k + ">' needs a prefix (<ref:X>)");
            std::string ref = oneLine(c_.inst->ref());
            // On ref "Q1", <ref:R> gives "R$Q1". On ref "r5" it gives "r5", because the prefix
            // test ignores case.
            return startsWithNoCase(ref, prefix) ? ref : prefix + "$" + ref;
        }
        if (startsWithNoCase(key, "node[") && key.back() == ']') {
            long long n = 0;
            // Pins count from 1. With three nodes, <node[3]> is the last one, and <node[0]> or
            // <node[4]> is an error.
            if (!parseWhole(key.substr(5, key.size() - 6), n) || n < 1 || n > static_cast<long long>(c_.nodes.size()))
                throw TemplateError("'<" + k + ">': the instance has pins 1 to " + std::to_string(c_.nodes.size()));
            return oneLine(c_.nodes[static_cast<std::size_t>(n - 1)]);
        }
        if (startsWithNoCase(key, "t:")) {
            std::string name = k.substr(2);
            if (name.empty()) throw TemplateError("'<t:>' needs a property name");
            // A name already on the stack means a cycle, such as property a holding <t:b> while b
            // holds <t:a>. The comparison ignores case.
            for (const auto& n : inside_)
                if (iequals(n, name)) throw TemplateError("'<t:" + name + ">' expands itself");
            inside_.push_back(name);
            std::string out = expand(templateProperty(c_, name), depth + 1);
            inside_.pop_back();
            return out;
        }
        if (startsWithNoCase(key, "if:")) {
            // The condition ends at the first ':' outside any keyword.
            std::size_t colon = std::string::npos;
            int nest = 0;
            // For "if:<ref:R>:y" the ':' inside <ref:R> is passed over, so the condition is
            // "<ref:R>" and the body is "y".
            for (std::size_t i = 3; i < k.size(); ++i) {
                if (k[i] == '<') ++nest;
                if (k[i] == '>') --nest;
                if (k[i] == ':' && nest == 0) {
                    colon = i;
                    break;
                }
            }
            if (colon == std::string::npos) throw TemplateError("'<" + k + ">' needs a condition and a body (<if:COND:BODY>)");
            // The condition is expanded, so it may contain keywords or properties. A false
            // condition returns before the body is expanded, so errors in the body are not raised.
            if (!holds(expand(k.substr(3, colon - 3), depth + 1))) return "";
            std::string body = k.substr(colon + 1);
            // An outer pair of <> around the whole body is not part of it.
            if (body.size() >= 2 && body.front() == '<' && closing(body, 0) == body.size() - 1) body = body.substr(1, body.size() - 2);
            return expand(body, depth + 1);
        }
        throw TemplateError("unknown keyword '<" + k + ">'");
    }
};

}  // namespace

// CR and LF each become a blank, so a CRLF pair becomes two blanks.
std::string oneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

// The instance's own property wins even when it is empty. The symbol's property is used only when
// the instance lacks the name, and a name found in neither gives an empty text.
std::string templateProperty(const TemplateContext& c, const std::string& name) {
    if (const std::string* v = c.inst->props.get(name)) return *v;
    if (c.symbolProps)
        if (const std::string* v = c.symbolProps->get(name)) return *v;
    return "";
}

// Unlike templateProperty, an empty instance template falls through to the symbol's, and an empty
// or missing one there falls through to kDefaultTemplate.
std::string instanceTemplate(const TemplateContext& c) {
    const std::string* t = c.inst->props.get("template");
    if ((!t || t->empty()) && c.symbolProps) t = c.symbolProps->get("template");
    return t && !t->empty() ? *t : kDefaultTemplate;
}

// Splits the expansion at '\n', strips trailing blanks and CR, and drops blank lines. So "x; ;y"
// gives the two lines "x" and "y". Because p runs up to the full size, the final piece after the
// last break is also visited.
std::vector<std::string> expandTemplate(const std::string& text, const TemplateContext& c) {
    std::string all = Expander(c).expand(text, 0);
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p <= all.size()) {
        std::size_t e = all.find('\n', p);
        if (e == std::string::npos) e = all.size();
        std::string line = all.substr(p, e - p);
        // On an all-blank line, npos + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
        p = e + 1;
    }
    return lines;
}

}  // namespace vh
