// Splitting texts into fields, shared by the text built-ins (Scan, Parse) and
// the row built-ins (SelectRows, SelectColumns).
#pragma once

#include <string>
#include <vector>

namespace vh::fields {

inline bool isSeparator(char c, const std::string& seps) { return seps.find(c) != std::string::npos; }

// Scan's rule: the text is cut at every separator character; empty fields
// between separators are kept; one empty field after a final separator is
// dropped, so that "a;;c;" gives a, "", c.  An empty text gives no field.
inline std::vector<std::string> scan(const std::string& text, const std::string& seps) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::string cur;
    for (char c : text) {
        if (isSeparator(c, seps)) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!isSeparator(text.back(), seps)) out.push_back(cur);
    return out;
}

// Parse's rule: fields are the runs of non-separator characters; empty
// fields are dropped.  With `quoted`, a double quote opens or closes a quoted
// part in which separators are ordinary characters; the quotes themselves are
// removed, and "" makes an empty field.  A quote left open runs to the end.
inline std::vector<std::string> parse(const std::string& text, const std::string& seps, bool quoted) {
    std::vector<std::string> out;
    std::string cur;
    bool inField = false;  // a field has begun (also an empty quoted one)
    bool inQuotes = false;
    for (char c : text) {
        if (quoted && c == '"') {
            inQuotes = !inQuotes;
            inField = true;
            continue;
        }
        if (!inQuotes && isSeparator(c, seps)) {
            if (inField) out.push_back(cur);
            cur.clear();
            inField = false;
            continue;
        }
        cur.push_back(c);
        inField = true;
    }
    if (inField) out.push_back(cur);
    return out;
}

inline bool onlyBlanks(const std::string& seps) {
    if (seps.empty()) return false;
    for (char c : seps)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// The fields of a row for SelectRows and SelectColumns: separators that are
// all blanks (space, tab) split as Parse does, so runs of blanks count as one;
// any other separators split as Scan does.
inline std::vector<std::string> row(const std::string& text, const std::string& seps) {
    return onlyBlanks(seps) ? parse(text, seps, false) : scan(text, seps);
}

}  // namespace vh::fields
