// The script language: parsing, evaluation and execution.
#include <gtest/gtest.h>

#include <map>

#include "lang/interp.h"
#include "lang/parser.h"

using namespace vh;

namespace {

// Scripts by name, parsed on demand, as the host's table would hand them out.
class MapSource : public ScriptSource {
public:
    // Adds or replaces a script; a name may then find another script.
    void put(const std::string& name, const std::string& text) {
        // Names are stored lowercased, so put and find match a script whatever its case. Each put
        // raises version_, so version() counts the puts, repeats of the same text included.
        texts[lower(name)] = text;
        ++version_;
    }
    // Parses lazily. Returns null for an unknown name. The pointer stays valid until a later find
    // reparses that name.
    const Script* find(const std::string& name) override {
        auto it = texts.find(lower(name));
        if (it == texts.end()) return nullptr;
        auto& p = parsed_[it->first];
        // parsed_ keeps the text each parse came from and reparses only when there is no parse yet
        // or the stored text differs. A put of the same text leaves the old Script in place. If
        // parseScript throws, the pair is not replaced, so the next find tries again.
        if (!p.second || p.first != it->second) p = {it->second, parseScript(it->first, it->second)};
        return p.second.get();
    }
    std::uint64_t version() const override { return version_; }

private:
    // Holds the current text of each script under its lowercased name.
    std::map<std::string, std::string> texts;
    std::uint64_t version_ = 0;
    // Maps a lowercased name to the text it was parsed from and the parse itself.
    std::map<std::string, std::pair<std::string, std::unique_ptr<Script>>> parsed_;
};

// Records each error as "script:line: message", the exact form the tests compare. echo is filled
// by the fixture's Echo command, not by the observer.
struct Collect : Observer {
    std::vector<std::string> errors;
    std::vector<std::string> echo;
    void onError(const std::string& s, int line, const std::string& m) override {
        errors.push_back(s + ":" + std::to_string(line) + ": " + m);
    }
};

// in is declared after reg and src, so both exist before the interpreter is built from them.
// Members are initialised in declaration order.
struct Lang : ::testing::Test {
    Registry reg;
    MapSource src;
    Collect obs;
    Interpreter in{reg, src};
    Lang() {
        in.setObserver(&obs);
        // Echo joins its words with single spaces into one entry of obs.echo. This is how the
        // tests see script output.
        reg.add(CommandDef{"Echo", 0, -1, {}, [this](Interpreter&, const CommandArgs& c) {
            std::string l;
            for (std::size_t i = 0; i < c.words.size(); ++i) l += (i ? " " : "") + c.words[i];
            obs.echo.push_back(l);
        }, false});
        // Fail always throws a ScriptError carrying its /value switch. The tests use it to watch
        // how errors unwind and how /noerr catches them.
        reg.add(CommandDef{"Fail", 0, 1, {{"value", true}}, [](Interpreter&, const CommandArgs& c) {
            throw ScriptError("failed " + c.arg("value"));
        }});
    }
    // Joins the elements with commas. An empty vector gives "", and errors propagate to the test.
    std::string eval(const std::string& e) {
        Value v = in.evaluateText(e);
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v.textAt(i);
        return s;
    }
    // Stores the script under the name "t", so errors read "t:line: ...". Both logs are cleared
    // first, then the script runs by name. Only the echoes are returned; errors stay in
    // obs.errors.
    std::vector<std::string> run(const std::string& script) {
        src.put("t", script);
        obs.echo.clear();
        obs.errors.clear();
        in.runLine("t");
        return obs.echo;
    }
};

}  // namespace

TEST_F(Lang, ExpressionsEvaluate) {
    // Worked cases: 2^3^2 is 2^9, so ^ groups to the right. -2^2 is -(4), so ^ binds tighter than
    // unary minus. 'a' & 1 + 2 adds first, giving "a3". 10k + 1meg is 10000 + 1000000.
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2 * 3", "7"},
        {"2 ^ 3 ^ 2", "512"},
        {"-2 ^ 2", "-4"},
        {"10k + 1meg", "1010000"},
        {"'a' & 1 + 2", "a3"},
        {"'It''s'", "It's"},
        {"'FALSE' = 'false'", "1"},
        {"'abc' < 'ABD'", "1"},
        {"'4' == 4", "1"},
        {"[1, 2, 3] * 2", "2,4,6"},
        {"[1, 2, 3][1]", "2"},
        {"([4, 5, 6])[[0, 2]]", "4,6"},
        {"['x', 'y'] & '!'", "x!,y!"},
        {"1 = 1 AND NOT 0", "1"},
        {"0 OR 0 || 1 && 0", "0"},
        {"!1", "0"},
        {"1/3", "0.3333333333"},
        {"\"'grouped'\"", "grouped"},
        {"[]", ""},
    };
    for (const auto& [expr, want] : cases) EXPECT_EQ(eval(expr), want) << expr;
}

TEST_F(Lang, EvaluationErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"nothing + 1", "no vector 'nothing'"},
        {"[1, 2][2]", "index 2 out of range"},
        {"'a' + 1", "needs numbers"},
        {"[1, 2] + [1, 2, 3]", "different lengths"},
    };
    // Errors are matched by substring only; the messages carry more context.
    for (const auto& [expr, want] : cases) {
        try {
            eval(expr);
            ADD_FAILURE() << expr << " did not fail";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << expr << ": " << e.what();
        }
    }
    // An unknown function is a HostFault, a separate type from ScriptError.
    EXPECT_THROW(eval("NoSuchFunction(1)"), HostFault);
}

// Each right side would fail with "no vector 'nothing'" if it were evaluated.
TEST_F(Lang, ShortCircuitSkipsTheRightSide) {
    EXPECT_EQ(eval("ExistVec('nothing') && nothing > 1"), "0");
    EXPECT_EQ(eval("1 || nothing"), "1");
}

TEST_F(Lang, SyntaxErrorsNameTheLine) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"Echo 'a'\nif 1 then\nEcho 'b'\n", 2, "if without endif"},
        {"for i = 1 to 3\nnext j\n", 2, "does not match"},
        {"endwhile\n", 1, "endwhile without while"},
        {"Let x = (1 + 2\n", 1, "expected ')'"},
        {"Let = 3\n", 1, "bad let target"},
        {"Echo 'open\n", 1, "unterminated"},
        {"if 1 then\nelse\nelse\nendif\n", 3, "else without if"},
        {"exit for\n", 1, "outside a for loop"},
        {"Echo {1 +}\n", 1, "expected a value"},
    };
    // The expected line is where the fault is reported. An unclosed if is reported at the line
    // that opens it, not at the end of the text.
    for (const auto& [text, line, msg] : cases) {
        try {
            parseScript("s", text);
            ADD_FAILURE() << text << " parsed";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.line, line) << text;
            EXPECT_NE(std::string(e.what()).find(msg), std::string::npos) << text << ": " << e.what();
        }
    }
}

TEST_F(Lang, StatementsSplitOutsideQuotesAndBrackets) {
    // The ';' inside the quotes does not split. The ** comment swallows the rest of the text,
    // including the ';' after it and the Echo.
    auto s = splitStatements("let /ne global:sc= \"'a;b''c'\" ; open_sc /ne ; ** comment ; Echo 'x'");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "let /ne global:sc= \"'a;b''c'\"");
    EXPECT_EQ(s[1], "open_sc /ne");
    // A trailing ';' adds no empty statement, and a ';' inside braces does not split.
    EXPECT_EQ(splitStatements("editcut /ne;").size(), 1u);
    EXPECT_EQ(splitStatements("Echo {f(1;2)} ; x").size(), 2u);
}

TEST_F(Lang, WordsKeepQuotesAndBraces) {
    std::forward_list<std::string> owned;
    // "" inside double quotes becomes one quote, and braces in quoted text are kept as text. A
    // parenthesised group stays one word despite its space.
    auto w = splitWords(R"(  "a ""b"" {x}" 'c d' e{f}g /sw (1, 2))", 1, owned);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0].kind, Word::Kind::DoubleQuoted);
    EXPECT_EQ(w[0].text, "a \"b\" {x}");
    EXPECT_EQ(w[1].kind, Word::Kind::SingleQuoted);
    EXPECT_EQ(w[1].text, "c d");
    EXPECT_TRUE(w[2].hasBraces());
    EXPECT_EQ(w[3].text, "/sw");
    EXPECT_EQ(w[4].text, "(1, 2)");
}

// Both bounds are included. Step 0.25 from 0 reaches 1 exactly, giving five values. 1 to 0 with
// the default step runs no times.
TEST_F(Lang, LoopsIncludeBothEnds) {
    EXPECT_EQ(run("for i = 1 to 3\nEcho {i}\nnext\n"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(run("for i = 3 to 1 step -1 ; Echo {i} ; next i\n"), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(run("for i = 0 to 1 step 0.25\nEcho {i}\nnext\n"),
              (std::vector<std::string>{"0", "0.25", "0.5", "0.75", "1"}));
    EXPECT_TRUE(run("for i = 1 to 0\nEcho {i}\nnext\n").empty());
    EXPECT_EQ(run("Let k = 3\nwhile k > 0\nEcho {k}\nLet k = k - 1\nendwhile\n"),
              (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(Lang, IfChainsTakeTheFirstTrueBranch) {
    // The second elseif has no then and is still accepted. Arguments binds x to the first word
    // after the script name.
    const char* script =
        "Arguments x\nif x < 0 then\nEcho 'neg'\nelseif x = 0 then\nEcho 'zero'\nelseif x < 10\nEcho 'small'\nelse\nEcho 'big'\nendif\n";
    src.put("classify", script);
    for (auto [arg, want] : {std::pair{"-1", "neg"}, {"0", "zero"}, {"5", "small"}, {"50", "big"}}) {
        obs.echo.clear();
        in.runLine(std::string("classify ") + arg);
        ASSERT_EQ(obs.echo.size(), 1u) << arg;
        EXPECT_EQ(obs.echo[0], want);
    }
}

// v[3] on a two-element vector pads with 0, giving 1 2 0 7. Text written into an element turns the
// vector into text. s[2] on an unset name gives two empty elements before "c", hence the leading
// spaces.
TEST_F(Lang, ElementAssignmentGrowsAndConverts) {
    EXPECT_EQ(run("Let v = [1, 2]\nLet v[3] = 7\nEcho {v}\n"), (std::vector<std::string>{"1 2 0 7"}));
    EXPECT_EQ(run("Let v = [1, 2]\nLet v[0] = 'a'\nEcho {v}\n"), (std::vector<std::string>{"a 2"}));
    EXPECT_EQ(run("Let s[2] = 'c'\nEcho {s}\n"), (std::vector<std::string>{"  c"}));
}

// The Fail error ends both inner and its caller, and it is reported with the failing script's name
// and line.
TEST_F(Lang, FailuresUnwindUnlessNoerr) {
    src.put("inner", "Echo 'in'\nFail /value 1\nEcho 'after'\n");
    EXPECT_EQ(run("inner\nEcho 'outer'\n"), (std::vector<std::string>{"in"}));
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0], "inner:2: failed 1");
    // /noerr on the call stops the unwind and keeps the message for GetLastError.
    EXPECT_EQ(run("inner /noerr\nEcho {GetLastError()}\n"), (std::vector<std::string>{"in", "failed 1"}));
    EXPECT_TRUE(obs.errors.empty());
    // /noerr does not hide a fault.
    src.put("bad", "Unknown /noerr\n");
    run("bad /noerr\nEcho 'x'\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0], "bad:1: unknown command 'Unknown'");
}

// scriptFile maps a path to its text; null means no such file.
TEST_F(Lang, MistakesInAUsersFileFailItsExecuteOnly) {
    std::map<std::string, std::string> files{
        {"own.txt", "Echo 'a'\nEcoh 'b'\n"},
        {"open.txt", "if 1 then\n"},
        {"calls.txt", "bad\n"}};
    in.scriptFile = [&](const std::string& p) -> const std::string* {
        auto it = files.find(p);
        return it == files.end() ? nullptr : &it->second;
    };
    src.put("bad", "Unknown\n");
    // The user's own text: /noerr catches it and GetLastError says where.
    EXPECT_EQ(run("Execute /noerr own.txt\nEcho {GetLastError()}\n"),
              (std::vector<std::string>{"a", "unknown command 'Ecoh' (own.txt line 2)"}));
    EXPECT_EQ(run("Execute /noerr open.txt\nEcho {GetLastError()}\n"),
              (std::vector<std::string>{"syntax error: if without endif (open.txt line 1)"}));
    // Without /noerr it ends the caller as a script error would.
    run("Execute own.txt\nEcho 'after'\n");
    EXPECT_EQ(obs.errors, (std::vector<std::string>{"own.txt:2: unknown command 'Ecoh'"}));
    // A library script's fault stays a fault, even when a user's file called it.
    EXPECT_EQ(run("Execute /noerr calls.txt\nEcho 'after'\n"), std::vector<std::string>{});
    EXPECT_EQ(obs.errors, (std::vector<std::string>{"bad:1: unknown command 'Unknown'"}));
    // A file that is not there: /noerr catches it too.
    EXPECT_EQ(run("Execute /noerr missing.txt\nEcho {GetLastError()}\n"),
              (std::vector<std::string>{"Execute: cannot open script 'missing.txt'"}));
}

// groupVector reads ':name' vectors; setGroupVector must be set before they can be written. The
// name arrives without its colon.
TEST_F(Lang, GroupVectorsCanBeWritten) {
    std::map<std::string, vh::Value> group;
    in.groupVector = [&](const std::string& n) -> const vh::Value* {
        auto it = group.find(n);
        return it == group.end() ? nullptr : &it->second;
    };
    // Without a data group to hold it, the assignment fails as a script error.
    run("Let :power = 1\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_NE(obs.errors[0].find("there is no data group to hold :power"), std::string::npos);
    in.setGroupVector = [&](const std::string& n, vh::Value v) { group[n] = std::move(v); };
    EXPECT_EQ(run("Let :power = [1, 2] * 3\nEcho {:power}\n"), (std::vector<std::string>{"3 6"}));
    EXPECT_EQ(group.count("power"), 1u);
}

TEST_F(Lang, ExecuteTakesArgumentsWithTheName) {
    src.put("show", "Echo {$arg1} {$arg2} {ExistVec('$arg3')}\n");
    // A vector word is spread: its first element names the script and the rest become $arg1,
    // $arg2. Later words follow on, and $arg3 stays unset.
    EXPECT_EQ(run("Let w = ['show', 'one', 'two']\nExecute /ne {w}\n"), (std::vector<std::string>{"one two 0"}));
    EXPECT_EQ(run("Let w = ['show', 'one']\nExecute /ne {w} {'two'}\n"), (std::vector<std::string>{"one two 0"}));
    // /literal splits the text into the script name and its arguments.
    EXPECT_EQ(run("Execute /literal {'show a b'}\n"), (std::vector<std::string>{"a b 0"}));
}

TEST_F(Lang, NeNeverReachesAScript) {
    src.put("count", "Echo {ExistVec('$arg1')} {ExistVec('$arg2')} {ExistVec('$arg3')}\n");
    // /ne is dropped wherever it stands, even after an argument, so only 'a' and b reach the
    // script.
    EXPECT_EQ(run("count /ne 'a' /ne b\n"), (std::vector<std::string>{"1 1 0"}));
}

// Each run resets the logs, so each limit is checked by itself.
TEST_F(Lang, LimitsStopRunawayScripts) {
    in.limits.steps = 1000;
    run("while 1\nLet x = 1\nendwhile\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_NE(obs.errors[0].find("step budget"), std::string::npos);
    src.put("rec", "rec\n");
    in.limits.steps = 1000000;
    run("rec\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_NE(obs.errors[0].find("nested deeper"), std::string::npos);
    // A vector that outgrows the limit, element by element or at once.
    in.limits.vectorSize = 100;
    // v[500] is refused as an index past the limit of 100 before any growth.
    run("Let v = [1]\nLet v[500] = 2\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0], "t:2: index over the vector size limit");
    run("Let v = [1, 2, 3]\nwhile 1\nLet v = [v, v]\nendwhile\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_NE(obs.errors[0].find("t:3: vector over the size limit"), std::string::npos);
}

TEST_F(Lang, DeepNestingIsRefusedNotOverflowed) {
    // Expressions and blocks nested past their limits are syntax errors.
    std::string deep = "Let x = " + std::string(100000, '(') + "1\n";
    // A parse that nested this deep by recursion could overflow the stack, so the parser refuses
    // it as a ParseError instead.
    EXPECT_THROW(parseScript("s", deep), ParseError);
    EXPECT_THROW(parseScript("s", "Let x = " + std::string(100000, '-') + "1\n"), ParseError);
    std::string blocks;
    for (int i = 0; i < 5000; ++i) blocks += "if 1 then\n";
    EXPECT_THROW(parseScript("s", blocks), ParseError);
    // Within the limits, blocks and script calls together stay bounded at run time.
    in.limits.nesting = 50;
    std::string nested;
    for (int i = 0; i < 30; ++i) nested += "if 1 then\n";
    nested += "inner\n";
    for (int i = 0; i < 30; ++i) nested += "endif\n";
    src.put("inner", nested);
    run("inner\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_NE(obs.errors[0].find("nested deeper than 50 levels"), std::string::npos);
}

TEST_F(Lang, OverlongLinesAreRefused) {
    // The quotes and "Echo " push this line past kMaxLineLength, so the parser refuses the second
    // line.
    std::string line = "Echo '" + std::string(kMaxLineLength, 'x') + "'\n";
    try {
        parseScript("s", "Echo 'ok'\n" + line);
        ADD_FAILURE() << "parsed";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.line, 2);
        EXPECT_NE(std::string(e.what()).find("over the limit"), std::string::npos);
    }
    in.limits.lineLength = 50;
    // runLine returns false on the refused line, and nothing is echoed.
    EXPECT_FALSE(in.runLine("Echo '" + std::string(60, 'y') + "'"));
    EXPECT_TRUE(obs.echo.empty());
}

TEST_F(Lang, NamesFollowScopesThatChange) {
    // The same syntax node reads a global, then the local that hides it, then
    // the global again once the local is gone.
    in.setGlobal("g", Value::text("global"));
    // With k = 2 the Let creates a local over the global g. With k = 3 Unlet removes it, and the
    // same node reads the global again.
    EXPECT_EQ(run("for k = 1 to 3\nif k = 2 then\nLet g = 'local'\nendif\nif k = 3 then\nUnlet g\nendif\nEcho {g}\nnext k\n"),
              (std::vector<std::string>{"global", "local", "global"}));
    // Each run of a recursive script sees its own variables, also after the
    // inner runs return.
    src.put("down", "Arguments n\nLet here = n\nif n > 0 then\ndown {n - 1}\nendif\nEcho {here}\n");
    // down 2 recurses first and echoes afterwards, so the innermost value 0 comes first. Each
    // level keeps its own here.
    EXPECT_EQ(run("down 2\n"), (std::vector<std::string>{"0", "1", "2"}));
    // A reference writes the caller's variable, which the caller then reads.
    src.put("bump", "Arguments @x\nLet x = x + 1\nLet x = x & '!'\n");
    // The first bump turns v into 2, then "2!". The second fails on '2!' + 1, so only one echo
    // appears.
    EXPECT_EQ(run("Let v = 1\nbump @v\nEcho {v}\nbump @v\n"), (std::vector<std::string>{"2!"}));
    EXPECT_EQ(obs.errors.size(), 1u);  // '2!' + 1 needs numbers
}

TEST_F(Lang, CallSitesFollowTablesThatChange) {
    // A name that was a built-in function becomes a user function once one is
    // registered under it; a script replaced in the source runs its new text.
    reg.add(FunctionDef{"Pick", 1, 1, [](Interpreter&, const std::vector<Value>&) { return Value::text("builtin"); }});
    // @rv is the result the function returns.
    src.put("pick_script", "Arguments @rv x\nLet rv = 'user'\n");
    src.put("t2", "Echo {Pick(1)}\n");
    in.runLine("t2");
    in.registerUserFunction(UserFunction{"Pick", "pick_script", 1, 1});
    in.runLine("t2");
    src.put("pick_script", "Arguments @rv x\nLet rv = 'replaced'\n");
    in.runLine("t2");
    // The three echoes show the same call site reaching the built-in, then the user function, then
    // the script's new text.
    EXPECT_EQ(obs.echo, (std::vector<std::string>{"builtin", "user", "replaced"}));
    EXPECT_TRUE(obs.errors.empty());
}

TEST_F(Lang, WritesInPlaceLeaveCopiesAlone) {
    // Text appended where it stands, vectors written element by element and
    // vectors passed to scripts: every other holder keeps what it had.
    std::string grown = "ab1234567891011121314151617181920";
    // t keeps 'ab' and u keeps the grown text while s keeps changing. s & s must double only s.
    EXPECT_EQ(run("Let s = 'ab'\nLet t = s\nfor k = 1 to 20\nLet s = s & k\nnext\nLet u = s\nLet s = s & s\n"
                  "Echo {t} {u} {s}\n"),
              (std::vector<std::string>{"ab " + grown + " " + grown + grown}));
    src.put("poke", "Arguments p\nLet p[0] = 9\nEcho {p}\n");
    // Inside poke, p becomes 9 2 3 and is echoed, while the caller's v is unchanged. w's element
    // write leaves v alone.
    EXPECT_EQ(run("Let v = [1, 2, 3]\nLet w = v\nLet w[1] = 5\npoke v\nEcho {v} {w}\n"),
              (std::vector<std::string>{"9 2 3", "1 2 3 1 5 3"}));
}

TEST_F(Lang, VectorArithmeticInOnePassMatchesOperatorByOperator) {
    // Each element equals the same expression over that element's numbers
    // (the scalar path), exactly.
    const char* exprs[] = {"v * 2 + 1", "1 / v - v ^ 2 * u", "(v + u) * (v - u) / 3", "2 ^ v - u * v + v / u"};
    for (std::string e : exprs) {
        std::string scalar = e;
        // Rewrites v as a and u as b, so the scalar form reads the same elements. The Echo prints
        // 1 only when both results are exactly equal.
        for (char& c : scalar) c = c == 'v' ? 'a' : c == 'u' ? 'b' : c;
        std::string script = "Let v = [1, 2.5, -3, 4]\nLet u = [0.5, 7, 2, -1]\nLet w = " + e +
                             "\nfor k = 0 to 3\nLet a = v[k]\nLet b = u[k]\nEcho {w[k] = " + scalar + "}\nnext\n";
        EXPECT_EQ(run(script), (std::vector<std::string>{"1", "1", "1", "1"})) << e;
    }
    // Hand-worked: v*2+1 and a mixed tree.
    EXPECT_EQ(run("Let v = [1, 2, 3]\nLet w = v * 2 + 1\nEcho {w}\n"), (std::vector<std::string>{"3 5 7"}));
    // Per element: 1*4 - 1/4 + 1 = 4.75, 2*2 - 2/2 + 1 = 4, 4*1 - 4/1 + 1 = 1.
    EXPECT_EQ(run("Let v = [1, 2, 4]\nLet u = [4, 2, 1]\nLet w = v * u - v / u + 1\nEcho {w}\n"),
              (std::vector<std::string>{"4.75 4 1"}));
    // The target as an operand, and faults as the operators report them.
    EXPECT_EQ(run("Let v = [1, 2]\nLet v = v * v + v\nEcho {v}\n"), (std::vector<std::string>{"2 6"}));
    run("Let v = [1, 2]\nLet u = [1, 2, 3]\nLet w = v * u + 1\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0], "t:3: operator *: vectors of different lengths (2 and 3)");
    run("Let v = [1, 2]\nLet w = [0]\nLet w = v * nothing + 1\nEcho {w}\n");
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0], "t:3: no vector 'nothing'");
}

TEST_F(Lang, ArithmeticFollowsOperandsThatChangeKind) {
    // The same statement on numbers, then on a vector, then on text: the
    // quick paths for numbers and for whole vectors give way each time.
    const char* script =
        "Let x = 1\nfor k = 1 to 100\nif k = 99 then\nLet x = [1, 2]\nendif\nif k = 100 then\nLet x = 'a'\nendif\n"
        "Let y = x * 2 + 1\nif k > 97 then\nEcho {y}\nendif\nnext\n";
    EXPECT_EQ(run(script), (std::vector<std::string>{"3", "3 5"}));
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0], "t:9: operator * needs numbers, not text");
    // Conditions on sums compare the sums.
    EXPECT_EQ(run("Let a = 2\nLet b = 3\nif a * b - 1 = 5 then\nEcho 'yes'\nendif\nwhile a + 1 < b * 2\nLet a = a + 1\nendwhile\n"
                  "Echo {a}\n"),
              (std::vector<std::string>{"yes", "5"}));
}
