/*
 * Parses SPICE library text into its top-level model and subcircuit definitions. spiceStatements
 * drops blank and '*' lines, cuts ';' comments and joins '+' lines onto the statement before them,
 * keeping first and last line numbers. readSpiceLibrary checks the first line for the dravoni
 * marker, then walks the statements while tracking the open .subckt nesting. It records .model and
 * .subckt only outside any subcircuit, where the first definition of a name wins. Any error sets a
 * line number and message and returns an empty library.
 */
#include "spice.h"

#include <algorithm>
#include <cctype>

#include "../../lang/value.h"

namespace vh {

namespace {

// Only spaces and tabs count as blanks; an all-blank string gives "".
std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

bool spiceParamsWord(const std::string& w) {
    // A word that ends a subcircuit's pin list, e.g. "params:", or any word with '=' such as
    // "R=1k".
    return iequals(w, "params:") || iequals(w, "param:") || iequals(w, "vars:") || w.find('=') != std::string::npos;
}

std::vector<std::string> spiceWords(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

std::vector<SpiceStatement> spiceStatements(const std::string& text, std::optional<SpiceError>& error) {
    std::vector<SpiceStatement> out;
    if (auto nul = text.find('\0'); nul != std::string::npos) {
        error = SpiceError{1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n')),
                           "not a text file"};
        return {};
    }
    std::size_t p = 0;
    int n = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        std::string line = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
        p = e == std::string::npos ? text.size() : e + 1;
        ++n;
        // A trailing carriage return is dropped, so CRLF text parses like LF text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = trimmed(line);
        if (t.empty() || t[0] == '*') continue;
        auto semi = t.find(';');
        if (semi != std::string::npos) t = trimmed(t.substr(0, semi));
        if (t.empty()) continue;
        // A '+' line adds its rest, after a space, to the previous statement and moves that
        // statement's lastLine; a '+' before any statement is an error.
        if (t[0] == '+') {
            if (out.empty()) {
                error = SpiceError{n, "'+' continues nothing"};
                return {};
            }
            out.back().text += " " + t.substr(1);
            out.back().lastLine = n;
            continue;
        }
        out.push_back(SpiceStatement{n, n, t});
    }
    return out;
}

SpiceLibrary readSpiceLibrary(const std::string& text, std::optional<SpiceError>& error) {
    SpiceLibrary lib;
    error.reset();
    {
        // Blanks and carriage returns are removed before comparing, so "* #Dravoni" counts as the
        // marker.
        std::size_t e = text.find('\n');
        std::string first = text.substr(0, e);
        std::string compact;
        for (char c : first)
            if (c != ' ' && c != '\t' && c != '\r') compact += c;
        lib.dravoni = iequals(compact, "*#DRAVONI");
    }
    auto statements = spiceStatements(text, error);
    if (error) return {};
    std::vector<std::pair<std::string, int>> open;  // subcircuits open: name and line
    auto fail = [&](int line, const std::string& m) {
        error = SpiceError{line, m};
        return SpiceLibrary{};
    };
    auto known = [&](const std::string& name) {
        for (const auto& m : lib.models)
            if (iequals(m.name, name)) return true;
        return false;
    };
    for (const auto& st : statements) {
        auto words = spiceWords(st.text);
        if (words.empty()) continue;
        std::string key = lower(words[0]);
        if (key == ".model") {
            if (words.size() < 2) return fail(st.line, "'.model' needs a name and a type");
            std::string name = words[1];
            // The type: letters, digits and '_' after the name, up to a blank or '('.
            std::string rest = st.text.substr(st.text.find(name, st.text.find_first_of(" \t")) + name.size());
            std::size_t b = rest.find_first_not_of(" \t");
            std::string type;
            while (b != std::string::npos && b < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[b])) || rest[b] == '_'))
                type += rest[b++];
            if (type.empty()) return fail(st.line, "'.model' needs a name and a type");
            int depth = 0;
            // A ')' that takes the depth below zero stops the count at -1, so ")(" is also
            // reported as unbalanced.
            for (char c : st.text) {
                if (c == '(') ++depth;
                if (c == ')' && --depth < 0) break;
            }
            if (depth != 0) return fail(st.line, "unbalanced parentheses");
            if (name.find_first_of(",[]") != std::string::npos) return fail(st.line, "model name '" + name + "' holds ',', '[' or ']'");
            // Models inside a subcircuit are local and are not listed; a later definition of a
            // known name, in any case, is ignored.
            if (open.empty() && !known(name)) lib.models.push_back(SpiceModel{name, type, false, 0, st.line});
        } else if (key == ".subckt") {
            if (words.size() < 3 || spiceParamsWord(words[2])) return fail(st.line, "'.subckt' needs a name and at least one pin");
            std::string name = words[1];
            if (name.find_first_of(",[]") != std::string::npos) return fail(st.line, "model name '" + name + "' holds ',', '[' or ']'");
            int pins = 0;
            // ".subckt OPA in+ in- out params: G=1" counts 3 pins, stopping at the first params
            // word.
            for (std::size_t k = 2; k < words.size() && !spiceParamsWord(words[k]); ++k) ++pins;
            if (open.empty() && !known(name)) lib.models.push_back(SpiceModel{name, "", true, pins, st.line});
            open.emplace_back(name, st.line);
        } else if (key == ".ends") {
            if (open.empty()) return fail(st.line, "'.ends' without '.subckt'");
            // The name after .ends is optional; if given, it must close the innermost open
            // subcircuit.
            if (words.size() > 1 && !iequals(words[1], open.back().first))
                return fail(st.line, "'.ends " + words[1] + "' closes '.subckt " + open.back().first + "'");
            open.pop_back();
        }
    }
    if (!open.empty()) return fail(open.back().second, "'.subckt " + open.back().first + "' is not closed");
    return lib;
}

}  // namespace vh
