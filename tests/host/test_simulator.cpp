// The simulator model: analyses read from a netlist, and the prepared engine.
#include <gtest/gtest.h>

#include "lang/errors.h"
#include "services/simulator/ngspice_dialect.h"
#include "services/simulator/simulator.h"

namespace {

using vh::Analysis;

// Only dot lines naming an analysis are kept, in netlist order, with the kind in capitals whatever
// case it was written in; leading spaces are allowed. Words are paired with known parameter names,
// and a word beyond them is named by its position: in .dc V1 0 5 0.1 extra it is the fifth, so p5.
TEST(Simulator, AnalysesAreReadFromTheNetlistsDotLines) {
    const std::string netlist =
        "* RC\nR1 N1 N2 1k\n.TRAN 1u 5m\n.ac dec 10 1 1meg\n.options reltol=1e-4\n"
        ".noise V(out) V1 dec 5 10 100k\n  .op\n.dc V1 0 5 0.1 extra\n.lib models.lib\n";
    std::vector<Analysis> a = vh::readAnalyses(netlist);
    ASSERT_EQ(a.size(), 5u) << ".options and .lib are no analyses";
    EXPECT_EQ(a[0].kind, "TRAN");
    EXPECT_EQ(a[0].params, (std::vector<std::pair<std::string, std::string>>{{"tstep", "1u"}, {"tstop", "5m"}}));
    EXPECT_EQ(a[1].kind, "AC");
    EXPECT_EQ(a[1].params.back(), (std::pair<std::string, std::string>{"fstop", "1meg"}));
    EXPECT_EQ(a[2].params.front(), (std::pair<std::string, std::string>{"output", "V(out)"}));
    EXPECT_EQ(a[3].kind, "OP");
    EXPECT_TRUE(a[3].params.empty());
    EXPECT_EQ(a[4].params.back(), (std::pair<std::string, std::string>{"p5", "extra"})) << "words past the known ones";
    EXPECT_EQ(vh::analysisTitle("TRAN"), "Transient");
    EXPECT_EQ(vh::analysisTitle("OP"), "Operating point");
}

// Prepared outcomes are handed out one per run, in order, and every netlist given is recorded.
// Traced: a takes the first outcome, and the check b returns Complete without taking one. c takes
// the second outcome, whose status is SimErrors. The next run has none left and throws, yet c is
// recorded again.
TEST(Simulator, ThePreparedEngineGivesItsResultsInOrderAndKeepsEachNetlist) {
    vh::PreparedEngine e;
    vh::RunOutcome first, second;
    first.analysis = "Transient";
    second.status = "SimErrors";
    e.runs = {first, second};
    vh::RunRequest r;
    r.netlistPath = "C:\\Sandbox\\design.net";
    r.netlist = "a";
    EXPECT_EQ(e.run(r).analysis, "Transient");
    r.check = true;
    r.netlist = "b";
    EXPECT_EQ(e.run(r).status, "Complete") << "a design check uses no prepared result";
    r.check = false;
    r.netlist = "c";
    EXPECT_TRUE(e.run(r).failed());
    EXPECT_THROW(e.run(r), vh::HostFault) << "no result left: a fault of the scenario";
    EXPECT_EQ(e.received, (std::vector<std::string>{"a", "b", "c", "c"}));
}

}  // namespace

// The netlist dialect a real engine is given: swept analyses read into plans,
// the workbench's marks made harmless, library models and global parameters
// supplied.
TEST(NgspiceDialect, SweptAnalysesBecomePlans) {
    // Each row gives the line and whether it is AC. It also gives whether a parameter rather than
    // a device is swept, the name swept, the values a LIST or OCT row fixes, and the frequency set
    // by F=.
    struct Case {
        const char* line;
        bool ac, parameter;
        const char* target;
        std::vector<double> values;
        double frequency;
    };
    // In the OCT row, one point per octave from 1 to 8 gives 1, 2, 4, 8. Spaces around each = are
    // accepted, and F = 1k reads as 1000.
    const std::vector<Case> cases = {
        {".AC PARAM=v2dc LIN 10 1u 10 F=0", true, true, "v2dc", {}, 0},
        {".AC DEVICE=v3 DEC 20 1u 100m F=0", true, false, "v3", {}, 0},
        {".DC v3 DEC 10 1u 10m", false, false, "v3", {}, 0},
        {".dc PARAM=gain LIST 0.05 0.15 0.5", false, true, "gain", {0.05, 0.15, 0.5}, 0},
        {".AC PARAM = g OCT 1 1 8 F = 1k", true, true, "g", {1, 2, 4, 8}, 1000},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"* t", "V3 a 0 1m AC 1", "R1 a 0 1k", c.line};
        vh::SweepPlan plan;
        std::string error;
        ASSERT_TRUE(vh::findSweep(lines, plan, error)) << c.line;
        EXPECT_EQ(error, "") << c.line;
        EXPECT_EQ(plan.ac, c.ac) << c.line;
        EXPECT_EQ(plan.parameter, c.parameter) << c.line;
        EXPECT_EQ(plan.target, c.target) << c.line;
        // line counts from zero within lines: the title, V3 and R1 come first, so 3.
        EXPECT_EQ(plan.line, 3u);
        EXPECT_DOUBLE_EQ(plan.frequency, c.frequency) << c.line;
        if (!c.values.empty()) {
            ASSERT_EQ(plan.values.size(), c.values.size()) << c.line;
            for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_NEAR(plan.values[k], c.values[k], 1e-12) << c.line;
        }
    }
    // LIN 10 from 1u to 10 ends on 10; DEC 20 over five decades is 101 points
    // ending on 100m exactly and passing 1m; DEC 10 over four decades 41.
    std::string error;
    // Traced: LIN 10 spreads ten points with both ends included. DEC 20 over five decades takes
    // 100 steps, so 101 points, and point 60 is three decades above 1u, at 1m. DEC 10 over four
    // decades gives 41 points.
    auto lin = vh::sweepValues({"LIN", "10", "1u", "10"}, error);
    ASSERT_EQ(lin.size(), 10u);
    EXPECT_DOUBLE_EQ(lin.front(), 1e-6);
    EXPECT_DOUBLE_EQ(lin.back(), 10);
    auto dec = vh::sweepValues({"DEC", "20", "1u", "100m"}, error);
    ASSERT_EQ(dec.size(), 101u);
    EXPECT_DOUBLE_EQ(dec.back(), 0.1);
    EXPECT_NEAR(dec[60], 1e-3, 1e-15);
    EXPECT_EQ(vh::sweepValues({"DEC", "10", "1u", "10m"}, error).size(), 41u);

    // ngspice's own forms are no plans.
    for (const char* own : {".dc V3 0 1k 5", ".ac dec 10 1 1meg", ".AC LIN 1 0 0", ".op"}) {
        vh::SweepPlan plan;
        EXPECT_FALSE(vh::findSweep({"* t", "V3 a 0 1", own}, plan, error)) << own;
    }
}

TEST(NgspiceDialect, AMalformedSweepIsAnErrorNamingItsLine) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {".AC PARAM=x LIN 10 1u F=0", "the analysis '.AC PARAM=x LIN 10 1u F=0': LIN needs the number of points, start and stop"},
        {".AC PARAM=x DEC 10 0 1", "the analysis '.AC PARAM=x DEC 10 0 1': DEC needs 0 < start <= stop"},
        {".DC R1 LIN 3 1 2", "the analysis '.DC R1 LIN 3 1 2': 'R1' is not a voltage or current source of the netlist"},
        {".AC DEVICE=v9 LIN 2 0 1", "the analysis '.AC DEVICE=v9 LIN 2 0 1': 'v9' is not a voltage or current source of the netlist"},
        {".AC PARAM=x SPOT 1 2 3", "the analysis '.AC PARAM=x SPOT 1 2 3': the sweep needs LIN, DEC, OCT or LIST"},
        {".DC PARAM=x LIST 1 two", "the analysis '.DC PARAM=x LIST 1 two': 'two' is not a number"},
        {".AC PARAM=x LIN 2.5 0 1 F=0", "the analysis '.AC PARAM=x LIN 2.5 0 1 F=0': the number of points must be a whole number from 1"},
    };
    // findSweep still returns true for a malformed sweep line and puts the reason in error, after
    // the line quoted whole.
    for (const auto& [line, message] : cases) {
        vh::SweepPlan plan;
        std::string error;
        EXPECT_TRUE(vh::findSweep({"* t", "V1 a 0 1", "R1 a 0 1", line}, plan, error)) << line;
        EXPECT_EQ(error, message);
    }
    vh::SweepPlan plan;
    std::string error;
    // A sweep next to another analysis, here .op, is refused even though the sweep line itself is
    // well formed.
    EXPECT_TRUE(vh::findSweep({"* t", "V1 a 0 1", ".op", ".DC PARAM=x LIST 1 2"}, plan, error));
    EXPECT_EQ(error, "the analysis '.DC PARAM=x LIST 1 2': the ngspice engine runs a swept analysis alone");
}

TEST(NgspiceDialect, LinesOnlyTheWorkbenchReadsAreMadeHarmless) {
    // *# would be an ngspice command line; a word starting with $ a comment.
    EXPECT_EQ(vh::inNgspiceDialect("*#VELDRANE"), "* #VELDRANE");
    EXPECT_EQ(vh::inNgspiceDialect("*# shell rm -rf x"), "* # shell rm -rf x");
    // A word beginning with $$ gains a leading underscore, and on this X line the text from
    // pinnames: on is gone too. The $ inside X$ARB1 is not at a word's start and stays.
    EXPECT_EQ(vh::inNgspiceDialect("X$ARB1 a b out $$arbsourceARB1 pinnames: N1 N2 OUT "), "X$ARB1 a b out _$$arbsourceARB1");
    EXPECT_EQ(vh::inNgspiceDialect(".subckt $$arbsourceARB1 N1 N2 OUT"), ".subckt _$$arbsourceARB1 N1 N2 OUT");
    EXPECT_EQ(vh::inNgspiceDialect("* a $comment"), "* a $comment");
    EXPECT_EQ(vh::inNgspiceDialect("R1 a b 1k"), "R1 a b 1k");
}

// Used names match the lower-case keys without regard to case, and a definition brings in what it
// uses: AMP pulls in QX. Both go just before .end. DMINE is skipped because the netlist defines it
// itself.
TEST(Simulator, LibraryModelsTheNetlistUsesAreAddedBeforeItsEnd) {
    const std::map<std::string, std::vector<std::string>> defs = {
        {"amp", {".subckt AMP in out", "Q1 out in 0 QX", ".ends"}},
        {"qx", {".model QX NPN (BF=100)"}},
        {"dmine", {".model DMINE D"}},
        {"unused", {".model UNUSED D"}},
    };
    // AMP is used and brings QX; DMINE is defined by the netlist itself.
    EXPECT_EQ(vh::withLibraryModels("* t\nX1 a b AMP\nD1 b 0 DMINE\n.model dmine D(IS=1n)\n.op\n.end\n", defs),
              "* t\nX1 a b AMP\nD1 b 0 DMINE\n.model dmine D(IS=1n)\n.op\n.subckt AMP in out\nQ1 out in 0 QX\n.ends\n"
              ".model QX NPN (BF=100)\n.end\n");
    const std::string none = "* t\nR1 a 0 1k\n.op\n";
    EXPECT_EQ(vh::withLibraryModels(none, defs), none);
}

// Brace names that are not defined by .param and not followed by ( are looked up. Each one found
// becomes a .param line right after the title line. sense, unknown to the lookup, is left alone,
// and a netlist already defining gain gains nothing.
TEST(Simulator, ParametersLeftToGlobalVariablesAreSupplied) {
    auto value = [](const std::string& name) -> std::optional<double> {
        if (vh::iequals(name, "gain")) return 2.5;
        if (name == "rload") return 1000;
        return std::nullopt;
    };
    // gain and rload from globals; width is defined; max is a function; sense has no global.
    EXPECT_EQ(vh::withGlobalParameters("* t\nE1 o 0 i 0 {gain*max(1,width)}\nR1 o 0 {rload}\nR2 o 0 {sense}\n.param width=2\n", value),
              "* t\n.param gain=2.5\n.param rload=1000\nE1 o 0 i 0 {gain*max(1,width)}\nR1 o 0 {rload}\nR2 o 0 {sense}\n.param width=2\n");
    EXPECT_EQ(vh::withGlobalParameters("* t\n.param gain=1\nE1 o 0 i 0 {gain}\n", value), "* t\n.param gain=1\nE1 o 0 i 0 {gain}\n");
}
