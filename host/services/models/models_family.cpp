// The model-library built-ins and the scenario section `libraries`.
#include <algorithm>
#include <map>
#include <set>

#include "../../lang/errors.h"
#include "../common/fields.h"
#include "../common/scenario_json.h"
#include "definitions.h"
#include "libraries.h"

namespace vh {

namespace {

using Args = std::vector<Value>;

// Each element of a list value as text, in order; QueryData reads both its lines and its query
// through this.
std::vector<std::string> textsOf(const Value& v) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v.textAt(i));
    return out;
}

// Fields joined with ';' between them and none at either end, e.g. {"R1","","res"} gives
// "R1;;res", so empty fields survive as in semicolonFields.
std::string joinSemis(const std::vector<std::string>& f) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? ";" : "") + f[i];
    return out;
}

// The part after the last '/' or '\', e.g. "C:\lib\bjt.lib" gives "bjt.lib"; a path with neither
// separator comes back whole.
std::string fileName(const std::string& full) {
    auto s = full.find_last_of("/\\");
    return s == std::string::npos ? full : full.substr(s + 1);
}

// Runs f; a failure of the sandbox (a path that leaves it, a file that cannot
// be written) is given the built-in's name.
template <class F>
auto named(const char* builtin, F&& f) -> decltype(f()) {
    // Only ScriptError is renamed; any other exception passes through unchanged.
    try {
        return f();
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(builtin) + ": " + e.what());
    }
}

// A catalog file named by an option ("%ZQAPPDATAPATH%\user" + ".cat").
std::vector<Association> associationsOf(const Workbench& wb, const std::string& option) {
    // A key that leaves the sandbox throws and is caught here, so a missing or unreachable catalog
    // gives no associations; skipped lines are dropped without any echo, unlike in MakeCatalog.
    std::string path = wb.translate(wb.option(option)) + ".cat";
    const std::string* text = nullptr;
    try {
        text = wb.files.read(wb.files.key(path));
    } catch (const ScriptError&) {
    }
    std::vector<int> skipped;
    return text ? readAssociations(*text, skipped) : std::vector<Association>{};
}

// The index of the installed files as they are now.
void loadIndex(Workbench& wb, ModelLibraries& m, bool report) {
    // Both lists are rebuilt together, so indexFiles[i] is always index[i].full; only files that
    // read ok enter.
    m.index.clear();
    m.indexFiles.clear();
    for (const auto& k : installedKeys(wb, m)) {
        LibraryFile f = readLibrary(wb, k);
        if (!f.ok) {
            // LoadModelIndex passes true; the ready hook passes false so that setup stays silent.
            if (report) wb.echo("Cannot read model library " + f.full + ": " + f.error);
            continue;
        }
        m.indexFiles.push_back(f.full);
        m.index.push_back(std::move(f));
    }
}

// The index entries whose file changed since it was read are read again; one
// that no longer reads (or is gone) leaves the index.
void refreshIndex(const Workbench& wb, ModelLibraries& m) {
    // Entries are moved into kept so those that no longer read drop out, and indexFiles is rebuilt
    // alongside to stay parallel; files installed since the last LoadModelIndex are not added
    // here.
    std::vector<LibraryFile> kept;
    m.indexFiles.clear();
    for (auto& f : m.index) {
        // A file that is gone reads as null and stamps "-", which differs from any stored stamp,
        // so it is read again, fails and leaves; unchanged files are kept without being read
        // again.
        if (textStamp(wb.files.read(f.key)) != f.stamp) {
            f = readLibrary(wb, f.key);
            if (!f.ok) continue;
        }
        m.indexFiles.push_back(f.full);
        kept.push_back(std::move(f));
    }
    m.index = std::move(kept);
}

// Files below a folder that hold a `.model` or `.subckt` line: a folder's
// files by name, then its subfolders by name, depth first.
void search(const Workbench& wb, const std::string& dir, std::vector<std::string>& out) {
    std::vector<std::string> files, dirs;
    // Every listed entry that is not a file is treated as a folder and searched after the files.
    for (const auto& k : wb.files.list(dir)) (wb.files.isFile(k) ? files : dirs).push_back(k);
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& k : files) {
        const std::string* text = wb.files.read(k);
        if (!text) continue;
        for (const auto& line : splitLines(*text)) {
            auto w = spiceWords(line);
            // Only a statement's first word is tested, without regard to case; the break keeps
            // each file in the output at most once.
            if (!w.empty() && (iequals(w[0], ".model") || iequals(w[0], ".subckt"))) {
                out.push_back(wb.files.full(k));
                break;
            }
        }
    }
    for (const auto& d : dirs) search(wb, d, out);
}

// QueryData: a postfix query of `;`-field patterns and the operators \OR, \AND
// over lines; the selected lines in their order.
std::vector<std::string> query(const std::vector<std::string>& lines, const std::vector<std::string>& q) {
    // One selection vector per result, one flag per line; a pattern pushes one, an operator pops
    // two and pushes their combination. Example: {"R*", "*;res", "\AND"} keeps lines whose first
    // field starts with R and whose second is res.
    std::vector<std::vector<bool>> stack;
    for (const auto& item : q) {
        if (iequals(item, "\\OR") || iequals(item, "\\AND")) {
            if (stack.size() < 2) throw ScriptError("QueryData: '" + item + "' needs two results before it");
            auto b = std::move(stack.back());
            stack.pop_back();
            auto& a = stack.back();
            bool orOp = iequals(item, "\\OR");
            for (std::size_t i = 0; i < a.size(); ++i) a[i] = orOp ? (a[i] || b[i]) : (a[i] && b[i]);
            continue;
        }
        auto pattern = semicolonFields(item);
        std::vector<bool> hit(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto fields = semicolonFields(lines[i]);
            bool ok = true;
            // Only the pattern's fields are tested, so extra line fields are ignored; a line field
            // that is missing is matched as empty text.
            for (std::size_t k = 0; k < pattern.size() && ok; ++k)
                ok = wildcardMatch(pattern[k], k < fields.size() ? fields[k] : std::string());
            hit[i] = ok;
        }
        stack.push_back(std::move(hit));
    }
    // An empty query leaves zero results and two patterns with no operator leave two; both are
    // errors.
    if (stack.size() != 1) throw ScriptError("QueryData: the query leaves " + std::to_string(stack.size()) + " results, not one");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (stack[0][i]) out.push_back(lines[i]);
    return out;
}

}  // namespace

void registerModelLibraries(Registry& r, Workbench& wb, ModelLibraries& m) {
    r.add(FunctionDef{"GetModelFiles", 0, 0, [&m](Interpreter&, const Args&) {
        // An empty list gives the empty value, not an empty list.
        return m.installed.empty() ? Value() : Value::texts(m.installed);
    }});
    // AddModelFiles SPEC...: appends the specifications, all or nothing: each
    // must name at least one file that reads as model text.
    r.add(CommandDef{"AddModelFiles", 1, -1, {}, [&wb, &m](Interpreter&, const CommandArgs& c) {
        // Accepted specifications gather here and m.installed changes only at the end, so a throw
        // on any specification leaves the list untouched; duplicates within one call are also
        // skipped.
        std::vector<std::string> adding;
        for (const auto& spec : c.words) {
            if (spec.empty()) continue;
            bool known = false;
            // The comparison is of specification texts, without regard to case; two different
            // specifications naming the same file are both kept, and installedKeys removes that
            // overlap.
            for (const auto& s : m.installed) known = known || iequals(s, spec);
            for (const auto& s : adding) known = known || iequals(s, spec);
            if (known) continue;
            auto keys = named("AddModelFiles", [&] { return expandSpec(wb, spec); });
            if (keys.empty()) throw ScriptError("AddModelFiles: '" + spec + "' names no file");
            // Each file must parse as a library; the parsed result is discarded, since the catalog
            // and the index read the files again later.
            for (const auto& k : keys) {
                LibraryFile f = readLibrary(wb, k);
                if (!f.ok) throw ScriptError("AddModelFiles: " + f.full + " " + f.error);
            }
            adding.push_back(spec);
        }
        m.installed.insert(m.installed.end(), adding.begin(), adding.end());
    }});
    r.add(CommandDef{"RemoveModelFile", 1, 1, {}, [&m](Interpreter&, const CommandArgs& c) {
        // Only the first match, without regard to case, is removed.
        for (auto it = m.installed.begin(); it != m.installed.end(); ++it)
            if (iequals(*it, c.words[0])) {
                m.installed.erase(it);
                return;
            }
        throw ScriptError("RemoveModelFile: '" + c.words[0] + "' is not installed");
    }});
    r.add(CommandDef{"LoadModelIndex", 0, 0, {}, [&wb, &m](Interpreter&, const CommandArgs&) { loadIndex(wb, m, true); }});
    // ModelLibsChanged(): 1 when the installed list or an installed file differs
    // from what the last catalog read.  Indexed files that changed are read again.
    r.add(FunctionDef{"ModelLibsChanged", 0, 0, [&wb, &m](Interpreter&, const Args&) {
        // The index is refreshed first so that a later FindModel sees the files' current text.
        refreshIndex(wb, m);
        // A scenario's forced change, or no catalog since setup, also counts as changed.
        bool changed = m.forcedChange || !m.haveCatalogued || librariesFingerprint(wb, m) != m.catalogued;
        return Value::number(changed ? 1 : 0);
    }});
    // MakeCatalog [/force] WORKING GLOBAL [USER]: writes the working catalog.
    r.add(CommandDef{"MakeCatalog", 2, 3, {{"force"}}, [&wb, &m](Interpreter&, const CommandArgs& c) {
        // Lines with fewer than four fields are echoed with the catalog's path and line number and
        // then skipped; both calls below require the catalog to exist.
        auto readCatalog = [&](const std::string& path, const char* which, bool needed) {
            std::vector<Association> out;
            const std::string* text = named("MakeCatalog", [&] { return wb.files.read(wb.files.key(wb.translate(path))); });
            if (!text) {
                if (needed) throw ScriptError(std::string("MakeCatalog: cannot read ") + which + " catalog '" + path + "'");
                return out;
            }
            std::vector<int> skipped;
            out = readAssociations(*text, skipped);
            for (int n : skipped) wb.echo("MakeCatalog: " + path + " line " + std::to_string(n) + " ignored: fewer than four fields");
            return out;
        };
        std::vector<Association> global = readCatalog(c.words[1], "global", true);
        std::vector<Association> user = c.words.size() > 2 ? readCatalog(c.words[2], "user", true) : std::vector<Association>{};
        // The fingerprint is taken before the libraries are read and stored only after the write
        // succeeds, so a failed write leaves ModelLibsChanged still reporting the change.
        std::string fingerprint = librariesFingerprint(wb, m);
        struct Line {
            std::vector<std::string> f;
            std::string engine, file;
        };
        std::vector<Line> lines;
        for (const auto& k : installedKeys(wb, m)) {
            LibraryFile f = readLibrary(wb, k);
            if (!f.ok) {
                wb.echo("MakeCatalog: library " + f.full + " skipped: " + f.error);
                continue;
            }
            // The engine is "D" for libraries whose first line marks them dravoni and "V"
            // otherwise, so equal names in files of different engines never clash.
            for (const auto& model : f.lib.models) lines.push_back(Line{catalogFields(model, f, user, global), f.lib.dravoni ? "D" : "V", f.full});
        }
        // Names in several files of one engine get a qualifier: the file's name,
        // or its full path when two of those files share a name.
        std::map<std::string, std::vector<std::size_t>> byName;
        // The group key is the engine plus the lower-case bare name, e.g. "Vq1", so case
        // differences do not split a group.
        for (std::size_t i = 0; i < lines.size(); ++i) byName[lines[i].engine + lower(lines[i].f[0])].push_back(i);
        for (const auto& [name, idx] : byName) {
            std::set<std::string> files, names;
            bool shared = false;
            for (std::size_t i : idx) {
                files.insert(lower(lines[i].file));
                // shared becomes true when two of the group's lines come from files with the same
                // file name, e.g. C:\a\x.lib and C:\b\x.lib.
                shared = shared || !names.insert(lower(fileName(lines[i].file))).second;
            }
            // A name defined in a single file of its engine keeps its bare form.
            if (files.size() < 2) continue;
            // two models of one name in one file cannot happen: the first definition counts
            for (std::size_t i : idx) {
                // Example: Q1 in C:\a\bjt.lib and C:\b\npn.lib becomes "Q1 [bjt.lib]" and "Q1
                // [npn.lib]"; if both files were named x.lib, the full paths would be used
                // instead; field 6 is given the full path.
                lines[i].f[0] += " [" + (shared ? lines[i].file : fileName(lines[i].file)) + "]";
                lines[i].f[6] = lines[i].file;
            }
        }
        std::string out;
        for (const auto& l : lines) out += joinSemis(l.f) + "\n";
        // The whole catalog text is built before this single write.
        named("MakeCatalog", [&] { wb.files.write(wb.translate(c.words[0]), out); });
        m.catalogued = fingerprint;
        m.haveCatalogued = true;
        // After a successful catalog, a scenario's forced change no longer counts.
        m.forcedChange = false;
    }});
    // GetLibraryModels(SPEC [, 'usermodelsonly']): one row per model of the
    // specification's files, in the working catalog's layout with the bare name.
    r.add(FunctionDef{"GetLibraryModels", 1, 2, [&wb](Interpreter&, const Args& a) {
        bool userOnly = false;
        if (a.size() > 1) {
            std::string opt = argText(a, 1, "GetLibraryModels");
            // Only "usermodelsonly" is accepted; any other option is a HostFault.
            if (!iequals(opt, "usermodelsonly")) throw HostFault("GetLibraryModels: the option '" + opt + "' is not modelled");
            userOnly = true;
        }
        // Both catalogs come from the options and are read quietly; a missing one gives no
        // associations.
        auto user = associationsOf(wb, "UserCatalog"), global = associationsOf(wb, "GlobalCatalog");
        std::vector<std::string> rows;
        std::string spec = argText(a, 0, "GetLibraryModels");
        std::vector<std::string> keys;
        try {
            keys = expandSpec(wb, spec);
        } catch (const ScriptError&) {
            // a specification that leads out of the sandbox names no file: no rows
        }
        for (const auto& k : keys) {
            LibraryFile f = readLibrary(wb, k);
            // With usermodelsonly, files at or below the share path are left out; files that do
            // not parse are skipped silently.
            if (!f.ok || (userOnly && f.system)) continue;
            for (const auto& model : f.lib.models) rows.push_back(joinSemis(catalogFields(model, f, user, global)));
        }
        return rows.empty() ? Value() : Value::texts(rows);
    }});
    r.add(FunctionDef{"ListDirectory", 2, 2, [&wb](Interpreter&, const Args& a) {
        std::string opt = argText(a, 1, "ListDirectory");
        if (!iequals(opt, "fullpath")) throw HostFault("ListDirectory: the option '" + opt + "' is not modelled");
        std::vector<std::string> out;
        std::string spec = argText(a, 0, "ListDirectory");
        // Here a specification that leaves the sandbox is an error carrying the built-in's name,
        // unlike in GetLibraryModels.
        for (const auto& k : named("ListDirectory", [&] { return expandSpec(wb, spec); })) out.push_back(wb.files.full(k));
        return out.empty() ? Value() : Value::texts(out);
    }});
    r.add(FunctionDef{"SearchModels", 1, 1, [&wb](Interpreter&, const Args& a) {
        std::string given = argText(a, 0, "SearchModels");
        std::string dir = named("SearchModels", [&] { return wb.files.key(wb.translate(given)); });
        std::vector<std::string> out;
        // A path that is a file or does not exist yields the empty value.
        if (wb.files.isDir(dir)) search(wb, dir, out);
        return out.empty() ? Value() : Value::texts(out);
    }});
    // ListModels(): NAME<tab>KIND<tab>FILE for every model of the installed files,
    // sorted by name.
    r.add(FunctionDef{"ListModels", 0, 0, [&wb, &m](Interpreter&, const Args&) {
        struct Row {
            std::string name, row;
        };
        std::vector<Row> rows;
        for (const auto& k : installedKeys(wb, m)) {
            LibraryFile f = readLibrary(wb, k);
            if (!f.ok) continue;
            for (const auto& model : f.lib.models)
                rows.push_back(Row{lower(model.name), model.name + "\t" + (model.subckt ? "subckt" : model.type) + "\t" + f.full});
        }
        // The stable sort on lower-case names keeps models that share a name in installed-file
        // order.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.name < y.name; });
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.row);
        return out.empty() ? Value() : Value::texts(out);
    }});
    r.add(FunctionDef{"QueryData", 2, 2, [](Interpreter&, const Args& a) {
        auto out = query(textsOf(a[0]), textsOf(a[1]));
        return out.empty() ? Value() : Value::texts(out);
    }});
    // FindModel(NAME, LETTER): the file of the model index that defines the
    // model (a subcircuit for X); '' when none does.
    r.add(FunctionDef{"FindModel", 2, 2, [&m](Interpreter&, const Args& a) {
        std::string name = argText(a, 0, "FindModel"), letter = argText(a, 1, "FindModel");
        // The index as last loaded or refreshed is searched in order, and the first matching
        // definition wins.
        for (const auto& f : m.index)
            for (const auto& model : f.lib.models) {
                if (!iequals(model.name, name)) continue;
                // Letter X asks for a subcircuit; any other letter asks for a .model.
                bool sub = iequals(letter, "X");
                if (sub != model.subckt) continue;
                return Value::text(f.full);
            }
        return Value::text("");
    }});
    // SelectDevice(ROWS, OPTIONS, USERCATALOG): the user picks a device of the
    // catalog rows; the answer is the chosen row's fields, or [] on cancel.
    r.add(FunctionDef{"SelectDevice", 3, 3, [&wb](Interpreter&, const Args& a) {
        // [] means cancel; any other answer must be a list of texts that, joined with ';', equals
        // one offered row exactly, e.g. ["R1","res","R","Resistors"] must match
        // "R1;res;R;Resistors" with the same case.
        json answer = wb.ask("SelectDevice", argsJson(a));
        if (answer.is_array() && answer.empty()) return Value();
        if (!answer.is_array()) throw HostFault("SelectDevice: the answer must be a catalog row's fields, or [] to cancel");
        std::vector<std::string> fields;
        for (const auto& e : answer) {
            if (!e.is_string()) throw HostFault("SelectDevice: the answer must be a list of texts");
            fields.push_back(e.get<std::string>());
        }
        std::string row = joinSemis(fields);
        for (std::size_t i = 0; i < a[0].size(); ++i)
            if (a[0].textAt(i) == row) return Value::texts(fields);
        throw HostFault("SelectDevice: '" + row + "' is not a row of the catalog offered");
    }});
    // UserParametersDialog(LABELS, VALUES, TITLE): one text per label, or [] on cancel.
    r.add(FunctionDef{"UserParametersDialog", 3, 3, [&wb](Interpreter&, const Args& a) {
        json answer = wb.ask("UserParametersDialog", argsJson(a));
        if (answer.is_array() && answer.empty()) return Value();
        // The answer must have exactly one text per label given in the first argument.
        if (!answer.is_array() || answer.size() != a[0].size())
            throw HostFault("UserParametersDialog: the answer must be one text per label, or [] to cancel");
        std::vector<std::string> out;
        for (const auto& e : answer) {
            if (!e.is_string()) throw HostFault("UserParametersDialog: the answer must be a list of texts");
            out.push_back(e.get<std::string>());
        }
        return Value::texts(out);
    }});
}

void addModelsFamily(Family& f) {
    // The same ModelLibraries object is captured by every built-in, the ready hook and the
    // scenario section.
    ModelLibraries& m = f.models.get<ModelLibraries>();
    Workbench& wb = f.wb;
    wb.logical["sharepath"] = std::string(Vfs::kRoot) + "\\Share";
    wb.logical["temppath"] = std::string(Vfs::kRoot) + "\\Temp";
    wb.files.makeDir(std::string(Vfs::kRoot) + "\\Share", true);
    wb.files.makeDir(std::string(Vfs::kRoot) + "\\Temp", true);
    // An empty global catalog is written so that the default globalcatalog option names a file
    // that reads.
    wb.files.write(std::string(Vfs::kRoot) + "\\Share\\global.cat", "");
    wb.optionDefaults["workingcatalog"] = "%ZQAPPDATAPATH%\\out";
    wb.optionDefaults["globalcatalog"] = "%SHAREPATH%\\global";
    wb.optionDefaults["usercatalog"] = "%ZQAPPDATAPATH%\\user";
    wb.optionDefaults["symbolsdir"] = "%SHAREPATH%\\symbols";
    wb.optionDefaults["usersystemsymboldir"] = "%ZQAPPDATAPATH%\\SystemSymbols";
    wb.system["system_symbol_lib_list"] = "system_libs.txt";
    wb.system["auto_created_lib"] = "auto_created.lib";
    wb.paths["modelsdir"] = "%ZQDOCPATH%\\Models";
    registerModelLibraries(f.registry, wb, m);
    registerRenameLibs(f.registry, wb, m);
    registerImportedModels(f.registry, wb, m);
    registerDeviceDefinition(f);
    // Once set up, the installed libraries count as catalogued and indexed.
    f.ready.push_back([&wb, &m] {
        loadIndex(wb, m, false);
        m.catalogued = librariesFingerprint(wb, m);
        m.haveCatalogued = true;
    });
    f.sections["libraries"] = Section{
        [&m](const json& j) {
            // Only the keys "installed" and "changed" are allowed; the installed paths are
            // appended as given, without the checks AddModelFiles makes.
            sj::onlyKeys(j, "libraries", {"installed", "changed"});
            if (j.contains("installed")) {
                if (!j["installed"].is_array()) throw std::runtime_error("libraries.installed: expected a list of paths");
                for (const auto& s : j["installed"]) {
                    if (!s.is_string()) throw std::runtime_error("libraries.installed: expected a list of paths");
                    m.installed.push_back(s.get<std::string>());
                }
            }
            m.forcedChange = sj::boolean(j, "changed", "libraries");
        },
        [&wb, &m]() {
            // The rule matches ModelLibsChanged but without a refresh, so "index" shows indexFiles
            // as last set.
            bool changed = m.forcedChange || !m.haveCatalogued || librariesFingerprint(wb, m) != m.catalogued;
            return json{{"installed", m.installed}, {"index", m.indexFiles}, {"changed", changed}};
        }};
}

}  // namespace vh
