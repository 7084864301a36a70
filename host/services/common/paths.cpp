// Paths and file information: RelativePath, FullPath, IsFullPath,
// ConvertLocalToUnix, MakeLogicalPath, VeldraneFileInfo
// (docs/builtins/paths.md).
//
// Paths are read as the workbench's platform reads them: a drive (`C:`) or a
// network share (`\\server\share`), `\` or `/` between names, `.` and `..`,
// names compared without regard to case.  Paths are text here; only
// VeldraneFileInfo looks at a file, and only inside the sandbox.
#include <cctype>
#include <utility>

#include "workbench.h"

namespace vh {

namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// A path taken apart: its root (`C:` or `\\server\share`; empty for a path
// that has none), whether it starts at that root, and its names.
struct PathParts {
    std::string root;
    bool rooted = false;
    std::vector<std::string> names;
    bool trailing = false;  // ends in a separator
};

PathParts split(const std::string& p) {
    PathParts out;
    std::size_t i = 0;
    if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
        // A network path: the server and the share are its root.
        i = 2;
        out.root = "\\\\";
        for (int k = 0; k < 2 && i < p.size(); ++k) {
            std::size_t e = i;
            while (e < p.size() && !isSep(p[e])) ++e;
            if (k) out.root += '\\';
            out.root += p.substr(i, e - i);
            i = e < p.size() ? e + 1 : e;
        }
        out.rooted = true;
    } else if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        out.root = p.substr(0, 2);
        i = 2;
        out.rooted = i < p.size() && isSep(p[i]);
    } else if (!p.empty() && isSep(p[0])) {
        out.rooted = true;  // the root of the current drive
    }
    std::string cur;
    for (; i < p.size(); ++i) {
        if (isSep(p[i])) {
            if (!cur.empty()) out.names.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(p[i]);
        }
    }
    if (!cur.empty()) out.names.push_back(cur);
    out.trailing = !p.empty() && isSep(p.back()) && !out.names.empty();
    return out;
}

bool sameRoot(const std::string& a, const std::string& b) { return iequals(a, b); }

// Resolves a path from the current folder (itself a full path): gives a root
// and the names with `.` and `..` worked out (`..` at the root stays there).
PathParts resolve(const std::string& path, const std::string& cwd) {
    PathParts p = split(path);
    PathParts here = split(cwd);
    PathParts out;
    out.trailing = p.trailing;
    out.rooted = true;
    std::vector<std::string> names;
    if (p.root.empty()) {
        out.root = here.root;
        if (!p.rooted) names = here.names;
    } else {
        out.root = p.root;
        // `C:name` is relative to the current folder when that is on drive C:.
        if (!p.rooted && sameRoot(p.root, here.root)) names = here.names;
    }
    for (const auto& n : p.names) {
        if (n == ".") continue;
        if (n == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(n);
    }
    out.names = std::move(names);
    return out;
}

std::string join(const std::vector<std::string>& names, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < names.size(); ++i) {
        if (i > from) out += '\\';
        out += names[i];
    }
    return out;
}

std::string text(const PathParts& p) {
    std::string out = p.root + "\\" + join(p.names, 0);
    if (p.trailing) out += '\\';
    return out;
}

// A full path (drive and root, a network path, or a leading separator).
bool isFull(const std::string& p) {
    if (!p.empty() && isSep(p[0])) return true;
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && isSep(p[2]);
}

// The one text of a path argument.
std::string pathArg(const std::vector<Value>& a, std::size_t i, const char* fn) {
    std::string p = argText(a, i, fn);
    if (a[i].size() > 1)
        throw ScriptError(std::string(fn) + ": takes one path, not a vector of " + std::to_string(a[i].size()));
    return p;
}

}  // namespace

void registerPaths(Registry& r, Workbench& wb) {
    // The resolved path when it lies in the sandbox; else a ScriptError
    // naming the function and the path as written.
    auto inSandbox = [&wb](const std::string& written, const PathParts& p, const char* fn) {
        PathParts box = split(Vfs::kRoot);
        bool inside = sameRoot(p.root, box.root) && p.names.size() >= box.names.size();
        for (std::size_t i = 0; inside && i < box.names.size(); ++i) inside = iequals(p.names[i], box.names[i]);
        if (!inside) throw ScriptError(std::string(fn) + ": path '" + written + "' is outside the sandbox");
        try {
            wb.files.key(text(p));  // names the sandbox cannot hold (a `:` in a name)
        } catch (const ScriptError& e) {
            throw ScriptError(std::string(fn) + ": " + e.what());
        }
        return text(p);
    };

    // ConvertLocalToUnix(PATH): every `\` turned into `/`.
    r.add(FunctionDef{"ConvertLocalToUnix", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        std::string p = pathArg(a, 0, "ConvertLocalToUnix");
        for (char& c : p)
            if (c == '\\') c = '/';
        return Value::text(p);
    }});

    // IsFullPath(PATH): 1 for a full path once logical names are expanded.
    r.add(FunctionDef{"IsFullPath", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        return Value::number(isFull(wb.translate(pathArg(a, 0, "IsFullPath"))) ? 1 : 0);
    }});

    // FullPath(PATH): logical names expanded, resolved from the current
    // folder, `\` separated.  The file need not exist.
    r.add(FunctionDef{"FullPath", 1, 1, [&wb, inSandbox](Interpreter&, const std::vector<Value>& a) {
        std::string p = pathArg(a, 0, "FullPath");
        if (p.empty()) throw ScriptError("FullPath: the path is empty");
        return Value::text(inSandbox(p, resolve(wb.translate(p), wb.files.cwd()), "FullPath"));
    }});

    // RelativePath(PATH, FOLDER): PATH as seen from FOLDER.
    r.add(FunctionDef{"RelativePath", 2, 2, [&wb, inSandbox](Interpreter&, const std::vector<Value>& a) {
        std::string path = pathArg(a, 0, "RelativePath");
        std::string folder = pathArg(a, 1, "RelativePath");
        if (folder.empty()) throw ScriptError("RelativePath: the folder is empty");
        std::string full = wb.translate(path);
        if (!isFull(full)) return Value::text(path);  // relative already (or empty)
        PathParts to = resolve(full, wb.files.cwd());
        PathParts from = resolve(wb.translate(folder), wb.files.cwd());
        if (!sameRoot(to.root, from.root)) return Value::text(path);  // no relative form
        inSandbox(path, to, "RelativePath");
        inSandbox(folder, from, "RelativePath");
        std::size_t common = 0;
        while (common < to.names.size() && common < from.names.size() && iequals(to.names[common], from.names[common]))
            ++common;
        std::string out;
        for (std::size_t i = common; i < from.names.size(); ++i) out += "..\\";
        out += join(to.names, common);
        if (out.empty()) return Value::text(".");
        if (out.back() == '\\') out.pop_back();
        if (to.trailing) out += '\\';
        return Value::text(out);
    }});

    // MakeLogicalPath(PATH): the longest logical folder that PATH lies in
    // put back as its %NAME%.
    r.add(FunctionDef{"MakeLogicalPath", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::string p = pathArg(a, 0, "MakeLogicalPath");
        const std::string* best = nullptr;
        std::size_t bestLen = 0;
        for (const auto& [name, value] : wb.logical) {
            // The folder without a final separator; a name that stands for no
            // full folder (or for a whole drive) is passed over.
            std::string folder = value;
            while (!folder.empty() && isSep(folder.back())) folder.pop_back();
            if (!isFull(folder) || folder.size() > p.size() || folder.size() <= bestLen) continue;
            bool under = folder.size() == p.size() || isSep(p[folder.size()]);
            for (std::size_t i = 0; under && i < folder.size(); ++i)
                under = isSep(folder[i]) ? isSep(p[i])
                                         : std::tolower(static_cast<unsigned char>(folder[i])) ==
                                               std::tolower(static_cast<unsigned char>(p[i]));
            if (!under) continue;
            best = &name;
            bestLen = folder.size();
        }
        if (!best) return Value::text(p);
        std::string name = *best;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Value::text("%" + name + "%" + p.substr(bestLen));
    }});

    // VeldraneFileInfo(PATH): [kind, format version, contents].
    r.add(FunctionDef{"VeldraneFileInfo", 1, 1, [&wb](Interpreter&, const std::vector<Value>& a) {
        std::string p = pathArg(a, 0, "VeldraneFileInfo");
        const std::string* body = nullptr;
        if (!p.empty()) {
            PathParts at = resolve(wb.translate(p), wb.files.cwd());
            try {
                body = wb.files.read(wb.files.key(text(at)));
            } catch (const ScriptError&) {
                body = nullptr;  // outside the sandbox: cannot be opened
            }
        }
        if (!body) return Value::texts({"CantOpen", "", ""});
        std::vector<std::string> lines = splitLines(*body);
        static const std::pair<const char*, const char*> kinds[] = {
            {"VELDRANE SCHEMATIC 1", "Schematic"}, {"VELDRANE GRAPH 1", "Graph"}, {"VELDRANE DATA 1", "Data"}};
        for (const auto& [header, kind] : kinds) {
            if (lines.empty() || lines[0] != header) continue;
            std::string contents;
            if (std::string(kind) == "Schematic") {
                contents = "Schematic";
                for (std::size_t i = 1; i < lines.size(); ++i)
                    if (lines[i].compare(0, 7, "symbol\t") == 0) {
                        contents += "|Symbol";
                        break;
                    }
            }
            return Value::texts({kind, "1", contents});
        }
        return Value::texts({"Unknown", "", ""});
    }});
}

}  // namespace vh
