// veldrane-host: the reference host's command-line program.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <readline/history.h>
#include <readline/readline.h>

#include "../core/host.h"
#include "../core/lint.h"
#include "../core/scenario.h"
#include "../lang/errors.h"
#include "../lang/parser.h"

#ifndef VELDRANE_SOURCE_DIR
#define VELDRANE_SOURCE_DIR "."
#endif

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const char* kUsage =
    "usage: veldrane-host [--library PATH] [--coverage FILE] COMMAND\n"
    "  run SCENARIO.json   run one scenario and print its record\n"
    "  test PATH...        run every scenario under the paths and compare with its expectations\n"
    "  lint [--names FILE] check every table entry without running it\n"
    "  list                the table: index, name, size\n"
    "  coverage FILE [MIN] check a --coverage file: every script run, MIN percent of lines\n"
    "  shell [SCRIPT...]   an interactive command shell on a default workbench, after running\n"
    "                      the scripts named (e.g. menu on_start); #menu PATH, #key WINDOW KEY,\n"
    "                      #timer ID and #record act as the user would\n";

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
    std::ofstream(file) << j.dump(1) << "\n";
}

int cmdRun(const std::string& lib, const std::string& path, const std::string& covFile) {
    std::string text;
    if (!readText(path, text)) {
        std::cerr << "veldrane-host: cannot read " << path << "\n";
        return 2;
    }
    vh::Coverage cov;
    auto out = vh::runScenario(lib, text, covFile.empty() ? nullptr : &cov);
    saveCoverage(covFile, cov);
    if (!out.loadError.empty()) {
        std::cerr << path << ": " << out.loadError << "\n";
        return 1;
    }
    std::cout << out.record.dump(2) << "\n";
    return out.diffs.empty() ? 0 : 1;
}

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
    std::sort(files.begin(), files.end());
    int passed = 0, failed = 0;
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
    return failed == 0 && !files.empty() ? 0 : 1;
}

std::set<std::string> readNames(const std::string& file) {
    std::set<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.insert(vh::lower(line));
    return out;
}

int cmdLint(const std::string& lib, const std::string& namesFile) {
    vh::Host host(lib);
    std::set<std::string> listed = readNames(namesFile);
    if (listed.empty()) std::cerr << "veldrane-host: no table list at " << namesFile << "; names are not checked against it\n";
    static const std::set<std::string> data = {"measurement_defs", "analysis_tree", "probe_tree", "create_symbol_aliasses"};
    auto rep = vh::lintTable(host, listed, data);
    for (const auto& e : rep.errors) std::cout << e << "\n";
    if (!rep.unwritten.empty()) {
        std::cout << rep.unwrittenNames.size() << " scripts called by name are listed but not written yet ("
                  << rep.unwritten.size() << " calls)\n";
    }
    std::cout << host.library.count() << " entries checked, " << rep.errors.size() << " errors\n";
    return rep.errors.empty() ? 0 : 1;
}

// Lines of every statement of a block, nested blocks included.
void statementLines(const vh::Block& b, std::set<int>& out) {
    for (const auto& st : b) {
        out.insert(st->line);
        vh::forEachPart(*st, [](const vh::Expr&) {}, [&](const vh::Block& bl) { statementLines(bl, out); });
    }
}

// Script line coverage from a --coverage file: every script of the table must
// have run, and the lines run must reach `minPercent` of all statement lines.
int cmdCoverage(const std::string& lib, const std::string& file, double minPercent) {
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
        if (h == 0) {
            std::cout << name << ": not run by any scenario\n";
            ++notRun;
        } else if (h < lines.size()) {
            std::cout << name << ": " << h << " of " << lines.size() << " lines\n";
        }
    }
    double pct = total ? 100.0 * static_cast<double>(hit) / static_cast<double>(total) : 100.0;
    std::printf("%zu of %zu script lines run (%.1f%%), %d scripts not run\n", hit, total, pct, notRun);
    return notRun == 0 && pct >= minPercent ? 0 : 1;
}

int cmdList(const std::string& lib) {
    vh::Library l(lib);
    for (int i = 0; i < l.count(); ++i)
        std::printf("%4d  %-40s %7zu\n", i, l.entries()[i].name, std::strlen(l.entries()[i].text));
    return 0;
}

// The person at the terminal answers dialogs.
class TerminalAnswerer : public vh::Answerer {
public:
    explicit TerminalAnswerer(bool tty) : tty_(tty) {}
    json answer(const std::string& dialog, const json& args) override {
        std::cout << "[" << dialog << "] " << args.dump() << "\n";
        std::cout << "  answer (a text, or JSON such as [\"a\",\"b\"]; empty cancels): " << std::flush;
        std::string line;
        if (tty_) {
            char* l = readline("");
            if (!l) throw vh::HostFault("dialog " + dialog + " left without an answer");
            line = l;
            free(l);
        } else if (!std::getline(std::cin, line)) {
            throw vh::HostFault("dialog " + dialog + " left without an answer");
        }
        if (line.empty()) return json::array();
        if (line[0] == '[' || line[0] == '"') {
            try {
                return json::parse(line);
            } catch (...) {
            }
        }
        return line;
    }

private:
    bool tty_;
};

// The user's other actions, as a scenario's steps: "#menu PATH" chooses an
// item, "#key WINDOW KEY" presses a key, "#timer ID" fires a timer, "#states
// {...}" sets enabling states; "#record" prints the record so far; "#help"
// explains them.
struct ActionHelp {
    const char* name;
    const char* line;  // what it does, in one line
    const char* more;  // how to use it
};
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
    {"record", "print everything recorded so far (JSON)",
     "Prints the run's record: echo, calls, dialogs, errors, options, globals, menus, timers, files..."},
};

void printHelp(const vh::Host& host, const std::string& topic) {
    if (topic.empty()) {
        std::cout << "Type a command line or a script name (Echo 'hi', menu_shell); blocks (if, for, while)\n"
                     "may go over several lines. Ctrl-C stops a running command, quit or Ctrl-D leaves.\n"
                     "Actions of the user:\n";
        for (const auto& a : kActions) {
            std::string n = a.name;
            if (n == "help" || n == "record" || host.steps.count(n))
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

bool shellStep(vh::Host& host, const std::string& line) {
    std::size_t sp = line.find(' ');
    std::string name = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (name == "help") {
        printHelp(host, rest);
        return true;
    }
    if (name == "record") {
        std::cout << host.record().dump(2) << "\n";
        return true;
    }
    auto it = host.steps.find(name);
    if (it == host.steps.end()) {
        std::cerr << "*** Error: no action #" << name << "; #help lists them\n";
        return false;
    }
    json arg;
    try {
        arg = json::parse(rest);
    } catch (...) {
        if (name == "key") {
            std::size_t k = rest.find(' ');
            arg = json{{"window", rest.substr(0, k)}, {"key", k == std::string::npos ? "" : rest.substr(k + 1)}};
        } else {
            arg = rest;
        }
    }
    std::size_t before = host.wb.record.errors.size();
    try {
        it->second(host, arg);
    } catch (const std::exception& e) {
        host.onError("", 0, e.what());
    }
    return host.wb.record.errors.size() == before;
}

// Ctrl-C: during a command it stops the running script at its next statement
// (the fault "interrupted"); at the prompt it drops the line being typed.
volatile std::sig_atomic_t commandRunning = 0;

void onInterrupt(int) {
    if (commandRunning) {
        vh::Interpreter::interrupt();
        return;
    }
    // At the prompt (readline has put the terminal back): a fresh, empty line.
    if (write(1, "\n", 1) < 0) return;
    rl_on_new_line();
    rl_replace_line("", 0);
    rl_redisplay();
}

// Runs a command line (or a block of several) as the shell's user typed it.
bool runCommand(vh::Host& host, const std::string& text) {
    vh::Interpreter::clearInterrupt();
    commandRunning = 1;
    bool ok = host.runLine(text);
    commandRunning = 0;
    return ok;
}

int cmdShell(const std::string& lib, const std::vector<std::string>& startup) {
    vh::Host host(lib);
    bool tty = isatty(0);
    TerminalAnswerer answers(tty);
    host.wb.answerer = &answers;
    host.wb.echoSink = [](const std::string& l) { std::cout << l << "\n" << std::flush; };
    host.errorSink = [](const json& e) {
        std::cerr << "*** Error";
        if (!e["script"].get<std::string>().empty())
            std::cerr << " in " << e["script"].get<std::string>() << " line " << e["line"];
        std::cerr << ": " << e["message"].get<std::string>() << "\n";
    };
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    int status = 0;
    for (const auto& s : startup) {
        if (host.library.find(s) < 0) {
            std::cerr << "*** Error: no script '" << s << "' in the library to run at start-up\n";
            status = 1;
            continue;
        }
        if (!runCommand(host, s)) status = 1;
    }
    if (tty)
        std::cout << "Veldrane workbench shell (" << host.library.count()
                  << " library entries). #help for help, quit or Ctrl-D to leave.\n";
    std::string pending;  // the lines of a block not closed yet
    bool endOfInput = false;
    for (;;) {
        std::string line;
        if (tty) {
            char* l = readline(pending.empty() ? "> " : "... ");
            if (!l) {
                endOfInput = true;
                break;
            }
            line = l;
            free(l);
            if (!line.empty()) add_history(line.c_str());
        } else if (!std::getline(std::cin, line)) {
            break;
        }
        if (pending.empty()) {
            if (line == "quit" || line == "exit") break;
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            if (line[0] == '#') {
                if (!shellStep(host, line)) status = 1;
                continue;
            }
        }
        pending += line;
        pending += '\n';
        // An if, for or while still open: read on (a continuation prompt).
        if (vh::leavesBlockOpen(pending)) continue;
        std::string text = std::move(pending);
        pending.clear();
        text.pop_back();
        if (!runCommand(host, text)) status = 1;
    }
    if (!pending.empty()) {
        // The input ended inside a block: run it, so that its fault is reported.
        pending.pop_back();
        if (!runCommand(host, pending)) status = 1;
    }
    if (tty && endOfInput) std::cout << "\n";  // Ctrl-D leaves the cursor after the prompt
    if (host.library.find("on_quit") >= 0) runCommand(host, "on_quit");
    return tty ? 0 : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Waveforms are vectors of megabytes made and dropped by every expression:
    // keep such blocks in the heap for reuse instead of mapping fresh pages
    // from the system for each one (and returning them at once).
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    std::string lib = vh::Library::defaultPath();
    std::string covFile;
    std::string namesFile = std::string(VELDRANE_SOURCE_DIR) + "/tests/data/table-names.txt";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--library" || a == "--coverage" || a == "--names") && i + 1 < argc) {
            (a == "--library" ? lib : a == "--coverage" ? covFile : namesFile) = argv[++i];
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const std::string& cmd = args[0];
        if (cmd == "run" && args.size() == 2) return cmdRun(lib, args[1], covFile);
        if (cmd == "test" && args.size() >= 2) return cmdTest(lib, {args.begin() + 1, args.end()}, covFile);
        if (cmd == "lint" && args.size() == 1) return cmdLint(lib, namesFile);
        if (cmd == "list" && args.size() == 1) return cmdList(lib);
        if (cmd == "coverage" && (args.size() == 2 || args.size() == 3))
            return cmdCoverage(lib, args[1], args.size() == 3 ? std::stod(args[2]) : 0.0);
        if (cmd == "shell") return cmdShell(lib, {args.begin() + 1, args.end()});
    } catch (const std::exception& e) {
        std::cerr << "veldrane-host: " << e.what() << "\n";
        return 2;
    }
    std::cerr << kUsage;
    return 2;
}
