/*
 * Assembles the reference host. The constructor ties the interpreter to the registry and to this
 * host, which serves as both its script source and its observer. It then sets the workbench's
 * default logical names, paths and options, and lets each family install its commands, sections,
 * steps and ready hooks through one shared Family bundle. Scripts are found in the loaded library
 * by name, parsed on first use and kept. The observer callbacks log calls and errors into the
 * workbench record, and record() gathers that log with options, globals, timers, user functions,
 * file changes and family sections into one JSON object.
 */
#include "host.h"

#include <set>

#include "../lang/parser.h"
#include "../services/components/components.h"

namespace vh {

extern const char* const kFinishedTableNames;

namespace {
// The finished table's names in lower case.
const std::set<std::string>& finishedTable() {
    // Built once, on the first call, from the lines of kFinishedTableNames; empty lines are
    // skipped and names are lower-cased so lookups ignore case.
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const auto& name : splitLines(kFinishedTableNames))
            if (!name.empty()) all.insert(lower(name));
        return all;
    }();
    return names;
}
}  // namespace

// The families, in the order they are put in: a later family's command
// replaces an earlier one's of the same name (the view commands' placeholders).
const FamilyInstaller kFamilies[] = {
    addCommonFamily,
    addMenusFamily,
    addDocumentsFamily,
    addGroupsFamily,
    addWorkspaceFamily,
    addSymbolsFamily,
    addSchematicFamily,
    addComponentsFamily,
    addGraphsFamily,
    addModelsFamily,
    addSimulatorFamily,
};

// Members are built in declaration order, so the library loads first and a load failure throws
// before the interpreter is made.
Host::Host(const std::string& libraryPath)
    : library(libraryPath),
      interp(registry, *this),
      menus(models.get<MenuModel>()),
      desktop(models.get<Desktop>()),
      data(models.get<DataGroups>()),
      workspace(models.get<Workspace>()) {
    interp.setObserver(this);
    // A name counts as a planned script when the library has no entry of that name but the
    // finished table lists it, compared without regard to case.
    interp.plannedScript = [this](const std::string& name) {
        return library.find(name) < 0 && finishedTable().count(lower(name)) != 0;
    };
    // The settings below are written in terms of these two logical names, as %ZQAPPDATAPATH% and
    // %ZQDOCPATH%.
    wb.logical["zqappdatapath"] = std::string(Vfs::kRoot) + "\\AppData";
    wb.logical["zqdocpath"] = std::string(Vfs::kRoot) + "\\Docs";
    wb.system["autosave_dir"] = "%ZQAPPDATAPATH%/autosave";
    wb.system["session_dir"] = "%ZQAPPDATAPATH%/session";
    wb.system["session_config_file"] = "config.zqssn";
    wb.system["runid_vector_name"] = "RunId";
    wb.paths["startscriptpath"] = "%ZQAPPDATAPATH%\\startup.txt";
    wb.paths["docdir"] = "%ZQDOCPATH%";
    wb.paths["biscriptdir"] = "";  // a development copy of the built-in scripts: none
    wb.paths["scriptdir"] = "%ZQDOCPATH%\\scripts";
    wb.paths["tempdatadir"] = "%ZQAPPDATAPATH%\\temp";
    wb.optionDefaults["autosaveinterval"] = "10";  // minutes
    // The AppData folder exists from start-up, so the temp, autosave and session paths set above
    // have their parent folder.
    wb.files.makeDir(std::string(Vfs::kRoot) + "\\AppData", true);
    // Gives the workbench a script's text by name from the library, or null when the table has no
    // such entry.
    wb.internalText = [this](const std::string& name) -> const char* {
        int i = library.find(name);
        return i < 0 ? nullptr : library.entries()[i].text;
    };
    Family family{registry, wb, interp, models, sections, steps, readyHooks};
    // Every family gets the same bundle of references, so each one writes into this host's
    // registry, workbench, models, sections, steps and hooks.
    for (FamilyInstaller add : kFamilies) add(family);
}

void Host::ready() {
    for (auto& hook : readyHooks) hook();
}

// Parses a table entry once and keeps the tree in parsed_ by index, so later calls return the same
// pointer. A ParseError leaves nothing cached, so the next call parses again.
const Script* Host::parse(int index) {
    auto it = parsed_.find(index);
    if (it != parsed_.end()) return it->second.get();
    const TableEntry& e = library.entries()[index];
    auto s = parseScript(e.name, e.text);
    const Script* raw = s.get();
    parsed_[index] = std::move(s);
    return raw;
}

// found_ is keyed by the name as asked for, so "Foo" and "foo" get separate entries that point to
// the same tree; misses are cached as null too.
const Script* Host::find(const std::string& name) {
    // Names as written, found or not: the table never changes.
    auto known = found_.find(name);
    if (known != found_.end()) return known->second;
    // Past 10000 names the cache is emptied at once; the parsed trees in parsed_ stay, so only the
    // name lookups are repeated.
    if (found_.size() > 10000) found_.clear();
    int i = library.find(name);
    if (i < 0) {
        found_.emplace(name, nullptr);
        return nullptr;
    }
    try {
        const Script* s = parse(i);
        found_.emplace(name, s);
        return s;
    } catch (const ParseError& e) {
        throw HostFault(std::string("script ") + library.entries()[i].name + " line " + std::to_string(e.line) +
                        ": syntax error: " + e.what());
    }
}

void Host::onCall(const CommandArgs& c) {
    json sw = json::array();
    // Each switch is recorded as "/name" or "/name arg", e.g. a switch named ne with no argument
    // gives "/ne".
    for (const auto& s : c.switches) sw.push_back(s.arg.empty() ? "/" + s.name : "/" + s.name + " " + s.arg);
    wb.record.calls.push_back(json{{"command", c.name}, {"switches", sw}, {"words", c.words}});
}

void Host::onError(const std::string& script, int line, const std::string& message) {
    json e{{"script", script}, {"line", line}, {"message", message}};
    wb.record.errors.push_back(e);
    // The error is in the record before the sink sees it, so a sink that reads the record finds it
    // there.
    if (errorSink) errorSink(e);
}

bool Host::runLine(const std::string& line) { return interp.runLine(line); }

json Host::record() const {
    json r;
    r["echo"] = wb.record.echo;
    r["calls"] = wb.record.calls;
    r["dialogs"] = wb.record.dialogs;
    r["errors"] = wb.record.errors;
    json opts = json::object();
    // Options are reported under their name in optionNames when one exists, otherwise under the
    // stored key.
    for (const auto& [k, v] : wb.options) {
        auto n = wb.optionNames.find(k);
        opts[n == wb.optionNames.end() ? k : n->second] = v;
    }
    r["options"] = opts;
    json globals = json::object();
    for (const auto& [name, v] : interp.globals()) globals[name] = valueJson(v);
    r["globals"] = globals;
    json timers = json::array();
    for (const auto& t : wb.timers)
        timers.push_back(json{{"id", t.id}, {"command", t.command}, {"period", t.period}, {"running", t.running}});
    r["timers"] = timers;
    json ufs = json::array();
    for (const auto& f : interp.userFunctions())
        ufs.push_back(json{{"name", f.name}, {"script", f.script}, {"min", f.minArgs}, {"max", f.maxArgs}});
    r["userFunctions"] = ufs;
    json files = json::object();
    for (const auto& [p, t] : wb.files.changed()) files[p] = t;
    r["files"] = files;
    r["deletedFiles"] = wb.files.deleted();
    // Each section that has a save function adds a top-level key named after the section; sections
    // without one are left out.
    for (const auto& [name, section] : sections)
        if (section.save) r[name] = section.save();
    return r;
}

}  // namespace vh
