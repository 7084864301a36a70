/*
 * Checks script sources against the host without running them. lintSources first records every
 * source's name as a known script and parses each source, then collects the user functions that
 * all the parsed scripts register, and only then walks each tree. A command or call can therefore
 * refer to a script or user function from any file. The walk checks command words, leading
 * switches, the argument counts of function calls, the command lines inside DefMenu items and the
 * script named by Execute. Findings go into one LintReport as errors, or as warnings for listed
 * entries not written yet. lintTable feeds it every library entry.
 */
#include "lint.h"

#include <cctype>
#include <memory>

#include "../lang/parser.h"
#include "host.h"

namespace vh {

namespace {

struct Linter {
    Host& host;
    const std::set<std::string>& listed;
    std::set<std::string> scripts;  // lower-case names of the scripts being checked
    // User functions registered by the scripts: lower-case name -> least and greatest argument counts.
    std::map<std::string, std::pair<int, int>> userFunctions;
    LintReport report;
    std::string file;  // the script being checked, as messages name it
    int column = 0;    // of the statement being checked

    std::string where(int line) const {
        return file + ":" + std::to_string(line) + ":" + std::to_string(column > 0 ? column : 1);
    }
    void error(int line, const std::string& m) { report.errors.push_back(where(line) + ": error: " + m); }

    // A command word: a host command, a script of the table, or a listed entry not written yet.
    void checkCommand(int line, const std::string& name, const char* what) {
        // A name beginning with a brace is computed at run time, and an empty name has nothing to
        // check.
        if (name.empty() || name[0] == '{') return;  // computed at run time
        std::string k = lower(name);
        // The language's own keywords are not commands to look up.
        if (k == "execute" || k == "let" || k == "unlet" || k == "if" || k == "elseif" || k == "else" || k == "endif" ||
            k == "for" || k == "next" || k == "while" || k == "endwhile" || k == "exit" || k == "arguments")
            return;
        // A name is known when the registry has the command, when it is one of the scripts being
        // checked, or when the library has an entry of that name.
        if (host.registry.command(name) || scripts.count(k) || host.library.find(name) >= 0) return;
        // A listed name with no script yet is not an error: it is collected as a warning, and its
        // name is kept apart in unwrittenNames.
        if (listed.count(k)) {
            report.unwritten.push_back(where(line) + ": warning: " + what + " " + name + ", listed but not written yet");
            report.unwrittenNames.insert(k);
            return;
        }
        error(line, std::string("unknown ") + what + " '" + name + "'");
    }

    void checkExpr(int line, const Expr& e) {
        if (e.kind == Expr::Kind::Call) {
            int n = static_cast<int>(e.args.size());
            // User functions are looked up before the registry, so a script's own registration of
            // a name decides which counts are checked.
            auto uf = userFunctions.find(lower(*e.name));
            if (uf != userFunctions.end()) {
                // A user function, as RegisterUserFunction gave its counts.
                auto [least, most] = uf->second;
                // least is -1 when the registration gave no written counts, and that turns the
                // check off. Registered with 1 and 3, a call with 4 arguments gives "takes 1 to 3
                // arguments, not 4".
                if (least >= 0 && (n < least || n > most))
                    error(line, "function " + *e.name + " takes " + std::to_string(least) +
                                    (most == least ? "" : " to " + std::to_string(most)) + " arguments, not " +
                                    std::to_string(n));
            } else if (const FunctionDef* def = host.registry.function(*e.name)) {
                // A negative maxArgs means no upper limit, and the message then says "or more".
                if (n < def->minArgs || (def->maxArgs >= 0 && n > def->maxArgs))
                    error(line, "function " + def->name + " takes " + std::to_string(def->minArgs) +
                                    (def->maxArgs == def->minArgs ? ""
                                                                  : (def->maxArgs < 0 ? " or more" : " to " + std::to_string(def->maxArgs))) +
                                    " arguments, not " + std::to_string(n));
            } else {
                error(line, "unknown function '" + *e.name + "'");
            }
        }
        // Arguments are checked recursively, so calls nested inside arguments are checked too.
        for (const auto& a : e.args)
            if (a) checkExpr(line, *a);
    }

    // Switches before a host command's first word must be its own (later
    // ones are words that begin with a slash).
    void checkSwitches(int line, const CommandLine& cl) {
        // Only registry commands have a switch table; scripts and unknown names are not checked
        // here.
        const CommandDef* def = host.registry.command(*cl.name);
        if (!def) return;
        for (std::size_t i = 0; i < cl.words.size(); ++i) {
            const Word& w = cl.words[i];
            // A plain word without braces that is "/" followed by a letter is a switch. The first
            // word that is not one ends the run, so "/2" or any slash word after it is a plain
            // word.
            bool isSwitch = w.kind == Word::Kind::Plain && !w.hasBraces() && w.text.size() > 1 && w.text[0] == '/' &&
                            std::isalpha(static_cast<unsigned char>(w.text[1]));
            if (!isSwitch) return;
            std::string sw = lower(std::string(w.text.substr(1)));
            const SwitchSpec* known = nullptr;
            for (const auto& sp : def->switches)
                if (sp.name == sw) known = &sp;
            // ne, noerr and quiet are accepted for every host command, even when they are not in
            // its table.
            if (!known && sw != "ne" && sw != "noerr" && sw != "quiet") {
                error(line, "unknown switch /" + sw + " for " + def->name);
                return;
            }
            // A switch that takes a value skips the next word, because that word is the value, not
            // a switch.
            if (known && known->takesArg) ++i;
        }
    }

    // The command lines inside a menu definition: each statement's first word.
    void checkMenuCommand(int line, const std::string& text) {
        // The name of each statement ends at the first blank, tab, slash or semicolon, so for the
        // statement "Open /x" the name Open is checked.
        for (const auto& st : splitStatements(text)) {
            std::size_t i = 0;
            while (i < st.size() && st[i] != ' ' && st[i] != '\t' && st[i] != '/' && st[i] != ';') ++i;
            checkCommand(line, std::string(st.substr(0, i)), "menu command");
        }
    }

    void walk(const Block& b) {
        for (const auto& s : b) walk(*s);
    }

    void walk(const Stmt& s) {
        // Walking nested blocks moves column, so it is set again before this statement's own
        // command checks.
        column = s.column;
        forEachPart(s, [&](const Expr& e) { checkExpr(s.line, e); }, [&](const Block& b) { walk(b); });
        column = s.column;
        if (s.kind != Stmt::Kind::Command) return;
        const CommandLine& cl = static_cast<const CommandStmt&>(s).command;
        checkCommand(s.line, *cl.name, "command");
        checkSwitches(s.line, cl);
        if (iequals(*cl.name, "DefMenu")) {
            // The second word after the switches (and their values) is the item's command line.
            const CommandDef* def = host.registry.command("DefMenu");
            // Slash words are skipped, together with their values when the switch takes one; n
            // counts the other words, and only the second of them, when it is not a plain word, is
            // checked as menu command text.
            int n = 0;
            for (std::size_t i = 0; i < cl.words.size(); ++i) {
                const Word& w = cl.words[i];
                if (w.kind == Word::Kind::Plain && w.text.size() > 1 && w.text[0] == '/') {
                    std::string sw = lower(std::string(w.text.substr(1)));
                    // Without a DefMenu definition, every switch is taken to have no value.
                    if (def)
                        for (const auto& known : def->switches)
                            if (known.name == sw && known.takesArg) ++i;
                    continue;
                }
                if (++n == 2 && w.kind != Word::Kind::Plain) checkMenuCommand(s.line, std::string(w.text));
            }
        }
        if (iequals(*cl.name, "Execute") && !cl.words.empty()) {
            // Leading switches belong to Execute (none takes a value); the next
            // word names the script, and the words after it are its arguments.
            // With /literal the word is a command line, not a script's name.
            std::size_t first = 0;
            bool literal = false;
            // Unlike checkSwitches, any plain word of two or more characters that starts with a
            // slash counts here, whether or not a letter follows.
            while (first < cl.words.size() && cl.words[first].kind == Word::Kind::Plain && cl.words[first].text.size() > 1 &&
                   cl.words[first].text[0] == '/') {
                if (iequals(std::string(cl.words[first].text.substr(1)), "literal")) literal = true;
                ++first;
            }
            if (first < cl.words.size() && !literal) {
                const Word& w = cl.words[first];
                // A plain word with braces is computed at run time and is skipped; any other word
                // is looked up as a script name.
                if (w.kind != Word::Kind::Plain || !w.hasBraces()) checkCommand(s.line, std::string(w.text), "script");
            }
        }
    }

    // Names that scripts register as user functions.
    void collectUserFunctions(const Block& b) {
        // Records each RegisterUserFunction command with its counts, and each RegisterUserFunction
        // call in an expression whose first argument is a literal, in this block and in the blocks
        // nested in it.
        for (const auto& s : b) {
            if (s->kind == Stmt::Kind::Command) {
                const CommandLine& cl = static_cast<const CommandStmt&>(*s).command;
                if (iequals(*cl.name, "RegisterUserFunction") && !cl.words.empty()) {
                    // RegisterUserFunction NAME SCRIPT MIN MAX: the counts when written out.
                    double least = -1, most = -1;
                    // Counts come from the third and fourth words only when both parse as numbers;
                    // otherwise both are -1, which turns the count check off.
                    if (cl.words.size() >= 4 && parseNumber(std::string(cl.words[2].text), least) &&
                        parseNumber(std::string(cl.words[3].text), most)) {
                    } else {
                        least = most = -1;
                    }
                    // A later command registration of the same name replaces an earlier one, while
                    // the expression form uses emplace and keeps any entry already there.
                    userFunctions[lower(std::string(cl.words[0].text))] = {static_cast<int>(least), static_cast<int>(most)};
                }
            }
            // The lambda recurses by passing itself as self; a registration inside an expression
            // records only the name, with counts -1.
            auto scan = [&](const Expr& e, auto& self) -> void {
                if (e.kind == Expr::Kind::Call && iequals(*e.name, "RegisterUserFunction") && !e.args.empty() &&
                    e.args[0]->kind == Expr::Kind::Literal && !e.args[0]->value().empty())
                    userFunctions.emplace(lower(e.args[0]->value().textAt(0)), std::pair<int, int>{-1, -1});
                for (const auto& a : e.args)
                    if (a) self(*a, self);
            };
            forEachPart(*s, [&](const Expr& e) { scan(e, scan); }, [&](const Block& bl) { collectUserFunctions(bl); });
        }
    }
};

}  // namespace

LintReport lintSources(Host& host, const std::vector<LintSource>& sources, const std::set<std::string>& listed,
                       const std::set<std::string>& dataEntries) {
    // column starts at 0, which where prints as column 1.
    Linter l{host, listed, {}, {}, {}, {}, 0};
    std::vector<std::pair<std::string, std::unique_ptr<Script>>> parsed;  // file, tree
    // Every name is known before any parsing, so a command naming a source later in the list is
    // not reported as unknown.
    for (const auto& src : sources) l.scripts.insert(lower(src.name));
    for (const auto& src : sources) {
        // Data entries are not linted, though their names stay among the known scripts.
        if (dataEntries.count(lower(src.name))) continue;
        l.file = src.file;
        l.column = 0;
        // An empty list accepts every entry; otherwise an entry missing from it is reported at its
        // first line.
        if (!listed.empty() && !listed.count(lower(src.name))) l.error(1, "entry is on no list of the table");
        try {
            parsed.emplace_back(src.file, parseScript(src.name, src.text));
        } catch (const ParseError& e) {
            l.error(e.line > 0 ? e.line : 1, std::string("syntax error: ") + e.what());
        }
    }
    // User functions from all files are collected before any walk, so a call to a function
    // registered in another file is checked with that file's counts.
    for (const auto& [file, s] : parsed) l.collectUserFunctions(s->body);
    for (const auto& [file, s] : parsed) {
        l.file = file;
        l.walk(s->body);
    }
    return l.report;
}

LintReport lintTable(Host& host, const std::set<std::string>& listed, const std::set<std::string>& dataEntries,
                     const std::map<std::string, std::string>& files) {
    std::vector<LintSource> sources;
    // Each entry is named in messages by its file from files, looked up by the lower-cased entry
    // name, or by its own name when files has none.
    for (int i = 0; i < host.library.count(); ++i) {
        const TableEntry& e = host.library.entries()[i];
        auto f = files.find(lower(e.name));
        sources.push_back(LintSource{e.name, f == files.end() ? e.name : f->second, e.text});
    }
    return lintSources(host, sources, listed, dataEntries);
}

}  // namespace vh
