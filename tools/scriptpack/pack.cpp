#include "pack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace scriptpack {

namespace {

char foldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool isTextByte(unsigned char c) { return c == '\t' || c == '\n' || (c >= 32 && c <= 126); }

std::string hexByte(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

bool endsWithFolded(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    return foldCase(s.substr(s.size() - suffix.size())) == suffix;
}

bool isBuildingBlock(const std::string& folded) {
    return std::find(kBuildingBlocks.begin(), kBuildingBlocks.end(), folded) != kBuildingBlocks.end();
}

// One piece of a C++ string literal: the bytes escaped so that the compiler
// reads them back unchanged. Only tab, line feed and printable ASCII reach
// here (validate refuses the rest); anything else is written in octal, which
// cannot swallow a following digit the way a hex escape can.
void appendEscaped(std::string& out, std::string_view bytes) {
    char prev = 0;
    for (char c : bytes) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '?':  // "??x" would be a trigraph to an older compiler
                out += prev == '?' ? "\\?" : "?";
                break;
            default:
                if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
        prev = c;
    }
}

// A path for a // comment: nothing that could end the line or splice it.
std::string commentSafe(std::string_view s) {
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 32 && u <= 126 && c != '\\') ? c : '_';
    }
    return out;
}

}  // namespace

std::string foldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = foldChar(c);
    return out;
}

bool lessFolded(std::string_view a, std::string_view b) {
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned char.
    return foldCase(a) < foldCase(b);
}

std::vector<std::string> checkName(std::string_view name) {
    std::vector<std::string> faults;
    if (name.empty()) {
        faults.push_back("empty script name");
        return faults;
    }
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!isNameChar(u)) {
            std::string shown = (u >= 33 && u <= 126) ? std::string("'") + c + "' (" + hexByte(u) + ")" : hexByte(u);
            faults.push_back("script name '" + commentSafe(name) + "' has the character " + shown +
                             "; names are made of ASCII letters, digits, '_' and '$'");
            break;
        }
    }
    return faults;
}

std::vector<std::string> checkText(std::string_view text) {
    std::vector<std::string> faults;
    if (text.empty()) {
        faults.push_back("empty text");
        return faults;
    }
    bool sawCr = false, sawBad = false;
    std::size_t line = 1;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r') {
            if (!sawCr) faults.push_back("carriage return at line " + std::to_string(line) + " (lines end with a line feed alone)");
            sawCr = true;
        } else if (!isTextByte(u)) {
            if (!sawBad)
                faults.push_back("byte " + hexByte(u) + " at line " + std::to_string(line) +
                                 " is not tab, line feed or printable ASCII");
            sawBad = true;
        }
        if (c == '\n') ++line;
    }
    if (text.back() != '\n') {
        faults.push_back("no line feed after the last line");
    } else if (text.size() == 1 || text[text.size() - 2] == '\n') {
        // line counts the line after the final line feed; the empty line is the one before.
        faults.push_back("ends with an empty line (line " + std::to_string(line - 1) + ")");
    }
    return faults;
}

std::vector<Source> collect(const fs::path& root, std::vector<Fault>& faults) {
    std::vector<Source> sources;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        faults.push_back({root.string(), "not a folder of script sources"});
        return sources;
    }
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        faults.push_back({root.string(), "cannot read the folder: " + ec.message()});
        return sources;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            faults.push_back({root.string(), "cannot read the folder tree: " + ec.message()});
            break;
        }
        const fs::path& p = it->path();
        std::string file = p.filename().string();
        if (!endsWithFolded(file, kExtension)) continue;
        std::error_code fec;
        if (!fs::is_regular_file(p, fec)) continue;  // folders, dangling links (editor locks)
        std::string ext = file.substr(file.size() - kExtension.size());
        if (ext != kExtension) {
            faults.push_back({p.string(), "the extension must be written '" + std::string(kExtension) +
                                              "' in lower case, not '" + ext + "'"});
            continue;
        }
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            faults.push_back({p.string(), std::string("cannot open the file: ") + std::strerror(errno)});
            continue;
        }
        std::ostringstream buf;
        buf << in.rdbuf();  // an empty file sets failbit on buf, which is fine
        if (in.bad()) {
            faults.push_back({p.string(), "cannot read the file"});
            continue;
        }
        Source s;
        s.name = file.substr(0, file.size() - kExtension.size());
        s.path = p;
        s.relative = p.lexically_relative(root).generic_string();
        s.text = buf.str();
        sources.push_back(std::move(s));
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.relative < b.relative; });
    return sources;
}

std::vector<Fault> validate(const std::vector<Source>& sources, const fs::path& root) {
    std::vector<Fault> faults;
    std::map<std::string, const Source*> seen;  // folded name -> first source with it
    bool haveFirst = false;
    for (const Source& s : sources) {
        for (std::string& f : checkName(s.name)) faults.push_back({s.path.string(), std::move(f)});
        for (std::string& f : checkText(s.text)) faults.push_back({s.path.string(), std::move(f)});
        std::string key = foldCase(s.name);
        if (key == foldCase(kFirstEntry)) haveFirst = true;
        auto [pos, inserted] = seen.emplace(key, &s);
        if (!inserted) {
            const Source& other = *pos->second;
            if (other.name == s.name)
                faults.push_back({s.path.string(), "script name '" + s.name + "' is also the name of " +
                                                       other.path.string()});
            else
                faults.push_back({s.path.string(), "script name '" + s.name + "' clashes with '" + other.name +
                                                       "' (" + other.path.string() +
                                                       "): names must differ without regard to case"});
        }
    }
    if (!haveFirst)
        faults.push_back({root.string(), "no " + std::string(kFirstEntry) + std::string(kExtension) +
                                             ": the table's first entry is missing"});
    return faults;
}

void order(std::vector<Source>& sources) {
    struct Keyed {
        std::string key;
        Source* src;
    };
    const std::string firstKey = foldCase(kFirstEntry);
    std::vector<Keyed> first, block, rest;
    for (Source& s : sources) {
        std::string key = foldCase(s.name);
        if (key == firstKey)
            first.push_back({std::move(key), &s});
        else if (isBuildingBlock(key))
            block.push_back({std::move(key), &s});
        else
            rest.push_back({std::move(key), &s});
    }
    // Equal keys only reach here from unvalidated input; the name then breaks the tie.
    auto less = [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.src->name < b.src->name;
    };
    std::sort(block.begin(), block.end(), less);
    std::sort(rest.begin(), rest.end(), less);
    auto at = std::find_if(rest.begin(), rest.end(),
                           [](const Keyed& k) { return k.key > kBlockAfter; });
    std::vector<Source> out;
    out.reserve(sources.size());
    auto take = [&out](auto from, auto to) {
        for (; from != to; ++from) out.push_back(std::move(*from->src));
    };
    take(first.begin(), first.end());
    take(rest.begin(), at);
    take(block.begin(), block.end());
    take(at, rest.end());
    sources = std::move(out);
}

std::string emit(const std::vector<Source>& sources) {
    std::string out;
    std::size_t total = 0;
    for (const Source& s : sources) total += s.text.size() * 11 / 10 + s.name.size() + 64;
    out.reserve(total + 1024);
    out += "// The script table of ScriptDll, generated by scriptpack from the script\n"
           "// sources under scripts/. Do not edit: edit the sources and rebuild.\n"
           "// ";
    out += std::to_string(sources.size());
    out += " entries.\n"
           "#include \"ScriptTable.h\"\n"
           "\n"
           "namespace scriptdll {\n"
           "\n"
           "extern const ScriptEntry kScriptTable[] = {\n";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        out += "    // ";
        out += std::to_string(i);
        out += ": ";
        out += commentSafe(s.relative);
        out += "\n    {\"";
        appendEscaped(out, s.name);
        out += "\",\n";
        // One literal piece per line; adjacent pieces form one string.
        std::size_t start = 0;
        while (start < s.text.size()) {
            std::size_t nl = s.text.find('\n', start);
            std::size_t stop = nl == std::string::npos ? s.text.size() : nl + 1;
            out += "     \"";
            appendEscaped(out, std::string_view(s.text).substr(start, stop - start));
            out += "\"\n";
            start = stop;
        }
        if (s.text.empty()) out += "     \"\"\n";
        out += "    },\n";
    }
    out += "};\n"
           "\n"
           "extern const int32_t kScriptCount =\n"
           "    static_cast<int32_t>(sizeof kScriptTable / sizeof kScriptTable[0]);\n"
           "\n"
           "}  // namespace scriptdll\n";
    return out;
}

Packed pack(const fs::path& root) {
    Packed p;
    p.entries = collect(root, p.faults);
    if (!p.faults.empty()) return p;
    p.faults = validate(p.entries, root);
    if (!p.faults.empty()) return p;
    order(p.entries);
    return p;
}

std::string writeFile(const fs::path& path, std::string_view content) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return std::string("cannot create ") + tmp.string() + ": " + std::strerror(errno);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            return "cannot write " + tmp.string();
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return "cannot replace the file: " + ec.message();
    }
    return {};
}

}  // namespace scriptpack
