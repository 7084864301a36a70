// Probing the schematic: which net, pin and wire piece a probe point finds,
// the currents a wire carries, a net's pins in naming order, and expression
// texts that name data vectors with '#'.
#include "builtin_fixture.h"
#include "services/schematic/schematic_family.h"

using namespace vh;

namespace {

Instance inst(int handle, const char* symbol, const char* ref, Point at, std::vector<Pin> pins) {
    Instance i;
    i.handle = handle;
    i.symbol = symbol;
    if (*ref) i.props.set("ref", ref);
    i.at = at;
    i.pins = std::move(pins);
    return i;
}

Pin pin(const char* name, long x, long y) { return Pin{name, "", x, y}; }

// V1 (0,0) to R1 (40,-40) to the node of C1, Q1's collector; ground below;
// Q1's base meets R2 with no wire; a terminal on the input.
Schematic circuit() {
    Schematic s;
    s.instances = {inst(1, "vsrc", "V1", {0, 0}, {pin("P", 0, -20), pin("N", 0, 20)}),
                   inst(2, "res", "R1", {40, -40}, {pin("1", -20, 0), pin("2", 20, 0)}),
                   inst(3, "cap", "C1", {80, 0}, {pin("1", 0, -20), pin("2", 0, 20)}),
                   inst(4, "npn", "Q1", {120, 0}, {pin("C", 0, -20), pin("B", -20, 0), pin("E", 0, 20)}),
                   inst(5, "res", "R2", {80, 0}, {pin("1", -20, 0), pin("2", 20, 0)}),
                   inst(6, "gnd", "", {60, 40}, {pin("1", 0, 0)}),
                   inst(7, "terminal", "", {0, -40}, {pin("1", 0, 0)})};
    for (auto& i : s.instances)
        for (std::size_t k = 0; k < i.pins.size(); ++k) i.pins[k].number = std::to_string(k + 1);
    s.wires = {{{0, -20}, {0, -40}}, {{0, -40}, {20, -40}}, {{60, -40}, {120, -40}}, {{80, -40}, {80, -20}},
               {{120, -40}, {120, -20}}, {{0, 20}, {0, 40}}, {{0, 40}, {120, 40}}, {{80, 20}, {80, 40}},
               {{120, 20}, {120, 40}}};
    s.buses = {Bus{"D", {{{200, -80}, {300, -80}}}}};
    return s;
}

class Probing : public vhtest::BuiltinTest {
protected:
    Desktop d;
    ProbeState probe;
    Probing() { registerProbing(registry, wb, d, probe); }
    Schematic& open(Schematic s) {
        Window& w = d.open("Schematic");
        w.schematics = {std::move(s)};
        w.current = 0;
        return w.schematics[0];
    }
    void at(double x, double y) {
        probe.has = true;
        probe.x = x;
        probe.y = y;
    }
    std::string all(const std::string& expr) {
        Value v = eval(expr);
        std::string out;
        for (std::size_t i = 0; i < v.size(); ++i) out += (i ? " " : "") + v.textAt(i);
        return out;
    }
    std::string failure(const std::string& expr) {
        try {
            eval(expr);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "";
    }
};

TEST(Nets, WiresTakeTheNetsTheyJoinAndWiresAloneComeLast) {
    Schematic s = circuit();
    s.wires.push_back({{300, 300}, {320, 300}});
    Nets n = computeNets(s);
    EXPECT_EQ(n.pins[3], (std::vector<std::string>{"N2", "N3", "0"}));
    EXPECT_EQ(n.pins[4][0], "N4");
    EXPECT_EQ(n.wires, (std::vector<std::string>{"N1", "N1", "N2", "N2", "N2", "0", "0", "0", "0", "N5"}));
}

TEST_F(Probing, NearestNetPinsWiresAndBuses) {
    open(circuit());
    const std::pair<Point, const char*> cases[] = {
        {{100, -40}, "N2 N2 0"},   // on w3
        {{10, -40}, "N1 N1 0"},    // on w2
        {{100, 0}, "N3 N3 0"},     // two pins, no wire
        {{30, 40}, "0 0 0"},       // ground
        {{60, -10}, "N4 N4 0"},    // R2.1 at 10 beats C1.1 and w3 (both 20 away)
        {{250, -75}, "D D 1"},     // a bus wire
        {{500, 500}, ""},          // nothing within 20
    };
    for (auto [p, want] : cases) {
        at(p.x, p.y);
        EXPECT_EQ(all("GetNearestNet()"), want) << p.x << "," << p.y;
    }
    probe.has = false;
    EXPECT_EQ(all("GetNearestNet()"), "");
}

TEST_F(Probing, HierarchyAndNetlistingChangeTheNames) {
    Schematic& s = open(circuit());
    s.reference = "U3";
    at(100, -40);
    EXPECT_EQ(all("GetNearestNet()"), "N2 U3.N2 0");
    at(30, 40);
    EXPECT_EQ(all("GetNearestNet()"), "0 0 0");
    at(118, -22);
    EXPECT_EQ(all("PinName('distance')"), "U3.Q1#C 2.828427125");
    s.netlisted = false;
    EXPECT_EQ(all("PinName('distance')"), " 2.828427125");
    at(100, -40);
    EXPECT_EQ(all("GetNearestNet()"), "  0");
    EXPECT_EQ(failure("Branch()"), "Branch: the schematic has not been netlisted");
}

TEST_F(Probing, PinNameTakesReferencedPinsOnly) {
    Schematic& s = open(circuit());
    at(100, 0);
    EXPECT_EQ(all("PinName('distance')"), "Q1#B 0");
    EXPECT_EQ(all("PinName('property', 'handle')"), "4 2 5 2");
    at(0, -40);  // the terminal's pin is here, but it has no reference: V1.P is nearest
    EXPECT_EQ(all("PinName('distance')"), "V1#P 20");
    s.instances[3].pinCurrents = {"Q1.VPRB$1#p"};
    at(118, -22);
    EXPECT_EQ(all("PinName('distance')"), "Q1.VPRB$1#p 2.828427125");
    probe.has = false;
    EXPECT_EQ(all("PinName('distance')"), " 0");
    EXPECT_EQ(all("PinName('property', 'handle')"), "");
}

TEST_F(Probing, ConnectedPinsMostPinsFirst) {
    open(circuit());
    EXPECT_EQ(all("GetConnectedPins([60, -40], 'handle')"), "4 C 2 2 3 1");
    EXPECT_EQ(all("GetConnectedPins([0, -40], 'handle')"), "1 P 2 1 7 1");
    EXPECT_EQ(all("GetConnectedPins([100, -40], 'handle')"), "4 C 2 2 3 1");  // inside a wire
    EXPECT_EQ(all("GetConnectedPins([100, -39], 'handle')"), "");
    EXPECT_EQ(all("NetWires('N2')"), "3 4 5");
    EXPECT_EQ(all("NetWires('N3')"), "");
    EXPECT_EQ(all("WirePoints(4)"), "80 -40 80 -20");
    EXPECT_EQ(failure("WirePoints(10)"), "WirePoints: no wire has id 10");
}

TEST_F(Probing, BranchSumsThePinsBeyondThePiece) {
    Schematic& s = open(circuit());
    const std::pair<Point, const char*> cases[] = {
        {{100, -40}, "Q1#C"},       // w3 beyond its join with w4
        {{70, -40}, "C1#1+Q1#C"},   // w3 before the join
        {{80, -30}, "C1#1"},        // w4
        {{10, -40}, "R1#1"},        // w2: the terminal has no reference
        {{5, -30}, "R1#1"},         // w1: the terminal beyond it has no reference
        {{45, 0}, "-R2#1"},         // a stub ending nowhere: R2.1 is behind its first end
        {{30, 40}, "C1#2+Q1#E"},    // w7 from (20..60) split at the gnd pin and at w8's end
    };
    s.wires.push_back({{60, 0}, {40, 0}});
    for (auto [p, want] : cases) {
        at(p.x, p.y);
        EXPECT_EQ(all("Branch()"), want) << p.x << "," << p.y;
    }
    at(500, 500);
    EXPECT_EQ(failure("Branch()"), "Branch: no wire is near the probe point");
    s.wires.push_back({{400, 0}, {420, 0}});
    at(410, 0);
    EXPECT_EQ(failure("Branch()"), "Branch: no pin is connected to the wire");
    // A loop: a second wire alongside w3's first piece.
    s.wires.push_back({{60, -40}, {60, -60}});
    s.wires.push_back({{60, -60}, {80, -60}});
    s.wires.push_back({{80, -60}, {80, -40}});
    at(70, -40);
    EXPECT_EQ(failure("Branch()"), "Branch: the wire is in a loop");
}

TEST_F(Probing, ExpressionTextsNameDataVectorsWithHash) {
    Value a = Value::numbers({1, 2}), b = Value::numbers({10, 20});
    in.groupVector = [&](const std::string& n) -> const Value* {
        if (n == "C1#1") return &a;
        if (n == "Q1#C") return &b;
        return nullptr;
    };
    EXPECT_EQ(all("EvalExpr('C1#1+Q1#C')"), "11 22");
    EXPECT_EQ(all("EvalExpr('-C1#1')"), "-1 -2");
    EXPECT_EQ(number("ExistVec('Q1#C')"), 1);
    EXPECT_EQ(number("ExistVec(':Q1#C')"), 1);
    EXPECT_EQ(number("ExistVec('Q1#B')"), 0);
    in.assign("Q1#C", Value::number(5));  // a variable comes before the data
    EXPECT_EQ(all("EvalExpr('Q1#C')"), "5");
    EXPECT_EQ(failure("EvalExpr('Q1#B')"), "EvalExpr: no vector 'Q1#B'");
    EXPECT_EQ(failure("EvalExpr('#1')").rfind("EvalExpr: bad expression", 0), 0u);
}

}  // namespace
