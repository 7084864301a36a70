// RenameLibs: gives the models of one library file that clash with another
// installed library's models (same name, same engine) new names made with a
// suffix, never over an existing name; the associations follow.
#include <cctype>
#include <map>
#include <set>

#include "../../lang/errors.h"
#include "libraries.h"

namespace vh {

namespace {

// Rewrites the names in a library's text: definitions, `.ends` lines and the
// words of device lines that name a renamed model.  Everything else is kept
// byte for byte.
std::string renameInText(const std::string& text, const std::map<std::string, std::string>& renames) {
    std::string out;
    std::size_t p = 0;
    // The statement being continued: its kind and how many words it has had.
    enum class Kind { None, Model, Subckt, Ends, Device, Other } kind = Kind::None;
    int word = 0;
    bool stopped = false;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        std::size_t end = e == std::string::npos ? text.size() : e;
        std::string line = text.substr(p, end - p);
        // A carriage return before the line feed belongs to the line end, not
        // to its last word; it goes back on unchanged.
        bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        std::size_t b = line.find_first_not_of(" \t");
        bool comment = b == std::string::npos || line[b] == '*' || line[b] == ';';
        if (!comment) {
            bool cont = line[b] == '+';
            if (!cont) {
                word = 0;
                stopped = false;
                kind = Kind::Other;
            }
            // The part before a ';' comment holds the words.
            std::size_t limit = line.find(';');
            if (limit == std::string::npos) limit = line.size();
            std::size_t i = cont ? b + 1 : b;
            std::string rebuilt = line.substr(0, i);
            while (i < limit) {
                std::size_t ws = i;
                while (i < limit && (line[i] == ' ' || line[i] == '\t')) ++i;
                rebuilt += line.substr(ws, i - ws);
                if (i >= limit) break;
                std::size_t we = i;
                while (we < limit && line[we] != ' ' && line[we] != '\t') ++we;
                std::string w = line.substr(i, we - i);
                if (word == 0) {
                    std::string k = lower(w);
                    kind = k == ".model" ? Kind::Model : k == ".subckt" ? Kind::Subckt : k == ".ends" ? Kind::Ends
                         : std::isalpha(static_cast<unsigned char>(w[0])) ? Kind::Device : Kind::Other;
                } else {
                    auto it = renames.find(lower(w));
                    bool nameWord = (kind == Kind::Model || kind == Kind::Subckt || kind == Kind::Ends) && word == 1;
                    if (kind == Kind::Device && !stopped && spiceParamsWord(w)) stopped = true;
                    if (it != renames.end() && (nameWord || (kind == Kind::Device && !stopped))) w = it->second;
                }
                rebuilt += w;
                ++word;
                i = we;
            }
            rebuilt += line.substr(limit);
            line = rebuilt;
        }
        out += line;
        if (cr) out += '\r';
        if (e != std::string::npos) out += '\n';
        p = end + 1;
    }
    return out;
}

}  // namespace

void registerRenameLibs(Registry& r, Workbench& wb, ModelLibraries& m) {
    // RenameLibs [/check] [/report] [/log LOG] FILE SUFFIX WORKING USER
    r.add(CommandDef{"RenameLibs", 4, 4, {{"check"}, {"report"}, {"log", true}}, [&wb, &m](Interpreter&, const CommandArgs& c) {
        const std::string& file = c.words[0];
        const std::string& suffix = c.words[1];
        if (suffix.empty() || suffix.find_first_of(" \t;,[]()='\"") != std::string::npos)
            throw ScriptError("RenameLibs: suffix '" + suffix + "' is not allowed in a model name");
        auto keyOf = [&](const std::string& path) {
            try {
                return wb.files.key(path);
            } catch (const ScriptError& e) {
                throw ScriptError(std::string("RenameLibs: ") + e.what());
            }
        };
        std::string key = keyOf(wb.translate(file));
        LibraryFile target = readLibrary(wb, key);
        if (!target.ok) throw ScriptError("RenameLibs: " + target.full + " " + target.error);
        // Every installed model as the files are now, by engine.
        std::set<std::string> sameEngineElsewhere, everyName;
        for (const auto& k : installedKeys(wb, m)) {
            LibraryFile f = k == key ? target : readLibrary(wb, k);
            if (!f.ok) continue;
            for (const auto& model : f.lib.models) {
                everyName.insert(lower(model.name));
                if (k != key && f.lib.dravoni == target.lib.dravoni) sameEngineElsewhere.insert(lower(model.name));
            }
        }
        for (const auto& model : target.lib.models) everyName.insert(lower(model.name));
        bool check = c.has("check");
        std::vector<std::string> log;
        std::map<std::string, std::string> renames;  // lower-case old name -> new name
        std::vector<const SpiceModel*> renamed;
        std::set<std::string> taken = everyName;
        for (const auto& model : target.lib.models) {
            if (!sameEngineElsewhere.count(lower(model.name))) continue;
            std::string fresh = model.name + suffix;
            if (taken.count(lower(fresh))) {
                log.push_back("Not renamed " + model.name + " in " + target.full + ": " + fresh + " already exists");
                continue;
            }
            taken.insert(lower(fresh));
            renames[lower(model.name)] = fresh;
            renamed.push_back(&model);
            log.push_back((check ? "Would rename " : "Renamed ") + model.name + " to " + fresh + " in " + target.full);
        }
        if (log.empty()) log.push_back("No clashing names in " + target.full);
        // The associations of the renamed models, from the working catalog.
        std::string userAppend;
        if (!check && !renamed.empty()) {
            const std::string* working = wb.files.read(keyOf(wb.translate(c.words[2])));
            std::vector<std::string> lines = working ? splitLines(*working) : std::vector<std::string>{};
            for (const SpiceModel* model : renamed) {
                for (const auto& line : lines) {
                    auto f = semicolonFields(line);
                    if (f.size() < 8 || !iequals(f[4], target.full)) continue;
                    std::string bare = f[0].substr(0, f[0].find_first_of(" []"));
                    if (!iequals(bare, model->name) || f[1] == "*") continue;
                    std::string name = renames[lower(model->name)] + (model->subckt ? "," + std::to_string(model->pins) : "");
                    userAppend += name + ";" + f[1] + ";" + f[2] + ";" + f[3] + ";;" + f[5] + ";\n";
                    break;
                }
            }
        }
        // Everything is known.  Each file is checked and its new text made
        // before any is written, so that a failure leaves all three as they were.
        struct Write {
            std::string path, text;
        };
        std::vector<Write> writes;
        auto prepare = [&](const std::string& path, const std::string& text) {
            std::string k = keyOf(path);
            auto slash = k.rfind('/');
            if (!wb.files.isDir(slash == std::string::npos ? std::string() : k.substr(0, slash)))
                throw ScriptError("RenameLibs: cannot write '" + path + "': its folder does not exist");
            if (wb.files.isDir(k)) throw ScriptError("RenameLibs: cannot write '" + path + "': it is a folder");
            if (wb.files.isReadOnly(k)) throw ScriptError("RenameLibs: cannot write '" + path + "': the file is read-only");
            writes.push_back(Write{path, text});
        };
        if (!check && !renames.empty()) prepare(target.full, renameInText(*wb.files.read(key), renames));
        auto appended = [&](const std::string& path, const std::string& lines) {
            const std::string* old = wb.files.read(keyOf(path));
            std::string text = old ? *old : std::string();
            if (!text.empty() && text.back() != '\n') text += '\n';
            return text + lines;
        };
        if (!userAppend.empty()) {
            std::string userPath = wb.translate(c.words[3]);
            prepare(userPath, appended(userPath, userAppend));
        }
        if (c.has("log")) {
            std::string logPath = wb.translate(c.arg("log"));
            std::string lines;
            for (const auto& l : log) lines += l + "\n";
            prepare(logPath, appended(logPath, lines));
        }
        for (const auto& w : writes) wb.files.write(w.path, w.text);
        if (c.has("report"))
            for (const auto& l : log) wb.echo(l);
    }});
}

}  // namespace vh
