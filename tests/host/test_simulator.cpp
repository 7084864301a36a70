// The simulator model: analyses read from a netlist, and the prepared engine.
#include <gtest/gtest.h>

#include "lang/errors.h"
#include "services/simulator/simulator.h"

namespace {

using vh::Analysis;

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
