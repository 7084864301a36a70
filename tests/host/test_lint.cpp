// Lint: each fault the language reports at run time, found without running,
// at the file, line and column where it stands.
#include <gtest/gtest.h>

#include "core/host.h"
#include "core/lint.h"

namespace {

TEST(Lint, ReportsEachFaultWhereItStands) {
    vh::Host host(SCRIPTDLL_PATH);
    const std::set<std::string> listed = {"planned_one"};
    std::vector<vh::LintSource> sources = {
        {"uf", "s/uf.zqscr", "RegisterUserFunction Twice twice 1 2\n"},
        {"twice", "s/twice.zqscr", "Arguments @rv x\nLet rv = x * 2\n"},
    };
    const std::pair<const char*, const char*> cases[] = {
        {"if 1 then\nEcho 'x'\n", "s/bad.zqscr:1:1: error: syntax error: if without endif"},
        {"Echo 'a'\n  Echo 'b'; NoSuch 1\n", "s/bad.zqscr:2:13: error: unknown command 'NoSuch'"},
        {"Echo /bogus 'x'\n", "s/bad.zqscr:1:1: error: unknown switch /bogus for Echo"},
        {"Echo 'x' /bogus\n", ""},  // after a word: a word that begins with a slash
        {"Let n = Length(1, 2)\n", "s/bad.zqscr:1:1: error: function Length takes 1 arguments, not 2"},
        {"for k = 1 to 2\n   Let y = Twice(k, 2, 3)\nnext\n", "s/bad.zqscr:2:4: error: function Twice takes 1 to 2 arguments, not 3"},
        {"Let y = NoFunction(1)\n", "s/bad.zqscr:1:1: error: unknown function 'NoFunction'"},
        // Execute: the first word after its switches names the script; the words
        // after it (references included) are the script's arguments.
        {"Execute /ne twice 3 @y\n", ""},
        {"Execute /ne /noerr nosuch 3 @y\n", "s/bad.zqscr:1:1: error: unknown script 'nosuch'"},
        {"Execute /ne {name} @y\n", ""},
        {"Execute /literal 'NoSuch 1'\n", ""},
        {"Plot /coll /autoylog /autoxlog /name {label} {expr}\n", ""},
    };
    for (auto [text, want] : cases) {
        auto all = sources;
        all.push_back({"bad", "s/bad.zqscr", text});
        vh::LintReport r = vh::lintSources(host, all, {}, {});
        if (*want) {
            ASSERT_EQ(r.errors.size(), 1u) << text << (r.errors.empty() ? "" : r.errors[0]);
            EXPECT_EQ(r.errors[0], want) << text;
        } else {
            EXPECT_TRUE(r.errors.empty()) << text << (r.errors.empty() ? "" : r.errors[0]);
        }
    }
    // A script of the sources is called as the table's would be; a listed one
    // not written yet is a warning.
    sources.push_back({"caller", "s/caller.zqscr", "twice\nplanned_one\n"});
    vh::LintReport r = vh::lintSources(host, sources, listed, {});
    ASSERT_EQ(r.unwritten.size(), 1u);
    EXPECT_EQ(r.unwritten[0], "s/caller.zqscr:2:1: warning: command planned_one, listed but not written yet");
    // With a list, a source that is on none is reported.
    EXPECT_EQ(r.errors, (std::vector<std::string>{"s/uf.zqscr:1:1: error: entry is on no list of the table",
                                                  "s/twice.zqscr:1:1: error: entry is on no list of the table",
                                                  "s/caller.zqscr:1:1: error: entry is on no list of the table"}));
}

}  // namespace
