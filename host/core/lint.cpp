#include "lint.h"

#include "../lang/parser.h"
#include "host.h"

namespace vh {

namespace {

struct Linter {
    Host& host;
    const std::set<std::string>& listed;
    std::set<std::string> userFunctions;
    LintReport report;
    std::string script;

    void error(int line, const std::string& m) { report.errors.push_back(script + ":" + std::to_string(line) + ": " + m); }

    // A command word: a host command, a script of the table, or a listed entry not written yet.
    void checkCommand(int line, const std::string& name, const char* what) {
        if (name.empty() || name[0] == '{') return;  // computed at run time
        std::string k = lower(name);
        if (k == "execute" || k == "let" || k == "unlet" || k == "if" || k == "elseif" || k == "else" || k == "endif" ||
            k == "for" || k == "next" || k == "while" || k == "endwhile" || k == "exit" || k == "arguments")
            return;
        if (host.registry.command(name) || host.library.find(name) >= 0) return;
        if (listed.count(k)) {
            report.unwritten.push_back(script + ":" + std::to_string(line) + ": " + what + " " + name +
                                       ", listed but not written yet");
            report.unwrittenNames.insert(k);
            return;
        }
        error(line, std::string("unknown ") + what + " '" + name + "'");
    }

    void checkExpr(int line, const Expr& e) {
        if (e.kind == Expr::Kind::Call && !host.registry.function(*e.name) && !userFunctions.count(lower(*e.name)))
            error(line, "unknown function '" + *e.name + "'");
        for (const auto& a : e.args)
            if (a) checkExpr(line, *a);
    }

    // The command lines inside a menu definition: each statement's first word.
    void checkMenuCommand(int line, const std::string& text) {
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
        forEachPart(s, [&](const Expr& e) { checkExpr(s.line, e); }, [&](const Block& b) { walk(b); });
        if (s.kind != Stmt::Kind::Command) return;
        const CommandLine& cl = static_cast<const CommandStmt&>(s).command;
        checkCommand(s.line, *cl.name, "command");
        if (iequals(*cl.name, "DefMenu")) {
            // The second word after the switches (and their values) is the item's command line.
            const CommandDef* def = host.registry.command("DefMenu");
            int n = 0;
            for (std::size_t i = 0; i < cl.words.size(); ++i) {
                const Word& w = cl.words[i];
                if (w.kind == Word::Kind::Plain && w.text.size() > 1 && w.text[0] == '/') {
                    std::string sw = lower(std::string(w.text.substr(1)));
                    if (def)
                        for (const auto& known : def->switches)
                            if (known.name == sw && known.takesArg) ++i;
                    continue;
                }
                if (++n == 2 && w.kind != Word::Kind::Plain) checkMenuCommand(s.line, std::string(w.text));
            }
        }
        if (iequals(*cl.name, "Execute") && !cl.words.empty()) {
            const Word& w = cl.words[0].kind == Word::Kind::Plain && !cl.words[0].text.empty() && cl.words[0].text[0] == '/'
                                ? cl.words.back()
                                : cl.words[0];
            if (w.kind != Word::Kind::Plain || !w.hasBraces()) checkCommand(s.line, std::string(w.text), "script");
        }
    }

    // Names that scripts register as user functions.
    void collectUserFunctions(const Block& b) {
        for (const auto& s : b) {
            if (s->kind == Stmt::Kind::Command) {
                const CommandLine& cl = static_cast<const CommandStmt&>(*s).command;
                if (iequals(*cl.name, "RegisterUserFunction") && !cl.words.empty())
                    userFunctions.insert(lower(std::string(cl.words[0].text)));
            }
            auto scan = [&](const Expr& e, auto& self) -> void {
                if (e.kind == Expr::Kind::Call && iequals(*e.name, "RegisterUserFunction") && !e.args.empty() &&
                    e.args[0]->kind == Expr::Kind::Literal && !e.args[0]->value().empty())
                    userFunctions.insert(lower(e.args[0]->value().textAt(0)));
                for (const auto& a : e.args)
                    if (a) self(*a, self);
            };
            forEachPart(*s, [&](const Expr& e) { scan(e, scan); }, [&](const Block& bl) { collectUserFunctions(bl); });
        }
    }
};

}  // namespace

LintReport lintTable(Host& host, const std::set<std::string>& listed, const std::set<std::string>& dataEntries) {
    Linter l{host, listed, {}, {}, {}};
    std::vector<const Script*> scripts;
    for (int i = 0; i < host.library.count(); ++i) {
        const char* name = host.library.entries()[i].name;
        if (dataEntries.count(lower(name))) continue;
        l.script = name;
        if (!listed.empty() && !listed.count(lower(name))) l.error(0, "entry is on no list of the table");
        try {
            scripts.push_back(host.parse(i));
        } catch (const ParseError& e) {
            l.error(e.line, std::string("syntax error: ") + e.what());
        }
    }
    for (const Script* s : scripts) l.collectUserFunctions(s->body);
    for (const Script* s : scripts) {
        l.script = s->name;
        l.walk(s->body);
    }
    return l.report;
}

}  // namespace vh
