// veldrane-host: the reference host's command-line program.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <editline/readline.h>

#include "../core/host.h"
#include "../core/lint.h"
#include "../core/scenario.h"
#include "../lang/errors.h"
#include "../lang/parser.h"
#include "../services/graphs/svg.h"
#include "../services/symbols/symbol_svg.h"
#include "../services/simulator/ngspice_engine.h"
#include "terminal_dialogs.h"

#ifndef VELDRANE_SOURCE_DIR
#define VELDRANE_SOURCE_DIR "."
#endif

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {


// Reads the whole file in binary mode, so line endings and any bytes come through unchanged. It
// returns false only when the file cannot be opened, and then leaves `out` as it was.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void saveCoverage(const std::string& file, const vh::Coverage& cov) {
    if (file.empty()) return;
    json j = json::object();
    std::string old;
    // A missing or unparsable file starts the merge from an empty object instead of failing the
    // command.
    if (readText(file, old)) {
        try {
            j = json::parse(old);
        } catch (...) {
            j = json::object();
        }
    }
    for (const auto& [script, lines] : cov) {
        std::set<int> all(lines.begin(), lines.end());
        if (j.contains(script))
            for (const auto& l : j[script]) all.insert(l.get<int>());
        j[script] = std::vector<int>(all.begin(), all.end());
    }
    // Indents the JSON by one space.
    std::ofstream(file) << j.dump(1) << "\n";
}

// The exit status is 2 when the scenario cannot be read or a picture cannot be written, 1 when the
// scenario fails to load or misses its expectations, and 0 otherwise.
int cmdRun(const std::string& lib, const std::string& path, const std::string& covFile, const std::string& svgDir) {
    std::string text;
    if (!readText(path, text)) {
        std::cerr << "veldrane-host: cannot read " << path << "\n";
        return 2;
    }
    vh::Coverage cov;
    std::map<std::string, std::string> pictures;
    // Null pointers tell runScenario not to collect coverage or pictures when their option was not
    // given.
    auto out = vh::runScenario(lib, text, covFile.empty() ? nullptr : &cov, nullptr, svgDir.empty() ? nullptr : &pictures);
    // Saved before the outcome is checked, so lines run by a failing scenario still count.
    saveCoverage(covFile, cov);
    if (!out.loadError.empty()) {
        std::cerr << path << ": " << out.loadError << "\n";
        return 1;
    }
    if (!svgDir.empty()) {
        // The pictures go to a real folder the user named: that is the job.
        fs::create_directories(svgDir);
        for (const auto& [name, svg] : pictures) {
            std::ofstream f(fs::path(svgDir) / name, std::ios::binary);
            f << svg;
            if (!f) {
                std::cerr << "veldrane-host: cannot write " << (fs::path(svgDir) / name).string() << "\n";
                return 2;
            }
            std::cerr << "wrote " << (fs::path(svgDir) / name).string() << "\n";
        }
    }
    // The record is printed whether or not the scenario passed; only the diffs decide the exit
    // status.
    std::cout << out.record.dump(2) << "\n";
    if (out.diffs.empty()) return 0;
    // The record went to standard output; why the scenario failed goes to the error stream.
    std::cerr << "FAIL " << path << "\n";
    for (const auto& d : out.diffs) std::cerr << "  " << d << "\n";
    if (!out.record["errors"].empty()) std::cerr << "  errors in the record: " << out.record["errors"].dump() << "\n";
    return 1;
}

// Folders are searched recursively for .json files. A path that is not a folder is taken as given,
// whatever its extension.
int cmdTest(const std::string& lib, const std::vector<std::string>& paths, const std::string& covFile) {
    std::vector<std::string> files;
    for (const auto& p : paths) {
        if (fs::is_directory(p)) {
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
        } else {
            files.push_back(p);
        }
    }
    // Sorting gives a stable run and report order whatever order the paths or the directory walk
    // produced.
    std::sort(files.begin(), files.end());
    int passed = 0, failed = 0;
    // One Coverage is shared by every scenario and saved once at the end, so the file sums the
    // whole test run.
    vh::Coverage cov;
    for (const auto& f : files) {
        std::string text;
        if (!readText(f, text)) {
            std::cout << "FAIL " << f << ": cannot read\n";
            ++failed;
            continue;
        }
        auto out = vh::runScenario(lib, text, covFile.empty() ? nullptr : &cov);
        if (!out.loadError.empty()) {
            std::cout << "FAIL " << f << ": " << out.loadError << "\n";
            ++failed;
        } else if (!out.diffs.empty()) {
            std::cout << "FAIL " << f << "\n";
            for (const auto& d : out.diffs) std::cout << "  " << d << "\n";
            if (!out.record["errors"].empty()) std::cout << "  errors in the record: " << out.record["errors"].dump() << "\n";
            ++failed;
        } else {
            ++passed;
        }
    }
    saveCoverage(covFile, cov);
    std::cout << passed << " passed, " << failed << " failed\n";
    // Passes only when nothing failed and at least one file was found; an empty folder counts as a
    // failure.
    return failed == 0 && !files.empty() ? 0 : 1;
}

// Names are lowercased and blank lines skipped. A file that cannot be opened yields an empty set,
// which cmdLint reports.
std::set<std::string> readNames(const std::string& file) {
    std::set<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.insert(vh::lower(line));
    return out;
}

// The script sources under a folder: NAME.zqscr files, named relative to the
// current folder when they are below it (as editors want them).
std::vector<vh::LintSource> scriptSources(const std::string& folder) {
    std::vector<vh::LintSource> out;
    // The error code absorbs a missing or unreadable folder, so the result is then empty instead
    // of an exception.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".zqscr") continue;
        std::string text;
        if (!readText(e.path().string(), text)) continue;
        // The path is made relative to the current folder when it can be, and stays absolute
        // otherwise.
        fs::path shown = e.path().lexically_proximate(fs::current_path());
        // The script's name is the file name without its .zqscr extension.
        out.push_back(vh::LintSource{e.path().stem().string(), shown.string(), text});
    }
    // Sorted by shown path, so lint messages come out in a stable order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return out;
}

// lint: the built library's entries, named by their source files when the
// project's scripts/ folder is at hand; or, given a folder, its source files.
int cmdLint(const std::string& lib, const std::string& namesFile, const std::string& folder) {
    // A Host is built in both modes: lintSources and lintTable both take it.
    vh::Host host(lib);
    std::set<std::string> listed = readNames(namesFile);
    if (listed.empty()) std::cerr << "veldrane-host: no table list at " << namesFile << "; names are not checked against it\n";
    // These entries are excluded from the script checks: the same four names are skipped by
    // cmdCoverage.
    static const std::set<std::string> data = {"measurement_defs", "analysis_tree", "probe_tree", "create_symbol_aliasses"};
    vh::LintReport rep;
    std::size_t checked = 0;
    // Folder mode counts the source files found. Table mode counts the library's entries and maps
    // each lowercased script name to its source file, so messages can name that file.
    if (!folder.empty()) {
        if (!fs::is_directory(folder)) {
            std::cerr << "veldrane-host: no folder " << folder << "\n";
            return 2;
        }
        auto sources = scriptSources(folder);
        checked = sources.size();
        rep = vh::lintSources(host, sources, listed, data);
    } else {
        std::map<std::string, std::string> files;
        for (const auto& src : scriptSources(std::string(VELDRANE_SOURCE_DIR) + "/scripts"))
            files[vh::lower(src.name)] = src.file;
        checked = static_cast<std::size_t>(host.library.count());
        rep = vh::lintTable(host, listed, data, files);
    }
    for (const auto& e : rep.errors) std::cout << e << "\n";
    if (!rep.unwritten.empty()) {
        std::cout << rep.unwrittenNames.size() << " scripts called by name are listed but not written yet ("
                  << rep.unwritten.size() << " calls)\n";
    }
    std::cout << checked << " entries checked, " << rep.errors.size() << " errors\n";
    // Exits 1 when any error is reported; unwritten-but-listed scripts alone do not fail the lint.
    return rep.errors.empty() ? 0 : 1;
}

// Lines of every statement of a block, nested blocks included.
void statementLines(const vh::Block& b, std::set<int>& out) {
    // forEachPart is given a no-op for expressions and recurses into each nested block. The set
    // collapses statements that share a line into one line.
    for (const auto& st : b) {
        out.insert(st->line);
        vh::forEachPart(*st, [](const vh::Expr&) {}, [&](const vh::Block& bl) { statementLines(bl, out); });
    }
}

// Script line coverage from a --coverage file: every script of the table must
// have run, and the lines run must reach `minPercent` of all statement lines.
int cmdCoverage(const std::string& lib, const std::string& file, double minPercent) {
    // A malformed coverage file makes json::parse throw, which main turns into exit status 2.
    std::string text;
    json cov;
    if (!readText(file, text)) {
        std::cerr << "veldrane-host: cannot read " << file << "\n";
        return 2;
    }
    cov = json::parse(text);
    vh::Host host(lib);
    static const std::set<std::string> data = {"measurement_defs", "analysis_tree", "probe_tree", "create_symbol_aliasses"};
    std::size_t total = 0, hit = 0;
    int notRun = 0;
    // Each table script's statement lines are compared with the recorded lines. Script names are
    // matched exactly as the table spells them, while the data-entry check is lowercased. Scripts
    // with no statements are left out of both counts.
    for (int i = 0; i < host.library.count(); ++i) {
        std::string name = host.library.entries()[i].name;
        if (data.count(vh::lower(name))) continue;
        std::set<int> lines;
        statementLines(host.parse(i)->body, lines);
        if (lines.empty()) continue;
        std::set<int> ran;
        if (cov.contains(name))
            for (const auto& l : cov[name]) ran.insert(l.get<int>());
        std::size_t h = 0;
        for (int l : lines) h += ran.count(l);
        total += lines.size();
        hit += h;
        // For example, two scripts of 10 lines each, one run on 8 lines and the other not at all,
        // give 8 of 20 lines (40%) and one script not run. That exits 1 whatever MIN is.
        if (h == 0) {
            std::cout << name << ": not run by any scenario\n";
            ++notRun;
        } else if (h < lines.size()) {
            std::cout << name << ": " << h << " of " << lines.size() << " lines\n";
        }
    }
    // With no statement lines at all, the percentage is taken as 100.
    double pct = total ? 100.0 * static_cast<double>(hit) / static_cast<double>(total) : 100.0;
    std::printf("%zu of %zu script lines run (%.1f%%), %d scripts not run\n", hit, total, pct, notRun);
    return notRun == 0 && pct >= minPercent ? 0 : 1;
}

// Prints each entry's index, name and script length in bytes; the library is loaded without
// building a Host.
int cmdList(const std::string& lib) {
    vh::Library l(lib);
    for (int i = 0; i < l.count(); ++i)
        std::printf("%4d  %-40s %7zu\n", i, l.entries()[i].name, std::strlen(l.entries()[i].text));
    return 0;
}

// The user's other actions, as a scenario's steps: "#menu PATH" chooses an
// item, "#key WINDOW KEY" presses a key, "#timer ID" fires a timer, "#states
// {...}" sets enabling states; "#record" prints the record so far; "#help"
// explains them.
struct ActionHelp {
    // The action's name without the leading #; shellStep and the help and completion code match on
    // it.
    const char* name;
    const char* line;  // what it does, in one line
    const char* more;  // how to use it
};
// Help lists the actions in this order. The shell's own actions (help, record, ls, cat, menus,
// plot, load, symbol, schematic) are always listed; menu, key, timer, states and simulatorMode
// only when the host registers a step of that name.
const ActionHelp kActions[] = {
    {"help", "list the # actions, or explain one: #help NAME", "#help alone lists the actions; #help menu explains #menu."},
    {"menu", "choose a menu item: #menu BAR|Menu|Item",
     "#menu Shell|&File|Chan&ge Directory... chooses that item as a click would: its command runs if the item is\n"
     "enabled. The path names the menu bar and each level, & marks included, as #record menus lists them."},
    {"key", "press a key in a window: #key WINDOW KEY",
     "#key schematic CZ presses Ctrl+Z in the schematic window: the command bound to it runs."},
    {"timer", "fire a timer as if its period had passed: #timer ID", "#timer 1 runs the command of timer 1 (see #record timers)."},
    {"states", "set menu enabling states: #states {\"SchemOpen\": true}",
     "Sets the named states (a JSON object) that menu items' enable expressions read."},
    {"simulatorMode", "set the simulator mode: #simulatorMode NAME", "Sets the simulator mode that menus follow."},
    {"record", "what happened so far: a summary, or #record KEY... for those sections",
     "#record alone counts the entries of each section of the run's record and shows the last errors;\n"
     "#record echo errors prints those sections in full (JSON). The sections: echo, calls, dialogs,\n"
     "errors, options, globals, timers, userFunctions, files, deletedFiles, menus and the models'."},
    {"ls", "list a folder of the sandbox: #ls [FOLDER]",
     "#ls lists the current folder of the sandbox (C:\\Sandbox and below), #ls AppData another; folders end in /."},
    {"cat", "show a file of the sandbox: #cat FILE", "#cat startup.txt prints the file's text."},
    {"menus", "list menu items with their keys and enabling: #menus [BAR]",
     "#menus lists every item's path, shortcut and enable expression; #menus SchemMain only that bar's."},
    {"load", "copy a file from the real disk into the sandbox: #load FILE [SANDBOX-PATH]",
     "#load examples/rc_step.zqdat copies that real file into the sandbox's current folder under its own name;\n"
     "#load data/run.zqdat Docs/run.zqdat gives it a path in the sandbox. Then OpenGroup rc_step.zqdat reads it.\n"
     "Nothing is written to the real disk."},
    {"plot", "draw the current graph sheet as an SVG picture: #plot [FILE]",
     "#plot writes the graph sheet in view to graph.svg in the real current folder (not the sandbox);\n"
     "#plot out/amp.svg to that file. Open it in a browser."},
    {"symbol", "draw a symbol of the library as an SVG picture: #symbol NAME [FILE]",
     "#symbol AND_2 writes the symbol AND_2 to symbol-AND_2.svg in the real current folder (not the sandbox);\n"
     "#symbol AND_2 out/and.svg to that file. A name with blanks is written whole when it names a symbol."},
    {"schematic", "draw the current schematic as an SVG picture: #schematic [FILE]",
     "#schematic writes the schematic in view to schematic.svg in the real current folder (not the sandbox);\n"
     "#schematic out/amp.svg to that file: each instance's symbol at its place, wires and buses as lines."},
};

// #plot: the current graph sheet as an SVG file on the real disk.
bool plotPicture(vh::Host& host, const std::string& rest) {
    // Without a FILE, the picture goes to graph.svg in the real current folder.
    vh::Graph* g = host.desktop.currentGraph();
    if (!g) {
        std::cerr << "*** Error: no graph sheet is open\n";
        return false;
    }
    std::string file = rest.empty() ? "graph.svg" : rest;
    std::ofstream f(file, std::ios::binary);
    // The stream is checked after writing, so a file that could not be opened is reported as a
    // failed write.
    f << vh::graphSvg(*g);
    if (!f) {
        std::cerr << "*** Error: cannot write " << file << "\n";
        return false;
    }
    std::cout << "wrote " << file << "\n";
    return true;
}

// Writes a picture to a file of the real disk that the user named.
bool writePicture(const std::string& file, const std::string& svg) {
    std::ofstream f(file, std::ios::binary);
    f << svg;
    if (!f) {
        std::cerr << "*** Error: cannot write " << file << "\n";
        return false;
    }
    std::cout << "wrote " << file << "\n";
    return true;
}

// #symbol NAME [FILE]: a symbol of the library as an SVG file on the real disk.
bool symbolPicture(vh::Host& host, const std::string& rest) {
    // The whole argument is tried as a symbol name first, so names with blanks work. Only if it
    // names no symbol is it split at the last blank into name and file. For example, "AND_2
    // out/and.svg" names no symbol and becomes name AND_2, file out/and.svg.
    const vh::SymbolLibrary& lib = host.models.get<vh::SymbolLibrary>();
    std::string name = rest, file;
    if (!lib.find(name)) {
        std::size_t sp = rest.find_last_of(' ');
        if (sp != std::string::npos) {
            name = rest.substr(0, sp);
            file = rest.substr(sp + 1);
        }
    }
    const vh::Symbol* s = lib.find(name);
    if (!s) {
        std::cerr << "*** Error: no symbol '" << name << "' in the library; #symbol NAME [FILE]\n";
        return false;
    }
    return writePicture(file.empty() ? vh::symbolPictureName(s->name) : file, vh::symbolSvg(*s));
}

// #schematic [FILE]: the current schematic as an SVG file on the real disk.
bool schematicPicture(vh::Host& host, const std::string& rest) {
    const vh::Schematic* sch = host.desktop.currentSchematic();
    if (!sch) {
        std::cerr << "*** Error: no schematic is open\n";
        return false;
    }
    return writePicture(rest.empty() ? "schematic.svg" : rest, vh::schematicSvg(*sch, host.models.get<vh::SymbolLibrary>()));
}

// #load: a real file's text into the sandbox (the only way in from the real disk).
bool loadIntoSandbox(vh::Host& host, const std::string& rest) {
    // Takes at most two words, so neither path may contain blanks; a third word is a usage error.
    std::istringstream words(rest);
    std::string from, to, extra;
    words >> from >> to >> extra;
    if (from.empty() || !extra.empty()) {
        std::cerr << "*** Error: #load FILE [SANDBOX-PATH]\n";
        return false;
    }
    std::ifstream f(from, std::ios::binary);
    if (!f) {
        std::cerr << "*** Error: cannot read " << from << "\n";
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    // The default sandbox name is the text after the last / or \. With neither, find_last_of gives
    // npos, npos + 1 wraps to 0, and the whole name is kept.
    if (to.empty()) to = from.substr(from.find_last_of("/\\") + 1);
    // translate, key and write may throw; any such exception is printed as an error, and the load
    // fails.
    try {
        vh::Vfs& files = host.wb.files;
        files.write(files.key(host.wb.translate(to)), text.str(), true);
        std::cout << "loaded " << files.full(files.key(host.wb.translate(to))) << "\n";
        return true;
    } catch (const std::exception& e) {
        std::cerr << "*** Error: " << e.what() << "\n";
        return false;
    }
}

// #record: a summary, or the sections named.
bool showRecord(const vh::Host& host, const std::string& rest) {
    // The whole record is built on every call.
    json r = host.record();
    std::istringstream words(rest);
    std::vector<std::string> keys;
    for (std::string k; words >> k;) keys.push_back(k);
    if (keys.empty()) {
        // The summary counts only array and object sections; scalar entries are not shown.
        for (const auto& [k, v] : r.items()) {
            if (v.is_array() || v.is_object()) std::cout << "  " << k << ": " << v.size() << "\n";
        }
        const json& errors = r["errors"];
        // Shows at most the last three errors: with five errors, from is 2, and errors 2, 3 and 4
        // are printed.
        std::size_t from = errors.size() > 3 ? errors.size() - 3 : 0;
        for (std::size_t i = from; i < errors.size(); ++i) std::cout << "  error: " << errors[i].dump() << "\n";
        std::cout << "#record KEY... prints sections in full.\n";
        return true;
    }
    bool ok = true;
    // An unknown section is reported, but the other keys are still printed; the action fails if
    // any key was unknown.
    for (const auto& k : keys) {
        if (!r.contains(k)) {
            std::cerr << "*** Error: the record has no section '" << k << "'; #record lists them\n";
            ok = false;
            continue;
        }
        std::cout << k << ": " << r[k].dump(2) << "\n";
    }
    return ok;
}

// #ls and #cat: the sandbox as the scripts see it.
bool showSandbox(vh::Host& host, const std::string& action, const std::string& path) {
    try {
        vh::Vfs& files = host.wb.files;
        // An empty path means the sandbox's current folder. Paths go through the workbench's
        // translation, as a script's paths would.
        std::string key = files.key(host.wb.translate(path.empty() ? "." : path));
        if (action == "cat") {
            const std::string* text = files.read(key);
            if (!text) {
                std::cerr << "*** Error: no file '" << path << "' in the sandbox\n";
                return false;
            }
            // A newline is added only when the text does not already end in one.
            std::cout << *text << (text->empty() || text->back() == '\n' ? "" : "\n");
            return true;
        }
        if (!files.isDir(key)) {
            std::cerr << "*** Error: no folder '" << path << "' in the sandbox\n";
            return false;
        }
        std::cout << files.full(key) << "\n";
        for (const auto& k : files.list(key)) {
            std::string shown = files.relative(k);
            // Only the last part of each entry's path is shown; folders get a trailing slash.
            shown = shown.substr(shown.find_last_of('/') + 1);
            std::cout << "  " << shown << (files.isDir(k) ? "/" : "") << "\n";
        }
        return true;
    } catch (const std::exception& e) {
        std::cerr << "*** Error: " << e.what() << "\n";
        return false;
    }
}

// The menu items as the record lists them, without making the whole record.
json menuItems(const vh::Host& host) {
    // Calls only the menus section's save function. A missing section, or one without a save,
    // gives an empty list.
    auto it = host.sections.find("menus");
    return it != host.sections.end() && it->second.save ? it->second.save() : json::array();
}

// #menus [BAR]: each item's path, shortcut and enabling.
bool showMenus(const vh::Host& host, const std::string& bar) {
    for (const auto& item : menuItems(host)) {
        std::string path = item.value("path", "");
        // The bar is the text before the first |, compared without regard to case; a path with no
        // | is all bar.
        if (!bar.empty() && !vh::iequals(path.substr(0, path.find('|')), bar)) continue;
        std::cout << "  " << path;
        if (!item.value("shortcut", "").empty()) std::cout << "  [" << item.value("shortcut", "") << "]";
        if (!item.value("enable", "").empty()) std::cout << "  (when " << item.value("enable", "") << ")";
        std::cout << "\n";
    }
    return true;
}

// Without a topic, prints the general text, then the listed actions padded to 14 columns, then any
// host step that kActions does not describe, with its name only. A name of 14 or more characters
// gets a single blank. For example, "menu" is followed by 10 blanks.
void printHelp(const vh::Host& host, const std::string& topic) {
    if (topic.empty()) {
        std::cout << "Type a command line or a script name (Echo 'hi', menu_shell); blocks (if, for, while)\n"
                     "may go over several lines. Ctrl-C stops a running command, quit or Ctrl-D leaves.\n"
                     "Actions of the user:\n";
        for (const auto& a : kActions) {
            std::string n = a.name;
            if (n == "help" || n == "record" || n == "ls" || n == "cat" || n == "menus" || n == "plot" || n == "load" ||
                n == "symbol" || n == "schematic" ||
                host.steps.count(n))
                std::cout << "  #" << n << std::string(n.size() < 14 ? 14 - n.size() : 1, ' ') << a.line << "\n";
        }
        for (const auto& [n, fn] : host.steps) {
            bool known = false;
            for (const auto& a : kActions) known = known || n == a.name;
            if (!known) std::cout << "  #" << n << "\n";
        }
        return;
    }
    for (const auto& a : kActions)
        if (topic == a.name) {
            std::cout << "#" << a.name << ": " << a.line << "\n" << a.more << "\n";
            return;
        }
    std::cerr << "*** Error: no action #" << topic << "; #help lists them\n";
}

// The action name runs from after the # to the first blank, and the rest follows that blank. The
// shell's own actions are checked before host.steps, so a step with one of their names is never
// reached.
bool shellStep(vh::Host& host, const std::string& line) {
    std::size_t sp = line.find(' ');
    std::string name = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (name == "help") {
        printHelp(host, rest);
        return true;
    }
    if (name == "record") return showRecord(host, rest);
    if (name == "ls" || name == "cat") return showSandbox(host, name, rest);
    if (name == "menus") return showMenus(host, rest);
    if (name == "plot") return plotPicture(host, rest);
    if (name == "symbol") return symbolPicture(host, rest);
    if (name == "schematic") return schematicPicture(host, rest);
    if (name == "load") return loadIntoSandbox(host, rest);
    auto it = host.steps.find(name);
    if (it == host.steps.end()) {
        std::cerr << "*** Error: no action #" << name << "; #help lists them\n";
        return false;
    }
    // The argument is parsed as JSON first: "#timer 1" gives the number 1, and "#states {...}" an
    // object.
    json arg;
    try {
        arg = json::parse(rest);
    } catch (...) {
        // #key falls back to an object split at the first blank: "#key schematic CZ" gives
        // {"window":"schematic","key":"CZ"}. Other actions get the raw text as a JSON string.
        if (name == "key") {
            std::size_t k = rest.find(' ');
            arg = json{{"window", rest.substr(0, k)}, {"key", k == std::string::npos ? "" : rest.substr(k + 1)}};
        } else {
            arg = rest;
        }
    }
    // A step reports faults through the record, so success means no new error appeared.
    std::size_t before = host.wb.record.errors.size();
    try {
        it->second(arg);
    } catch (const std::exception& e) {
        // A thrown exception is routed through onError so that it, too, is counted in the record.
        host.onError("", 0, e.what());
    }
    return host.wb.record.errors.size() == before;
}

// Ctrl-C: during a command it stops the running script at its next statement
// (the fault "interrupted"); at the prompt it drops the line being typed.
volatile std::sig_atomic_t commandRunning = 0;

// Set by the handler at the prompt; promptGetc and promptLine read it and promptLine clears it.
volatile std::sig_atomic_t promptInterrupted = 0;

// Does no more than set a flag or write one byte. The interpreter is told to stop only while
// runCommand has commandRunning set.
void onInterrupt(int) {
    if (commandRunning) {
        vh::Interpreter::interrupt();
        return;
    }
    // At the prompt: the line editor gives up the line (its read is
    // interrupted); the shell then starts a fresh, empty one.
    promptInterrupted = 1;
    // A failed write is ignored; the flag is already set.
    if (write(1, "\n", 1) < 0) return;
}

// Reads a line at the prompt; false at the end of input (Ctrl-D).  Ctrl-C
// drops what was typed and asks again.
// Reads a key for the line editor.  A Ctrl-C at the prompt must end the line
// even when it comes while the editor is not waiting in read() (it would then
// interrupt nothing): keys are waited for in short polls, and the flag is
// looked at between them.
int promptGetc(FILE*) {
    // Waits for keys in 100 ms polls. A Ctrl-C that lands between reads is then seen within 100 ms
    // and ends the line with EOF.
    for (;;) {
        if (promptInterrupted) return EOF;
        struct pollfd p {};
        p.fd = 0;
        p.events = POLLIN;
        int r = poll(&p, 1, 100);
        // A poll broken by the signal returns EINTR and loops back to check the flag; any other
        // poll error ends input.
        if (r < 0 && errno != EINTR) return EOF;
        if (r <= 0) continue;
        unsigned char c = 0;
        ssize_t n = read(0, &c, 1);
        // A read of 0 bytes (end of input) or a read error other than EINTR returns EOF, which
        // readline treats as Ctrl-D.
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return EOF;
    }
}

// The flag is cleared before each read. A line returned after Ctrl-C is thrown away and the prompt
// is shown again. A null read with the flag set also repeats; without the flag it is end of input.
bool promptLine(const char* prompt, std::string& line) {
    for (;;) {
        promptInterrupted = 0;
        char* l = readline(prompt);
        if (l) {
            line = l;
            free(l);
            if (!promptInterrupted) return true;
            continue;
        }
        if (!promptInterrupted) return false;
    }
}

// Tab completes what the shell knows, never the real folder's file names:
// after "#menu " a menu path; a first word a host command, a table script or
// a # action; later words also functions and option names.
vh::Host* completionHost = nullptr;
// Rebuilt for each completion request by completeWord and walked by nextCompletion.
std::vector<std::string> completionWords;

// readline calls this first with state 0, which restarts the walk, and then repeatedly until it
// gets null. The static index carries the position between calls. Matching ignores case. Each
// match is strdup'ed because readline frees the strings it receives.
char* nextCompletion(const char* text, int state) {
    static std::size_t index;
    static std::string prefix;
    if (state == 0) {
        index = 0;
        prefix = text;
    }
    while (index < completionWords.size()) {
        const std::string& w = completionWords[index++];
        if (w.size() >= prefix.size() && vh::iequals(w.substr(0, prefix.size()), prefix)) return strdup(w.c_str());
    }
    return nullptr;
}

char** completeWord(const char* text, int start, int) {
    // Stops readline from falling back to the real folder's file names.
    rl_attempted_completion_over = 1;  // no file names
    completionWords.clear();
    vh::Host& host = *completionHost;
    // For menus, the whole line up to the cursor is compared with each "#menu PATH", and the
    // candidate is that path from the word's start onward. For example, "#menu Shell|&Fi" with
    // start 6 offers "Shell|&File|...".
    if (std::strncmp(rl_line_buffer, "#menu ", 6) == 0) {
        // A menu path takes the rest of the line, blanks and all: each candidate
        // is the rest of a whole "#menu PATH" from where the word began.
        std::string typed(rl_line_buffer, static_cast<std::size_t>(rl_point));
        json menus = menuItems(host);
        for (const auto& item : menus) {
            std::string whole = "#menu " + item.value("path", "");
            if (whole.size() >= typed.size() && vh::iequals(whole.substr(0, typed.size()), typed))
                completionWords.push_back(whole.substr(static_cast<std::size_t>(start)));
        }
    } else {
        for (const auto& n : host.registry.commandNames()) completionWords.push_back(n);
        for (int i = 0; i < host.library.count(); ++i) completionWords.push_back(host.library.entries()[i].name);
        // Only the first word can be a # action; later words add functions and option names
        // instead.
        if (start == 0) {
            for (const auto& a : kActions) completionWords.push_back(std::string("#") + a.name);
            for (const auto& [n, fn] : host.steps) completionWords.push_back("#" + n);
        } else {
            for (const auto& n : host.registry.functionNames()) completionWords.push_back(n);
            for (const auto& [k, n] : host.wb.optionNames) completionWords.push_back(n);
        }
    }
    // Sorting and then unique drop the duplicates that appear when a name is both a command and a
    // script.
    std::sort(completionWords.begin(), completionWords.end());
    completionWords.erase(std::unique(completionWords.begin(), completionWords.end()), completionWords.end());
    return rl_completion_matches(text, nextCompletion);
}

// The history of typed lines, kept between sessions in the XDG state folder
// ($XDG_STATE_HOME, else ~/.local/state): veldrane/history.
std::string historyFile() {
    // An empty result switches history off: neither variable is set, or the folder cannot be
    // created.
    std::string dir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) dir = state;
    else if (const char* home = std::getenv("HOME"); home && *home) dir = std::string(home) + "/.local/state";
    else return "";
    dir += "/veldrane";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "";
    return dir + "/history";
}

// Runs a command line (or a block of several) as the shell's user typed it.
bool runCommand(vh::Host& host, const std::string& text) {
    // Clears any earlier interrupt, so that a Ctrl-C from the prompt does not stop this command.
    vh::Interpreter::clearInterrupt();
    commandRunning = 1;
    bool ok = host.runLine(text);
    commandRunning = 0;
    return ok;
}

// Order matters here. The engine, the dialog answerer, the output sinks and the SIGINT handler are
// set before the start-up scripts run. The line editor hooks are installed only at a terminal,
// before the loop.
int cmdShell(const std::string& lib, const std::vector<std::string>& startup) {
    vh::Host host(lib);
    host.ready();
    // At the shell a run really simulates (scenarios choose their engine).
    host.models.get<vh::Simulator>().engine = std::make_unique<vh::NgspiceEngine>();
    // A terminal gets readline with completion and history; other input is read line by line and
    // decides the exit status.
    bool tty = isatty(0);
    // Dialog answers are read through readline at a terminal, and from standard input otherwise.
    vh::TerminalDialogs answers(tty, [tty](const std::string& prompt, std::string& line) {
        if (tty) {
            char* l = readline(prompt.c_str());
            if (!l) return false;
            line = l;
            free(l);
            return true;
        }
        std::cout << prompt << std::flush;
        return static_cast<bool>(std::getline(std::cin, line));
    });
    host.wb.answerer = &answers;
    host.wb.echoSink = [](const std::string& l) { std::cout << l << "\n" << std::flush; };
    host.errorSink = [](const json& e) {
        std::cerr << "*** Error";
        // The script and line are shown only for errors that came from a script.
        if (!e["script"].get<std::string>().empty())
            std::cerr << " in " << e["script"].get<std::string>() << " line " << e["line"];
        std::cerr << ": " << e["message"].get<std::string>() << "\n";
    };
    // sa_flags is zero, so there is no SA_RESTART: a blocking poll or read is interrupted with
    // EINTR, and promptGetc can see the flag.
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    int status = 0;
    for (const auto& s : startup) {
        // A name missing from the library is reported and counted as a failure; the other start-up
        // scripts still run.
        if (host.library.find(s) < 0) {
            std::cerr << "*** Error: no script '" << s << "' in the library to run at start-up\n";
            status = 1;
            continue;
        }
        if (!runCommand(host, s)) status = 1;
    }
    std::string history;
    if (tty) {
        completionHost = &host;
        rl_attempted_completion_function = completeWord;
        rl_getc_function = promptGetc;
        history = historyFile();
        if (!history.empty()) {
            read_history(history.c_str());
            // Keeps at most 1000 lines in memory, matching the truncation of the file.
            stifle_history(1000);
        }
    }
    if (tty)
        std::cout << "Veldrane workbench shell (" << host.library.count()
                  << " library entries). #help for help, quit or Ctrl-D to leave.\n";
    std::string pending;  // the lines of a block not closed yet
    bool endOfInput = false;
    for (;;) {
        std::string line;
        if (tty) {
            if (!promptLine(pending.empty() ? "> " : "... ", line)) {
                endOfInput = true;
                break;
            }
            if (!line.empty()) {
                add_history(line.c_str());
                if (!history.empty()) {
                    // Appended line by line, so that a session that is killed keeps its lines.
                    if (append_history(1, history.c_str()) != 0) write_history(history.c_str());
                    history_truncate_file(history.c_str(), 1000);
                }
            }
        } else if (!std::getline(std::cin, line)) {
            break;
        }
        // quit, exit, blank lines and # actions are recognised only outside an open block; inside
        // one they become part of the block.
        if (pending.empty()) {
            if (line == "quit" || line == "exit") break;
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            if (line[0] == '#') {
                if (!shellStep(host, line)) status = 1;
                continue;
            }
        }
        // Lines are joined with newlines. For example, "for i = 1 to 3" leaves a block open and
        // shows "... ". Then "Echo i" and "next i" close it, and the three lines run as one text.
        pending += line;
        pending += '\n';
        // An if, for or while still open: read on (a continuation prompt).
        if (vh::leavesBlockOpen(pending)) continue;
        std::string text = std::move(pending);
        pending.clear();
        // Drops the trailing newline added after the last line.
        text.pop_back();
        if (!runCommand(host, text)) status = 1;
    }
    if (!pending.empty()) {
        // The input ended inside a block: run it, so that its fault is reported.
        pending.pop_back();
        if (!runCommand(host, pending)) status = 1;
    }
    if (tty && endOfInput) std::cout << "\n";  // Ctrl-D leaves the cursor after the prompt
    // on_quit runs only when the library has it, and its outcome does not change the exit status.
    if (host.library.find("on_quit") >= 0) runCommand(host, "on_quit");
    // At a terminal the exit status is always 0. With piped input it is 1 if any start-up script,
    // command or action failed.
    return tty ? 0 : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Waveforms are vectors of megabytes made and dropped by every expression:
    // keep such blocks in the heap for reuse instead of mapping fresh pages
    // from the system for each one (and returning them at once).
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // 256 << 20 and 512 << 20 are 256 MiB and 512 MiB.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    std::string lib = vh::Library::defaultPath();
    std::string covFile;
    // The default list sits under the source folder; --names replaces it.
    std::string namesFile = std::string(VELDRANE_SOURCE_DIR) + "/tests/data/table-names.txt";

    CLI::App app{"The reference host of ScriptDll: a headless Veldrane workbench that runs the library's scripts.",
                 "veldrane-host"};
    // Exactly one subcommand must be given, so exactly one of the parsed() checks below is true
    // after a successful parse.
    app.require_subcommand(1);
    app.fallthrough();  // the options below may also follow the command
    app.add_option("--library", lib, "the ScriptDll to load (default: the one built beside this program)");
    app.add_option("--coverage", covFile, "add the script lines that run to this JSON file (run, test)");
    app.add_option("--names", namesFile, "the finished table's names, one a line (lint)");

    std::string scenario;
    CLI::App* run = app.add_subcommand("run", "run one scenario and print its record (JSON); when it fails its "
                                              "expectations, why goes to standard error and the exit status is 1");
    run->add_option("SCENARIO", scenario, "the scenario file (JSON)")->required();
    std::string svgDir;
    run->add_option("--svg", svgDir,
                    "write SVG pictures into this folder at the end: every graph sheet, every symbol drawn during the run, "
                    "the current schematic");

    std::vector<std::string> testPaths;
    CLI::App* test = app.add_subcommand("test", "run every scenario under the paths, compare each record with its "
                                                "expectations and end with 'N passed, M failed'");
    test->add_option("PATH", testPaths, "scenario files or folders")->required();

    std::string lintFolder;
    CLI::App* lint = app.add_subcommand("lint", "check scripts without running them; messages read "
                                                "FILE:LINE:COL: error: message (see docs/lint.md)");
    lint->add_option("FOLDER", lintFolder, "lint the .zqscr files under FOLDER instead of the built library");

    CLI::App* list = app.add_subcommand("list", "the table as the library hands it out: index, name, size");

    std::string coverageFile;
    double minPercent = 0;
    CLI::App* coverage = app.add_subcommand("coverage", "check a --coverage file: every table script run, and "
                                                        "MIN percent of the script lines");
    coverage->add_option("FILE", coverageFile, "the coverage file")->required();
    coverage->add_option("MIN", minPercent, "the least percent of lines run");

    std::vector<std::string> startup;
    CLI::App* shell = app.add_subcommand("shell", "the workbench's command shell (see docs/shell.md), after running "
                                                  "the table scripts named (e.g. menu on_start); #help inside");
    shell->add_option("SCRIPT", startup, "table scripts to run first");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit gives 0 for --help; every other parse error becomes exit status 2.
        int code = app.exit(e);  // prints the help, or the error with a hint
        return code == 0 ? 0 : 2;
    }
    // An exception from any command, such as a library that fails to load or a malformed coverage
    // file, becomes exit status 2.
    try {
        if (run->parsed()) return cmdRun(lib, scenario, covFile, svgDir);
        if (test->parsed()) return cmdTest(lib, testPaths, covFile);
        if (lint->parsed()) return cmdLint(lib, namesFile, lintFolder);
        if (list->parsed()) return cmdList(lib);
        if (coverage->parsed()) return cmdCoverage(lib, coverageFile, minPercent);
        if (shell->parsed()) return cmdShell(lib, startup);
    } catch (const std::exception& e) {
        std::cerr << "veldrane-host: " << e.what() << "\n";
        return 2;
    }
    return 2;
}
