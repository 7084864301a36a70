// The ngspice engine on real simulations: what the scenarios cannot reach
// (the time limit, design checks, sweeps, netlists without .end).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <thread>

#include "core/host.h"
#include "lang/interp.h"
#include "services/simulator/ngspice_engine.h"

namespace {

// Builds a request with a fixed netlist path and work directory. With check set, the engine only
// parses the circuit: the last tests show a design check yields no vectors.
vh::RunRequest request(const std::string& netlist, bool check = false) {
    vh::RunRequest r;
    r.netlistPath = "C:\\Sandbox\\t.net";
    r.netlist = netlist;
    r.workDir = "C:\\Sandbox";
    r.check = check;
    return r;
}

// Two equal 1k resistors across a 10 V source, so Out sits at 5 V. Each caller appends its own
// analysis line, and adds or leaves out .end.
const char* const kDivider = "* divider\nV1 In 0 10\nR1 In Out 1k\nR2 Out 0 1k\n";

TEST(NgspiceEngine, ARunOverTheTimeLimitIsHaltedAndTheNextRunStartsAfresh) {
    // The limit is 0.2 s, but the transient asks for 10 s of circuit time in 1 ns steps, so it
    // cannot finish in time and must be halted.
    vh::NgspiceEngine slow(0.2);
    vh::RunOutcome o = slow.run(request("* slow\nV1 N1 0 SIN(0 1 1k)\nR1 N1 N2 1k\nC1 N2 0 1u\n.tran 1n 10 0 1n\n.end\n"));
    EXPECT_EQ(o.status, "SimErrors");
    EXPECT_EQ(o.message, "the simulation ran over the time limit of 0.2 s and was halted");
    EXPECT_TRUE(o.results.vectors.empty());

    // A separate default engine runs the divider. Its results must hold none of the halted run's
    // node N2.
    vh::NgspiceEngine engine;
    o = engine.run(request(std::string(kDivider) + ".op\n.end\n"));
    ASSERT_EQ(o.status, "Complete") << o.message << "\n" << o.listText;
    EXPECT_EQ(o.analysis, "Operating point");
    // The netlist spells the node 'Out', and the results must keep that spelling rather than
    // ngspice's lower-cased 'out'.
    ASSERT_NE(o.results.vector("Out"), nullptr) << "the netlist's spelling, not ngspice's 'out'";
    double out = 0;
    // Index 0 is the single operating-point value: 10 V * 1k / (1k + 1k) = 5 V.
    o.results.vector("Out")->numberAt(0, out);
    EXPECT_NEAR(out, 5, 1e-9);
    EXPECT_EQ(o.results.vector("N2"), nullptr) << "nothing of the halted run is left";
}

// A run interrupted while it runs (Ctrl-C at the shell) is paused with its
// circuit loaded; Resume finishes it with every point; a paused run that is
// reset leaves nothing for a Resume.
TEST(NgspiceEngine, AnInterruptedRunIsPausedAndResumesToItsEnd) {
    // The ladder has 100 RC sections of 100 ohm and 1 nF. It is still running when the interrupt
    // arrives at 300 ms.
    std::string ladder = "* ladder\nV1 n0 0 PULSE(0 1 1u 1n 1n 1 2)\n";
    for (int k = 1; k <= 100; ++k)
        ladder += "R" + std::to_string(k) + " n" + std::to_string(k - 1) + " n" + std::to_string(k) + " 100\nC" +
                  std::to_string(k) + " n" + std::to_string(k) + " 0 1n\n";
    // With .options interp, the saved points fall on the 1 ns grid, so a whole run has 100u / 1n +
    // 1 = 100001 points.
    ladder += ".options interp\n.tran 1n 100u\n.end\n";
    vh::NgspiceEngine engine;
    // Clearing the flag first keeps an interrupt left from earlier from pausing the run at once.
    // The thread raises the flag while the run is under way.
    vh::Interpreter::clearInterrupt();
    std::thread press([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        vh::Interpreter::interrupt();
    });
    vh::RunOutcome o = engine.run(request(ladder));
    press.join();
    // Cleared again so that Resume and later runs are not interrupted too.
    vh::Interpreter::clearInterrupt();
    ASSERT_EQ(o.status, "Paused") << o.message;
    EXPECT_TRUE(o.results.vectors.empty());
    o = engine.resume(request(ladder));
    ASSERT_EQ(o.status, "Complete") << o.message;
    ASSERT_NE(o.results.vector("n100"), nullptr);
    EXPECT_EQ(o.results.vector("n100")->size(), 100001u) << "the whole run, not the part before the pause";
    // Once the run has completed, a second resume has nothing to continue and throws.
    EXPECT_THROW(engine.resume(request(ladder)), vh::ScriptError) << "nothing is paused any more";

    std::thread again([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        vh::Interpreter::interrupt();
    });
    o = engine.run(request(ladder));
    again.join();
    vh::Interpreter::clearInterrupt();
    ASSERT_EQ(o.status, "Paused");
    // Reset drops the paused circuit. Resume then throws, and the next run starts from nothing.
    engine.reset();
    EXPECT_THROW(engine.resume(request(ladder)), vh::ScriptError);
    o = engine.run(request(std::string(kDivider) + ".op\n.end\n"));
    EXPECT_EQ(o.status, "Complete") << "a reset engine runs the next circuit afresh";
}

// Through the host: the paused run is the simulator's status, and Resume
// finishes it into a data group as any run.
TEST(NgspiceEngine, TheHostResumesAPausedRunIntoANewGroup) {
    vh::Host host(SCRIPTDLL_PATH);
    // The host's simulator gets a real ngspice engine, so that "run" and "Resume" go through it.
    host.models.get<vh::Simulator>().engine = std::make_unique<vh::NgspiceEngine>();
    std::string ladder = "* ladder\nV1 n0 0 PULSE(0 1 1u 1n 1n 1 2)\n";
    for (int k = 1; k <= 100; ++k)
        ladder += "R" + std::to_string(k) + " n" + std::to_string(k - 1) + " n" + std::to_string(k) + " 100\nC" +
                  std::to_string(k) + " n" + std::to_string(k) + " 0 1n\n";
    ladder += ".options interp\n.tran 1n 100u\n.end\n";
    // The netlist is stored in the workbench files so that "run /file ladder.net" can find it by
    // name.
    host.wb.files.write(host.wb.files.key("ladder.net"), ladder);
    vh::Interpreter::clearInterrupt();
    std::thread press([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        vh::Interpreter::interrupt();
    });
    host.runLine("run /file ladder.net");
    press.join();
    vh::Interpreter::clearInterrupt();
    EXPECT_EQ(host.models.get<vh::Simulator>().status, "Paused");
    // While the run is paused, only the global group exists. A group is made only when the run
    // completes.
    EXPECT_EQ(host.data.names(), (std::vector<std::string>{"global"})) << "no group while paused";
    ASSERT_TRUE(host.runLine("Resume"));
    EXPECT_EQ(host.models.get<vh::Simulator>().status, "Complete");
    ASSERT_NE(host.data.vector("n100"), nullptr);
    EXPECT_EQ(host.data.vector("n100")->size(), 100001u);
    // The finished transient lands in a new group named tran1.
    EXPECT_EQ(host.data.currentName(), "tran1");
}

TEST(NgspiceEngine, ADcSweepHasItsSourceVoltageAsTheScaleAndANetlistNeedsNoEnd) {
    vh::NgspiceEngine engine;
    // This netlist has no .end line, yet it must still run. Sweeping 0 to 10 in steps of 1 gives
    // 11 points; at V1 = 10, Out is 5.
    vh::RunOutcome o = engine.run(request(std::string(kDivider) + ".dc V1 0 10 1\n"));
    ASSERT_EQ(o.status, "Complete") << o.message;
    EXPECT_EQ(o.analysis, "DC");
    const vh::Value* sweep = o.results.vector("v-sweep");
    const vh::Value* out = o.results.vector("Out");
    ASSERT_TRUE(sweep && out);
    EXPECT_EQ(sweep->units(), "V");
    EXPECT_EQ(sweep->size(), 11u);
    EXPECT_EQ(o.results.vectors.front().first, "v-sweep") << "the scale comes first";
    double last = 0;
    out->numberAt(10, last);
    EXPECT_NEAR(last, 5, 1e-9);
    // Each result vector is paired with the name of its scale.
    EXPECT_EQ(o.results.xNames, (std::vector<std::pair<std::string, std::string>>{
                                    {"In", "v-sweep"}, {"Out", "v-sweep"}, {"V1#p", "v-sweep"}}));
}

TEST(NgspiceEngine, ADesignCheckParsesTheCircuitOnly) {
    vh::NgspiceEngine engine;
    vh::RunOutcome ok = engine.run(request(std::string(kDivider) + ".tran 1u 1m\n.end\n", true));
    EXPECT_EQ(ok.status, "Complete") << ok.message;
    EXPECT_TRUE(ok.results.vectors.empty());
    // Q1 names a model that the netlist never defines, so the check alone must report an error.
    vh::RunOutcome bad = engine.run(request("* bad\nV1 N1 0 1\nQ1 N1 N1 0 NOMODEL\n.op\n.end\n", true));
    EXPECT_EQ(bad.status, "SimErrors");
    EXPECT_NE(bad.message.find("Error"), std::string::npos) << bad.message;
    EXPECT_NE(bad.listText.find("nomodel"), std::string::npos) << "the list holds ngspice's output";
}

}  // namespace

namespace {

// Returns the magnitude of sample k, or -1 when the vector is missing, so a missing vector fails
// the comparison instead of dereferencing null.
double at(const vh::Value* v, std::size_t k) { return v ? std::abs(std::complex<double>(v->real(k), v->imag(k))) : -1; }

}  // namespace

// The workbench's swept analyses, run point by point: a diode driven by a
// swept current has the small-signal resistance n Vt / I at each point, and
// the operating point of the first point comes with the AC sweep.
TEST(NgspiceEngine, SweptAnalysesRunPointByPoint) {
    vh::NgspiceEngine engine;
    // idc is swept one point per decade from 1u to 1m, giving 4 points. With an AC magnitude of 1,
    // the voltage at A equals the diode's small-signal resistance at each point.
    vh::RunOutcome o = engine.run(request("* diode\nI1 0 A {idc} AC 1\nD1 A 0 DX\n.model DX D(IS=1e-14 N=1)\n"
                                          ".AC PARAM=idc DEC 1 1u 1m F=0\n.end\n"));
    ASSERT_EQ(o.status, "Complete") << o.message << "\n" << o.listText;
    EXPECT_EQ(o.analysis, "AC");
    const vh::Value* scale = o.results.vector("idc");
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->size(), 4u);
    const vh::Value* a = o.results.vector("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 4u);
    EXPECT_TRUE(a->isComplex());
    const double vt = 0.0258520;  // kT/q at 27 C
    // At 1 uA, the expected magnitude is 0.025852 / 1e-6, about 25852, checked to within 1%.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(at(a, k), vt / scale->real(k), 0.01 * vt / scale->real(k)) << k;
    ASSERT_TRUE(o.operatingPoint.has_value());
    // The first point's bias is Vt ln(I / IS) = 0.025852 * ln(1e8), about 0.476 V.
    EXPECT_NEAR(at(o.operatingPoint->vector("A"), 0), vt * std::log(1e-6 / 1e-14), 0.005);

    // A source's DC value swept: the scale is v-sweep in volts.
    o = engine.run(request(std::string(kDivider) + ".DC V1 LIST 2 4 8\n.end\n"));
    ASSERT_EQ(o.status, "Complete") << o.message << "\n" << o.listText;
    EXPECT_EQ(o.analysis, "DC");
    ASSERT_NE(o.results.vector("v-sweep"), nullptr);
    EXPECT_EQ(o.results.vector("v-sweep")->units(), "V");
    // (2 << k) / 2.0 gives 2, 4, 8 halved, which is 1, 2, 4: the divider's output for each listed
    // source value.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(at(o.results.vector("Out"), k), (2 << k) / 2.0, 1e-9);
    // A DC sweep comes without an operating point.
    EXPECT_FALSE(o.operatingPoint.has_value());

    // A malformed sweep runs nothing.
    o = engine.run(request(std::string(kDivider) + ".DC R1 LIST 2 4\n.end\n"));
    EXPECT_EQ(o.status, "SimErrors");
    // R1 is a resistor, so the sweep is rejected before anything runs, and the message quotes the
    // analysis line.
    EXPECT_EQ(o.message, "the analysis '.DC R1 LIST 2 4': 'R1' is not a voltage or current source of the netlist");
}
