// Files in the sandbox.
#include <unordered_map>

#include "workbench.h"

namespace vh {

namespace {

bool wildMatch(const std::string& pat, const std::string& s) {
    std::size_t p = 0, i = 0, star = std::string::npos, mark = 0;
    while (i < s.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == s[i])) { ++p; ++i; }
        else if (p < pat.size() && pat[p] == '*') { star = p++; mark = i; }
        else if (star != std::string::npos) { p = star + 1; i = ++mark; }
        else return false;
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

const char* internalEntry(Workbench& wb, const std::string& path) {
    if (path.size() < 9 || !iequals(path.substr(0, 9), "INTERNAL:") || !wb.internalText) return nullptr;
    std::string name = path.substr(9);
    if (const char* t = wb.internalText(name)) return t;
    if (name.size() > 4 && iequals(name.substr(name.size() - 4), ".txt")) return wb.internalText(name.substr(0, name.size() - 4));
    return nullptr;
}

std::string parentKey(const std::string& k) {
    auto slash = k.rfind('/');
    return slash == std::string::npos ? std::string() : k.substr(0, slash);
}

}  // namespace

void registerFiles(Registry& r, Workbench& wb, Interpreter& in) {
    auto key = [&wb](const std::string& p) { return wb.files.key(wb.translate(p)); };

    // Script files for Execute and user functions, found once per path as
    // written while the sandbox's paths lead where they did (logical paths,
    // which the options may move, are translated each time).
    struct Found {
        std::uint64_t revision = 0;
        std::unordered_map<std::string, const std::string*> texts;
    };
    auto found = std::make_shared<Found>();
    in.filesRevision = [&wb]() { return wb.files.revision(); };
    in.scriptFile = [&wb, key, found](const std::string& path) -> const std::string* {
        bool plain = path.find('%') == std::string::npos;
        if (found->revision != wb.files.revision()) {
            found->texts.clear();
            found->revision = wb.files.revision();
        }
        if (plain) {
            auto it = found->texts.find(path);
            if (it != found->texts.end()) return it->second;
        }
        const std::string* text = wb.files.read(key(path));
        if (plain && text) found->texts.emplace(path, text);
        return text;
    };

    // CanOpenFile(PATH [, 'read'|'write']): 1 when the file can be opened
    // that way.  Reading needs the file; writing needs a file that is not
    // read-only, or a folder to make it in.  A path that cannot be a file
    // (empty, outside the sandbox, a folder) gives 0.
    r.add(FunctionDef{"CanOpenFile", 1, 2, [&wb, key](Interpreter&, const std::vector<Value>& a) {
        std::string p = argText(a, 0, "CanOpenFile");
        std::string mode = a.size() > 1 ? argText(a, 1, "CanOpenFile") : "read";
        bool write = iequals(mode, "write");
        if (!write && !iequals(mode, "read")) throw HostFault("CanOpenFile: the mode '" + mode + "' is not modelled");
        if (internalEntry(wb, p)) return Value::number(write ? 0 : 1);
        try {
            std::string k = key(p);
            if (wb.files.isFile(k)) return Value::number(write && wb.files.isReadOnly(k) ? 0 : 1);
            return Value::number(write && !wb.files.isDir(k) && wb.files.isDir(parentKey(k)) ? 1 : 0);
        } catch (const ScriptError&) {
            return Value::number(0);
        }
    }});
    r.add(FunctionDef{"ExistDir", 1, 1, [&wb, key](Interpreter&, const std::vector<Value>& a) {
        try {
            return Value::number(wb.files.isDir(key(argText(a, 0, "ExistDir"))) ? 1 : 0);
        } catch (const ScriptError&) {
            return Value::number(0);
        }
    }});
    r.add(FunctionDef{"ReadFile", 1, 1, [&wb, key](Interpreter&, const std::vector<Value>& a) {
        std::string p = argText(a, 0, "ReadFile");
        if (const char* t = internalEntry(wb, p)) return Value::texts(splitLines(t));
        if (p.size() >= 9 && iequals(p.substr(0, 9), "INTERNAL:")) throw ScriptError("ReadFile: no internal entry '" + p + "'");
        const std::string* t = wb.files.read(key(p));
        if (!t) throw ScriptError("ReadFile: cannot open file '" + p + "'");
        return Value::texts(splitLines(*t));
    }});
    // SplitPath(path) -> [drive, folder with its final separator, name, extension with its dot].
    r.add(FunctionDef{"SplitPath", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        std::string p = a[0].empty() ? "" : a[0].textAt(0);
        std::string drive, dir, name, ext;
        std::size_t i = 0;
        if (p.size() >= 2 && p[1] == ':') { drive = p.substr(0, 2); i = 2; }
        else if (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && p[0] == p[1]) {
            // A network path: \\server\share is the drive.
            auto s1 = p.find_first_of("\\/", 2);
            auto s2 = s1 == std::string::npos ? s1 : p.find_first_of("\\/", s1 + 1);
            drive = p.substr(0, s2);
            i = s2 == std::string::npos ? p.size() : s2;
        }
        auto slash = p.find_last_of("\\/");
        if (slash != std::string::npos && slash >= i) {
            dir = p.substr(i, slash + 1 - i);
            i = slash + 1;
        }
        name = p.substr(i);
        auto dot = name.rfind('.');
        if (dot != std::string::npos) {
            ext = name.substr(dot);
            name = name.substr(0, dot);
        }
        return Value::texts({drive, dir, name, ext});
    }});
    r.add(FunctionDef{"PathEqual", 2, 2, [key](Interpreter&, const std::vector<Value>& a) {
        std::string x = argText(a, 0, "PathEqual"), y = argText(a, 1, "PathEqual");
        try {
            return Value::number(key(x) == key(y) ? 1 : 0);
        } catch (const ScriptError&) {
            return Value::number(iequals(x, y) ? 1 : 0);
        }
    }});
    r.add(FunctionDef{"GetCurDir", 0, 0, [&wb](Interpreter&, const std::vector<Value>&) {
        return Value::text(wb.files.cwd());
    }});
    // cd [FOLDER]: no folder (a cancelled ChooseDir) leaves the current one.
    r.add(CommandDef{"cd", 0, 1, {}, [&wb](Interpreter&, const CommandArgs& c) {
        if (!c.words.empty()) wb.files.setCwd(wb.translate(c.words[0]));
    }});
    // Del PATH...: files, with * and ? in the last part of a path (the files of
    // that folder that match, not its subfolders).  A file kept in use by an open
    // data group, or read-only, is not deleted: an error names it, after the
    // others are gone.
    r.add(CommandDef{"Del", 1, -1, {}, [&wb, key](Interpreter&, const CommandArgs& c) {
        auto inUse = [&wb](const std::string& k) { return wb.fileInUse && wb.fileInUse(k); };
        std::string busy, locked;
        for (const auto& w : c.words) {
            std::string p = wb.translate(w);
            auto slash = p.find_last_of("\\/");
            std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
            key(p);  // refuses a path outside the sandbox, naming the whole of it
            if (last.find_first_of("*?") == std::string::npos) {
                std::string k = key(p);
                if (wb.files.isFile(k) && inUse(k)) throw ScriptError("Del: '" + w + "' is in use");
                if (wb.files.isReadOnly(k)) throw ScriptError("Del: '" + w + "' is read-only");
                if (!wb.files.remove(k)) throw ScriptError("Del: cannot delete '" + w + "'");
                continue;
            }
            std::string dir = slash == std::string::npos ? "." : p.substr(0, slash + 1);
            std::string dk = key(dir);
            std::string pat = lower(last);
            for (const auto& k : wb.files.list(dk)) {
                if (!wb.files.isFile(k)) continue;
                std::string base = k.substr(k.find_last_of('/') == std::string::npos ? 0 : k.find_last_of('/') + 1);
                if (!wildMatch(pat, base)) continue;
                if (inUse(k)) busy += (busy.empty() ? "'" : ", '") + wb.files.full(k) + "'";
                else if (wb.files.isReadOnly(k)) locked += (locked.empty() ? "'" : ", '") + wb.files.full(k) + "'";
                else wb.files.remove(k);
            }
        }
        if (!busy.empty()) throw ScriptError("Del: " + busy + " in use");
        if (!locked.empty()) throw ScriptError("Del: " + locked + " read-only");
    }});
    // MoveFile FROM TO: moves (renames) a file, replacing a file at TO unless
    // that one is read-only.  A read-only file may be moved and stays read-only.
    // A file kept in use by an open data group can be neither moved nor
    // replaced.  Everything is checked before anything changes.
    r.add(CommandDef{"MoveFile", 2, 2, {}, [&wb, key](Interpreter&, const CommandArgs& c) {
        auto keyOf = [&](const std::string& w) {
            try {
                return key(w);
            } catch (const ScriptError& e) {
                throw ScriptError(std::string("MoveFile: ") + e.what());
            }
        };
        const std::string &from = c.words[0], &to = c.words[1];
        std::string fk = keyOf(from), tk = keyOf(to);
        auto inUse = [&wb](const std::string& k) { return wb.files.isFile(k) && wb.fileInUse && wb.fileInUse(k); };
        if (!wb.files.isFile(fk)) throw ScriptError("MoveFile: cannot find '" + from + "'");
        if (wb.files.isDir(tk)) throw ScriptError("MoveFile: '" + to + "' is a folder");
        if (!wb.files.isDir(parentKey(tk))) throw ScriptError("MoveFile: the folder of '" + to + "' does not exist");
        if (fk == tk) return;
        if (wb.files.isReadOnly(tk)) throw ScriptError("MoveFile: '" + to + "' is read-only");
        if (inUse(fk)) throw ScriptError("MoveFile: '" + from + "' is in use");
        if (inUse(tk)) throw ScriptError("MoveFile: '" + to + "' is in use");
        std::string text = *wb.files.read(fk);
        bool readOnly = wb.files.isReadOnly(fk);
        wb.files.write(wb.translate(to), text);
        wb.files.remove(fk);
        if (readOnly) wb.files.setReadOnly(tk, true);
    }});
    r.add(CommandDef{"MakeTree", 1, 1, {}, [&wb](Interpreter&, const CommandArgs& c) {
        wb.files.makeDir(wb.translate(c.words[0]), true);
    }});
    r.add(CommandDef{"md", 1, 1, {}, [&wb, key](Interpreter&, const CommandArgs& c) {
        std::string p = wb.translate(c.words[0]);
        if (wb.files.isDir(key(p))) throw ScriptError("md: folder '" + c.words[0] + "' exists");
        wb.files.makeDir(p, false);
    }});
    // Show [/file F] [/plain] [/append] [/force] EXPR...: each value one element
    // a line, to the command shell or into a file.  Without /plain, words that
    // are all expressions giving numbers with an x vector, all as long, make a
    // table instead: a line naming the x vector and each word, then a line
    // per point with the x value and each value, separated by tabs.
    r.add(CommandDef{"Show", 1, -1, {{"file", true}, {"plain"}, {"append"}, {"force"}, {"clipboard"}},
                     [&wb, key](Interpreter& in, const CommandArgs& c) {
        std::vector<Value> values;
        bool table = !c.has("plain");
        for (std::size_t k = 0; k < c.words.size(); ++k) {
            const std::string& w = c.words[k];
            // A quoted word is a text; any other word is an expression (a vector's name).
            const bool quoted = k < c.quoted.size() && c.quoted[k];
            values.push_back(quoted ? Value::text(w) : in.evaluateText(w));
            const Value& v = values.back();
            table = table && !quoted && v.isNumber() && !v.empty() && v.x() && v.x()->size() == v.size() &&
                    v.size() == values.front().size();
        }
        std::vector<std::string> out;
        if (table) {
            const Value& first = values.front();
            const FunctionDef* refName = in.registry().function("RefName");
            std::string xName = refName ? refName->fn(in, {first}).textAt(0) : std::string();
            std::string head = xName.empty() ? std::string("x") : xName;
            for (const auto& w : c.words) head += "\t" + w;
            out.push_back(head);
            for (std::size_t i = 0; i < first.size(); ++i) {
                std::string line = first.x()->textAt(i);
                for (const auto& v : values) {
                    line += '\t';
                    v.appendTextAt(i, line);
                }
                out.push_back(line);
            }
        } else {
            for (const auto& v : values)
                for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v.textAt(i));
        }
        std::string file = c.arg("file");
        if (file.empty()) {
            for (const auto& l : out) wb.echo(l);
            return;
        }
        if (wb.files.isReadOnly(key(wb.translate(file)))) throw ScriptError("Show: '" + file + "' is read-only");
        std::string text;
        if (c.has("append"))
            if (const std::string* old = wb.files.read(key(wb.translate(file)))) text = *old;
        for (const auto& l : out) text += l + "\n";
        wb.files.write(wb.translate(file), text);
    }});
}

}  // namespace vh
