// The netlister: whole netlists of small circuits against netlists written
// by hand, the template language's keywords and faults, the hierarchy, the
// Netlist and AppendTextWindow forms, the text window in the file format, and
// WriteImportedModels.
#include "builtin_fixture.h"
#include "services/documents/documents.h"
#include "services/models/libraries.h"
#include "services/schematic/netlist.h"
#include "services/schematic/schematic_family.h"
#include "services/schematic/schematic_json.h"
#include "services/symbols/symbols.h"

using namespace vh;
using nlohmann::json;

namespace {

// A schematic from the scenario form of a tab's contents.
Schematic schematic(const std::string& path, const char* contents, const std::string& text = "") {
    Schematic s;
    // Paths are taken relative to Vfs::kRoot, and the netlist header shows that full path. An
    // empty path makes an untitled schematic named Untitled1, which the subcircuit tests use when
    // no header should appear.
    s.path = path.empty() ? "" : std::string(Vfs::kRoot) + "\\" + path;
    if (s.path.empty()) s.untitled = "Untitled1";
    loadSchematicContents(s, json::parse(contents), "test");
    // Set after loading, so the text window is the argument's and not whatever loading left in it.
    s.text = text;
    return s;
}

// An RC low-pass driven by a pulse, with its analysis in the text window.
const char* kDivider = R"J({"instances": [
  {"symbol": "vsrc", "ref": "V1", "properties": {"value": "PULSE(0 5 0 1n 1n 1m 2m)"},
   "pins": [{"name": "P", "offset": [0, -20]}, {"name": "N", "offset": [0, 20]}]},
  {"symbol": "res", "ref": "R1", "at": [40, -40], "properties": {"value": "10k"},
   "pins": [{"name": "1", "offset": [-20, 0]}, {"name": "2", "offset": [20, 0]}]},
  {"symbol": "cap", "ref": "C1", "at": [80, 0], "properties": {"value": "100n"},
   "pins": [{"name": "1", "offset": [0, -20]}, {"name": "2", "offset": [0, 20]}]},
  {"symbol": "gnd", "at": [40, 40], "pins": [{"name": "G"}]},
  {"symbol": "title", "ref": "T1"}],
 "wires": [[[0, -20], [0, -40]], [[0, -40], [20, -40]], [[60, -40], [80, -40]], [[80, -40], [80, -20]],
           [[0, 20], [0, 40]], [[0, 40], [80, 40]], [[80, 40], [80, 20]]]})J";

// A common-emitter stage.  Each net is one point: VCC (0,0), B (100,0),
// C (200,0), E (300,0), the source (500,0), ground (600,0).  Q1's pins are
// listed B, C, E but numbered C 1, B 2, E 3; its template is its symbol's.
const char* kAmplifier = R"J({"instances": [
  {"symbol": "vsrc", "ref": "V1", "properties": {"value": "DC 12"}, "pins": [{"name": "+", "offset": [0, 0]}, {"name": "-", "offset": [600, 0]}]},
  {"symbol": "vsrc", "ref": "V2", "properties": {"value": "AC 1 SIN(0 10m 1k)"}, "pins": [{"name": "+", "offset": [500, 0]}, {"name": "-", "offset": [600, 0]}]},
  {"symbol": "cap", "ref": "C1", "properties": {"value": "10u"}, "pins": [{"name": "1", "offset": [500, 0]}, {"name": "2", "offset": [100, 0]}]},
  {"symbol": "res", "ref": "R1", "properties": {"value": "47k"}, "pins": [{"name": "1", "offset": [0, 0]}, {"name": "2", "offset": [100, 0]}]},
  {"symbol": "res", "ref": "R2", "properties": {"value": "10k"}, "pins": [{"name": "1", "offset": [100, 0]}, {"name": "2", "offset": [600, 0]}]},
  {"symbol": "res", "ref": "RC", "properties": {"value": "4.7k"}, "pins": [{"name": "1", "offset": [0, 0]}, {"name": "2", "offset": [200, 0]}]},
  {"symbol": "res", "ref": "RE", "properties": {"value": "1k"}, "pins": [{"name": "1", "offset": [300, 0]}, {"name": "2", "offset": [600, 0]}]},
  {"symbol": "npn", "ref": "Q1", "properties": {"value": "BC547B", "area": ""},
   "pins": [{"name": "B", "number": "2", "offset": [100, 0]}, {"name": "C", "number": "1", "offset": [200, 0]},
            {"name": "E", "number": "3", "offset": [300, 0]}]},
  {"symbol": "gnd", "pins": [{"name": "G", "offset": [600, 0]}]}]})J";

// A block: ports OUT (scterm 2) and IN (scterm 1), an RC section, and a
// buffer block of its own between OUT and a load.  Nets are points: IN (0,0),
// OUT (100,0), ground (200,0), the buffer's output (300,0).
const char* kFilter = R"J({"instances": [
  {"symbol": "port", "ref": "P1", "properties": {"scterm": "2", "value": "OUT"}, "pins": [{"name": "1", "offset": [100, 0]}]},
  {"symbol": "port", "properties": {"scterm": "1", "value": "IN"}, "pins": [{"name": "1", "offset": [0, 0]}]},
  {"symbol": "res", "ref": "R1", "properties": {"value": "1k"}, "pins": [{"name": "1", "offset": [0, 0]}, {"name": "2", "offset": [100, 0]}]},
  {"symbol": "cap", "ref": "C1", "properties": {"value": "1n"}, "pins": [{"name": "1", "offset": [100, 0]}, {"name": "2", "offset": [200, 0]}]},
  {"symbol": "buffer", "ref": "U2", "properties": {"schematic_path": "buffer.zqsch"},
   "pins": [{"name": "A", "offset": [100, 0]}, {"name": "Y", "offset": [300, 0]}]},
  {"symbol": "res", "ref": "R3", "properties": {"value": "100k"}, "pins": [{"name": "1", "offset": [300, 0]}, {"name": "2", "offset": [200, 0]}]},
  {"symbol": "gnd", "pins": [{"name": "G", "offset": [200, 0]}]}]})J";

// The buffer block. Ports A (scterm 1) and Y (scterm 2) are at (0,0) and (100,0), and ground is at
// (200,0). E1's output pins 1 and 2 are on Y and ground, and its control pins 3 and 4 are on A and
// ground, which gives "E1 Y 0 A 0 1".
const char* kBuffer = R"J({"instances": [
  {"symbol": "port", "properties": {"scterm": "1", "value": "A"}, "pins": [{"name": "1", "offset": [0, 0]}]},
  {"symbol": "port", "properties": {"scterm": "2", "value": "Y"}, "pins": [{"name": "1", "offset": [100, 0]}]},
  {"symbol": "vcvs", "ref": "E1", "properties": {"value": "1"},
   "pins": [{"name": "1", "offset": [100, 0]}, {"name": "2", "offset": [200, 0]}, {"name": "3", "offset": [0, 0]}, {"name": "4", "offset": [200, 0]}]},
  {"symbol": "gnd", "pins": [{"name": "G", "offset": [200, 0]}]}]})J";

// The top: a source, two filters in a row (U1 and X3), a load.  Nets: the
// source (0,0), between the filters (100,0), the output (200,0), ground (300,0).
const char* kTop = R"J({"instances": [
  {"symbol": "vsrc", "ref": "V1", "properties": {"value": "AC 1"}, "pins": [{"name": "+", "offset": [0, 0]}, {"name": "-", "offset": [300, 0]}]},
  {"symbol": "filter", "ref": "U1", "properties": {"schematic_path": "filter.zqsch"},
   "pins": [{"name": "IN", "offset": [0, 0]}, {"name": "OUT", "offset": [100, 0]}]},
  {"symbol": "filter", "ref": "X3", "properties": {"schematic_path": "filter.zqsch"},
   "pins": [{"name": "IN", "offset": [100, 0]}, {"name": "OUT", "offset": [200, 0]}]},
  {"symbol": "res", "ref": "R2", "properties": {"value": "10k"}, "pins": [{"name": "1", "offset": [200, 0]}, {"name": "2", "offset": [300, 0]}]},
  {"symbol": "gnd", "pins": [{"name": "G", "offset": [300, 0]}]}]})J";

// Each test gets a fresh workbench, desktop, symbol library and model index, so files saved and
// windows opened in one test do not reach another.
class Netlisting : public vhtest::BuiltinTest {
protected:
    // Registered as the interpreter's observer so run() and failure() can read the command faults.
    vhtest::Errors errors;
    Desktop d;
    SymbolLibrary symbols;
    ModelLibraries models;

    // Registers the Netlist and AppendTextWindow commands on the desktop and symbols, and
    // WriteImportedModels on the model index. Then it adds the npn symbol that kAmplifier's Q1
    // uses.
    Netlisting() {
        in.setObserver(&errors);
        registerNetlist(registry, wb, d, symbols);
        registerImportedModels(registry, wb, models);
        Symbol npn;
        npn.name = "npn";
        // The '<if:...>' adds " %area%" only when area is not empty. Q1's empty area therefore
        // ends its line at the value, and an area of 2 adds " 2".
        npn.props.set("template", "<ref> <nodelist> <value><if:%area%:< %area%>>");
        symbols.put(npn);
    }
    // The desktop is passed so that a block open in a window is netlisted as it stands there
    // rather than from its saved file.
    std::string netlist(const Schematic& s, NetlistOptions o = {}) { return buildNetlist(s, NetlistSources{wb, &d, &symbols}, o); }
    // Gives an empty string when netlisting succeeds, so a case expected to fail shows the
    // mismatch instead of being skipped.
    std::string netlistFailure(const Schematic& s, NetlistOptions o = {}) {
        try {
            netlist(s, o);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "";
    }
    void save(const std::string& path, const Schematic& s) { wb.files.write(std::string(Vfs::kRoot) + "\\" + path, writeSchematic(s, false)); }
    // filter.zqsch uses buffer.zqsch, so both must be on disk before a schematic with filter
    // blocks is netlisted.
    void saveHierarchy() {
        save("filter.zqsch", schematic("filter.zqsch", kFilter));
        save("buffer.zqsch", schematic("buffer.zqsch", kBuffer));
    }
    // The window holds this schematic alone and makes it current. The reference points into the
    // window's vector and stays valid only while that vector is not changed.
    Schematic& open(Schematic s) {
        Window& w = d.open("Schematic");
        w.schematics = {std::move(s)};
        w.current = 0;
        return w.schematics[0];
    }
    std::string file(const std::string& path) {
        const std::string* t = wb.files.read(wb.files.key(path));
        return t ? *t : "<none>";
    }
    void run(const std::string& line) { vhtest::runOk(in, errors, line); }
    std::string failure(const std::string& line) { return vhtest::failureOf(in, errors, line); }
};

// N1 joins V1's P and R1, N2 joins R1 and C1, and the gnd instance makes its net 0. The pinless
// title T1 and the gnd itself give no lines. The header is the schematic's full path, and the text
// window comes before ".end".
TEST_F(Netlisting, DividerWithItsAnalysis) {
    EXPECT_EQ(netlist(schematic("rc.zqsch", kDivider, ".tran 1u 5m\n")),
              "* C:\\Sandbox\\rc.zqsch\n"
              "V1 N1 0 PULSE(0 5 0 1n 1n 1m 2m)\n"
              "R1 N1 N2 10k\n"
              "C1 N2 0 100n\n"
              ".tran 1u 5m\n"
              ".end\n");
}

// Nets are numbered in the order met: VCC is N1, the source N2, B N3, C N4, E N5. Q1's nodes
// follow its pin numbers: C(1) N4, B(2) N3, E(3) N5, not the listed order B, C, E.
TEST_F(Netlisting, AmplifierTakesItsSymbolsTemplateAndPinNumberOrder) {
    // The missing final line feed is added, so ".end" still starts a line of its own.
    Schematic amp = schematic("amp.zqsch", kAmplifier, ".op\n.ac dec 10 10 1meg");  // no final line feed
    const std::string expected =
        "* C:\\Sandbox\\amp.zqsch\n"
        "V1 N1 0 DC 12\n"
        "V2 N2 0 AC 1 SIN(0 10m 1k)\n"
        "C1 N2 N3 10u\n"
        "R1 N1 N3 47k\n"
        "R2 N3 0 10k\n"
        "RC N1 N4 4.7k\n"
        "RE N5 0 1k\n"
        "Q1 N4 N3 N5 BC547B\n"
        ".op\n"
        ".ac dec 10 10 1meg\n"
        ".end\n";
    EXPECT_EQ(netlist(amp), expected);
    // The instance's own template wins over its symbol's.
    amp.instances[7].props.set("area", "2");
    EXPECT_NE(netlist(amp).find("Q1 N4 N3 N5 BC547B 2\n"), std::string::npos);
    // "Q$" is plain text here. <node[1]> is the first node of the node list, N4, which is pin
    // number 1.
    amp.instances[7].props.set("template", "Q$%ref% <node[1]> <node[2]> <node[3]> %value%");
    EXPECT_NE(netlist(amp).find("Q$Q1 N4 N3 N5 BC547B\n"), std::string::npos);
}

// buffer is written before filter because filter uses it, and filter appears once though U1 and X3
// both use it. Subcircuit pins follow scterm, IN then OUT, though the OUT port is listed first.
// Inside a block, port nets take the port names and the other nets are numbered from N1 again.
// "X$" is put before U1 and U2 but not before X3, whose ref already starts with X.
TEST_F(Netlisting, BlocksBecomeSubcircuitsOnceEachAfterThoseTheyUse) {
    saveHierarchy();
    EXPECT_EQ(netlist(schematic("top.zqsch", kTop, ".tran 10u 1m\n")),
              "* C:\\Sandbox\\top.zqsch\n"
              ".subckt buffer A Y\n"
              "E1 Y 0 A 0 1\n"
              ".ends buffer\n"
              ".subckt filter IN OUT\n"
              "R1 IN OUT 1k\n"
              "C1 OUT 0 1n\n"
              "X$U2 OUT N1 buffer\n"
              "R3 N1 0 100k\n"
              ".ends filter\n"
              "V1 N1 0 AC 1\n"
              "X$U1 N1 N2 filter\n"
              "X3 N2 N3 filter\n"
              "R2 N3 0 10k\n"
              ".tran 10u 1m\n"
              ".end\n");
}

TEST_F(Netlisting, AnOpenBlockIsTakenAsItStandsInItsWindow) {
    saveHierarchy();
    Schematic edited = schematic("buffer.zqsch", kBuffer);
    edited.instances[2].props.set("value", "2");
    open(std::move(edited));
    // The saved buffer.zqsch still has E1's value 1, so seeing 2 proves the window's copy was
    // used.
    EXPECT_NE(netlist(schematic("filter.zqsch", kFilter)).find("E1 Y 0 A 0 2\n"), std::string::npos);
}

TEST_F(Netlisting, HierarchyFaults) {
    saveHierarchy();
    Schematic top = schematic("top.zqsch", kTop);
    top.instances[1].props.set("schematic_path", "nothere.zqsch");
    // The message names the block's ref and the path as the block gives it.
    EXPECT_EQ(netlistFailure(top), "Netlist: block U1: cannot open schematic 'nothere.zqsch'");

    Schematic loop = schematic("buffer.zqsch", kBuffer);
    // instances[4] of the filter is U2, which points at buffer.zqsch, so the buffer now contains
    // itself.
    loop.instances.push_back(schematic("", kFilter).instances[4]);  // U2, a buffer inside the buffer
    save("buffer.zqsch", loop);
    EXPECT_EQ(netlistFailure(schematic("top.zqsch", kTop)),
              "Netlist: the hierarchy loops: C:\\Sandbox\\buffer.zqsch > C:\\Sandbox\\buffer.zqsch");
    // Restores the hierarchy that the loop case overwrote, for the cases that follow.
    saveHierarchy();

    Schematic threePins = schematic("top.zqsch", kTop);
    // The block gets a third pin while filter.zqsch still has two ports.
    threePins.instances[1].pins.push_back(Pin{"X", "3", 700, 0});
    EXPECT_EQ(netlistFailure(threePins), "Netlist: block U1 has 3 pins but subcircuit filter has 2 module ports");

    wb.files.makeDir(std::string(Vfs::kRoot) + "\\other", false);
    wb.files.write(std::string(Vfs::kRoot) + "\\other\\buffer.zqsch", file("buffer.zqsch"));
    Schematic twoBuffers = schematic("top.zqsch", kTop);
    twoBuffers.instances[3].props.set("schematic_path", "other\\buffer.zqsch");
    // R2 becomes a block of the copied buffer with U1's two pins. The pin count therefore fits,
    // and only the name clash between the two files is left to fail.
    twoBuffers.instances[3].pins = twoBuffers.instances[1].pins;
    EXPECT_EQ(netlistFailure(twoBuffers), "Netlist: C:\\Sandbox\\buffer.zqsch and C:\\Sandbox\\other\\buffer.zqsch would both be subcircuit buffer");
}

// With a subckt name, neither the header comment nor ".end" is written. The schematic becomes that
// subcircuit, and the blocks it uses are still written before it.
TEST_F(Netlisting, SubcircuitFormsWithNamesOrNumbers) {
    saveHierarchy();
    NetlistOptions o;
    o.subckt = "filt";
    EXPECT_EQ(netlist(schematic("filter.zqsch", kFilter), o),
              ".subckt buffer A Y\n"
              "E1 Y 0 A 0 1\n"
              ".ends buffer\n"
              ".subckt filt IN OUT\n"
              "R1 IN OUT 1k\n"
              "C1 OUT 0 1n\n"
              "X$U2 OUT N1 buffer\n"
              "R3 N1 0 100k\n"
              ".ends filt\n");
    o.numbers = true;
    // /num needs every port name to be a number, and the filter's ports are IN and OUT.
    EXPECT_EQ(netlistFailure(schematic("filter.zqsch", kFilter), o), "Netlist: module port IN is not a number (/num)");
    // Ports 3 and 1; the other nets take 4, 5 in the order they are met.
    const char* numbered = R"J({"instances": [
      {"symbol": "port", "properties": {"scterm": "1", "value": "3"}, "pins": [{"name": "1", "offset": [0, 0]}]},
      {"symbol": "port", "properties": {"scterm": "2", "value": "1"}, "pins": [{"name": "1", "offset": [100, 0]}]},
      {"symbol": "res", "ref": "R1", "properties": {"value": "1k"}, "pins": [{"name": "1", "offset": [0, 0]}, {"name": "2", "offset": [50, 0]}]},
      {"symbol": "res", "ref": "R2", "properties": {"value": "2k"}, "pins": [{"name": "1", "offset": [50, 0]}, {"name": "2", "offset": [100, 0]}]},
      {"symbol": "res", "ref": "R3", "properties": {"value": "3k"}, "pins": [{"name": "1", "offset": [100, 0]}, {"name": "2", "offset": [150, 0]}]},
      {"symbol": "cap", "ref": "C1", "properties": {"value": "1n"}, "pins": [{"name": "1", "offset": [150, 0]}, {"name": "2", "offset": [200, 0]}]},
      {"symbol": "gnd", "pins": [{"name": "G", "offset": [200, 0]}]}]})J";
    o.subckt = "S";
    // R1's and R2's shared net, and R3's and C1's, take 4 and 5. The port nets keep 3 and 1.
    EXPECT_EQ(netlist(schematic("", numbered), o), ".subckt S 3 1\nR1 3 4 1k\nR2 4 1 2k\nR3 1 5 3k\nC1 5 0 1n\n.ends S\n");
    o.numbers = false;
    // Without numbers, the inner nets take N names from N1 while the ports keep their numeric
    // names.
    EXPECT_EQ(netlist(schematic("", numbered), o), ".subckt S 3 1\nR1 3 N1 1k\nR2 N1 1 2k\nR3 1 N2 3k\nC1 N2 0 1n\n.ends S\n");
    // A subcircuit needs at least one module port to give it pins.
    EXPECT_EQ(netlistFailure(schematic("", kDivider), o), "Netlist: the schematic has no module ports to be the pins of subcircuit S");
}

// Only the unnamed port needs the subcircuit form to fail. The other faults fail a plain netlist
// as well. Names differing only in case clash, and the message names the later spelling. A port
// called "0" would merge with ground.
TEST_F(Netlisting, ModulePortFaults) {
    NetlistOptions sub;
    sub.subckt = "S";
    struct Case {
        const char* ports;  // the ports' instances, joined to an R1 between (0,0) and (100,0)
        bool asSubckt;
        const char* message;
    } cases[] = {
        {R"J({"symbol": "port", "properties": {"scterm": "1", "value": ""}, "handle": 7, "pins": [{"name": "1", "offset": [0, 0]}]})J", true,
         "Netlist: the module port with handle 7 has no name (its value)"},
        {R"J({"symbol": "port", "properties": {"scterm": "1", "value": "A"}, "pins": [{"name": "1", "offset": [0, 0]}]},
            {"symbol": "port", "properties": {"scterm": "2", "value": "a"}, "pins": [{"name": "1", "offset": [100, 0]}]})J", false,
         "Netlist: two module ports on different nets are named a"},
        {R"J({"symbol": "port", "properties": {"scterm": "1", "value": "A"}, "pins": [{"name": "1", "offset": [0, 0]}]},
            {"symbol": "port", "properties": {"scterm": "2", "value": "B"}, "pins": [{"name": "1", "offset": [0, 0]}]})J", false,
         "Netlist: module ports A and B are on one net"},
        {R"J({"symbol": "port", "properties": {"scterm": "1", "value": "A"}, "pins": [{"name": "1", "offset": [100, 0]}]},
            {"symbol": "gnd", "pins": [{"name": "G", "offset": [100, 0]}]})J", false,
         "Netlist: module port A is on the ground net"},
        {R"J({"symbol": "port", "properties": {"scterm": "1", "value": "0"}, "pins": [{"name": "1", "offset": [0, 0]}]})J", false,
         "Netlist: module port 0 would be the ground net"},
        {R"J({"symbol": "port", "properties": {"scterm": "1", "value": "A B"}, "pins": [{"name": "1", "offset": [0, 0]}]})J", false,
         "Netlist: module port 'A B' cannot be a net name"},
    };
    // A port named like a numbered net: the numbering passes over its name.
    const char* named = R"J({"instances": [
      {"symbol": "port", "properties": {"scterm": "1", "value": "N1"}, "pins": [{"name": "1", "offset": [0, 0]}]},
      {"symbol": "res", "ref": "R1", "pins": [{"name": "1", "offset": [0, 0]}, {"name": "2", "offset": [50, 0]}]},
      {"symbol": "res", "ref": "R2", "pins": [{"name": "1", "offset": [50, 0]}, {"name": "2", "offset": [100, 0]}]}]})J";
    // R1 has no value, so its line ends after its nodes. The inner nets take N2 and N3 because N1
    // is the port's name.
    EXPECT_EQ(netlist(schematic("", named), sub), ".subckt S N1\nR1 N1 N2\nR2 N2 N3\n.ends S\n");
    for (const auto& c : cases) {
        // Each case's ports become the first instances, followed by the R1 they are joined to.
        std::string text = std::string(R"J({"instances": [)J") + c.ports +
                           R"J(, {"symbol": "res", "ref": "R1", "pins": [{"name": "1", "offset": [0, 0]}, {"name": "2", "offset": [100, 0]}]}]})J";
        EXPECT_EQ(netlistFailure(schematic("", text.c_str()), c.asSubckt ? sub : NetlistOptions{}), c.message) << c.ports;
    }
}

// The cases show these rules. Keywords are read without regard to case. '%name%' takes the
// instance's property before the symbol's, and gives empty when neither has it. '%%' gives '%',
// '<<' gives '<', ';;' gives ';', and a single ';' breaks a line. Trailing blanks go and empty
// lines are dropped. An <if> is false on empty, blank, "No", "false" or "0". <ref:P> adds "P$"
// unless the ref already starts with P, compared without regard to case. <t:NAME> expands a
// property as a template, and a property that expands itself is a fault.
TEST(NetlistTemplates, KeywordsAndFaults) {
    Instance u;
    u.handle = 1;
    u.props.set("ref", "U1");
    u.props.set("value", "10k");
    u.props.set("area", "2");
    u.props.set("IC", "");
    u.props.set("t1", "<ref>-<value>;%area%");
    u.props.set("loop", "x<t:LOOP>");
    u.props.set("multi", "a\nb");
    Props symbolProps;
    symbolProps.set("model", "QX");
    symbolProps.set("area", "9");
    TemplateContext c;
    c.inst = &u;
    c.symbolProps = &symbolProps;
    // Node "0" at index 2 makes the "<if:<node[2]>:zero>" case false.
    c.nodes = {"N1", "0", "N3"};
    c.pinNames = {"A", "B", "C"};
    // block is what <block> gives.
    c.block = "$amp";
    struct Case {
        const char* text;
        const char* lines;  // joined with '|'; or the fault
    } cases[] = {
        {"<ref> <nodelist> <value>", "U1 N1 0 N3 10k"},
        {"%ref% %%id %value% %model% [%none%]", "U1 %id 10k QX []"},  // the symbol's property when the instance has none
        {"<ref:X> <REF:u> <Ref:!D>", "X$U1 U1 !D$U1"},
        {"<node[2]> <NODE[3]> <node[1]>", "0 N3 N1"},
        {"<pinlist>/<pinnames>", "A B C/pinnames: A B C"},
        {"<t:t1>", "U1-10k|2"},
        {"D<if:%area%:< AREA=%area%>> <if:%IC%:<IC=%IC%>>", "D AREA=2"},
        {"<if:No:a><if:false:b><if:0:c><if: :d><if:yes:e>", "e"},
        {"<if:%area%:<<ref:Q>>>", "Q$U1"},  // a keyword as the whole body
        {"<if:<node[2]>:zero>", ""},
        {"a;b; ;;c ;  ;", "a|b| ;c"},  // trailing blanks go, leading ones stay
        {"shift<<<<1 count>=2 ;; <block>", "shift<<1 count>=2 ; $amp"},
        {"%multi%;x", "a b|x"},  // a value never breaks a line
        {"<foo>", "unknown keyword '<foo>'"},
        {"<ref> <nodelist", "unbalanced '<' at '<nodelist'"},
        {"%ref% %value", "unbalanced '%' at '%value'"},
        {"duty 50% of %ref%", "unbalanced '%' at '% of %ref%'"},
        {"<node[4]>", "'<node[4]>': the instance has pins 1 to 3"},
        {"<node[x]>", "'<node[x]>': the instance has pins 1 to 3"},
        {"<t:loop>", "'<t:LOOP>' expands itself"},
        {"<if:1>", "'<if:1>' needs a condition and a body (<if:COND:BODY>)"},
        {"<ref:>", "'<ref:>' needs a prefix (<ref:X>)"},
    };
    for (const auto& k : cases) {
        std::string got;
        try {
            // The lines are joined with '|' so that one string can hold both a result and a fault
            // message.
            for (const auto& line : expandTemplate(k.text, c)) got += (got.empty() ? "" : "|") + line;
        } catch (const TemplateError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, k.lines) << k.text;
    }
    // Once pin names are not shown, <pinnames> gives nothing and the trailing blank left behind is
    // trimmed.
    c.pinNamesShown = false;
    EXPECT_EQ(expandTemplate("X <pinnames>", c), std::vector<std::string>{"X"});
    // The default when neither the instance nor its symbol has a template.
    EXPECT_EQ(instanceTemplate(c), "<ref> <nodelist> <value>");
    // The order is instance over symbol over the default, each checked by adding the next one up.
    symbolProps.set("template", "S");
    EXPECT_EQ(instanceTemplate(c), "S");
    u.props.set("template", "I");
    EXPECT_EQ(instanceTemplate(c), "I");
}

// A template fault inside a netlist is reported with the instance's ref and the whole template.
TEST_F(Netlisting, TemplateFaultNamesTheInstanceAndTheTemplate) {
    Schematic s = schematic("rc.zqsch", kDivider);
    s.instances[1].props.set("template", "<ref> <nodes> <value>");
    EXPECT_EQ(netlistFailure(s), "Netlist: R1: unknown keyword '<nodes>' in template '<ref> <nodes> <value>'");
}

TEST_F(Netlisting, NetlistCommandForms) {
    saveHierarchy();
    save("top.zqsch", schematic("top.zqsch", kTop));
    EXPECT_EQ(failure("Netlist a.net"), "Netlist: no schematic is open");
    // netlisted is cleared here so that the check after "netlist /diag" shows the command set it.
    open(schematic("filter.zqsch", kFilter)).netlisted = false;
    // The schematic file named, though another is in view.
    run("Netlist /path top.zqsch top.net");
    EXPECT_EQ(file("top.net").substr(0, file("top.net").find('\n')), "* C:\\Sandbox\\top.zqsch");
    // The command name is read without regard to case. Without /path the schematic in view is
    // netlisted.
    run("netlist /diag full filter.net");
    // 45 characters are exactly the header line and ".subckt buffer A Y\n".
    EXPECT_EQ(file("filter.net").substr(0, 45), "* C:\\Sandbox\\filter.zqsch\n.subckt buffer A Y\n");
    EXPECT_TRUE(d.currentSchematic()->netlisted);
    run("NETLIST /nopinnames /subckt filt filt.mod");
    EXPECT_NE(file("filt.mod").find(".subckt filt IN OUT\n"), std::string::npos);
    // A failure writes nothing: the file keeps its text.
    EXPECT_EQ(failure("Netlist /num /subckt filt filt.mod"), "Netlist: module port IN is not a number (/num)");
    EXPECT_NE(file("filt.mod").find(".subckt filt IN OUT\n"), std::string::npos);
    // The faults below are found before anything is written, so x.net never appears.
    EXPECT_EQ(failure("Netlist /path nothere.zqsch x.net"), "Netlist: cannot open schematic 'nothere.zqsch'");
    EXPECT_EQ(failure("Netlist /subckt {'a b'} x.net"), "Netlist: 'a b' cannot be a subcircuit name");
    EXPECT_EQ(failure("Netlist /num x.net"), "Netlist: /num goes with /subckt NAME");
    EXPECT_EQ(file("x.net"), "<none>");
    // top.net already exists from the /path run. It is made read-only to reach the write fault.
    wb.files.setReadOnly(wb.files.key("top.net"), true);
    EXPECT_EQ(failure("Netlist top.net"), "Netlist: cannot write 'top.net': the file is read-only");
}

// The text window ended without a line feed, so one is put before the file's text. The file's own
// final line feed is kept, so the word starts a new line. Either change marks the schematic
// modified.
TEST_F(Netlisting, AppendTextWindow) {
    EXPECT_EQ(failure("AppendTextWindow x"), "AppendTextWindow: no schematic is open");
    Schematic& s = open(schematic("rc.zqsch", kDivider, ".tran 1u 5m"));
    wb.files.write("amp.mod", ".model Q1 NPN(BF=100)\n");
    run("AppendTextWindow /file amp.mod");  // on a line of its own
    run("AppendTextWindow {'.inc \"amp.mod\"'}");  // the word as it is
    EXPECT_EQ(s.text, ".tran 1u 5m\n.model Q1 NPN(BF=100)\n.inc \"amp.mod\"");
    EXPECT_TRUE(s.modified);
    EXPECT_EQ(failure("AppendTextWindow /file none.mod"), "AppendTextWindow: cannot read 'none.mod'");
    EXPECT_EQ(failure("AppendTextWindow /file amp.mod x"), "AppendTextWindow: give the text, or /file FILE, not both");
    // Giving neither the text nor /file gets the same message as giving both.
    EXPECT_EQ(failure("AppendTextWindow"), "AppendTextWindow: give the text, or /file FILE, not both");
}

TEST(NetlistFormat, TheTextWindowReadsBackExactly) {
    // Blank text, tabs, empty lines, a lone line feed, a literal backslash-n and CRLF must all
    // survive writing and reading unchanged.
    for (std::string text : {"", ".tran 1u 5m", ".tran 1u\t5m\n\n.end\n", "\n", "a\\nb\r\n"}) {
        Schematic s;
        s.text = text;
        EXPECT_EQ(readSchematic(writeSchematic(s, false), "f").doc.text, text);
    }
    // A file written before the text window reads with an empty one.
    EXPECT_EQ(readSchematic("VELDRANE SCHEMATIC 1\nmode\tVeldrane\n", "f").doc.text, "");
}

TEST_F(Netlisting, ImportedModelsAreCopiedAsTheyStand) {
    // bjt.lib: the model with its comments and continuation lines; a.lib: a
    // subcircuit using a model of its own and one of bjt.lib.
    const std::string bc547 = ".model BC547B NPN(IS=2.39E-14 BF=294.3\n* measured\n+ VAF=63.2 IKF=0.1357)\n";
    wb.files.makeDir(std::string(Vfs::kRoot) + "\\lib", false);
    wb.files.write("lib\\bjt.lib", "* transistors\n.model BC337 NPN(IS=1e-14)\n" + bc547 + ".model DX D(IS=1n)\n");
    const std::string amp1 = ".SUBCKT AMP1 in out\nQ1 out in 0 BC337\nD1 in 0 DLOCAL\n.model DLOCAL D\n.ends AMP1\n";
    wb.files.write("lib\\a.lib", "*#DRAVONI\n.subckt AMP1 a b\n.ends\n");  // the other engine's: never taken
    wb.files.write("lib\\b.lib", ".subckt OTHER a\n.ends\n" + amp1);
    // The libraries are indexed in this order: a.lib, bjt.lib, b.lib. AMP1 is in both a.lib and
    // b.lib, but only b.lib's is taken.
    for (const char* k : {"lib/a.lib", "lib/bjt.lib", "lib/b.lib"}) models.index.push_back(readLibrary(wb, k));

    open(schematic("amp.zqsch", kAmplifier));
    run("Netlist design.net");
    // Only BC547B, which Q1 uses, is copied, with its comment and continuation lines as they
    // stand. BC337 and DX are not copied because the netlist does not use them.
    run("WriteImportedModels design.net amp.mod");
    EXPECT_EQ(file("amp.mod"), bc547);

    wb.files.write("inc.lib", ".model BC547B NPN\n");
    // AMP1 is copied whole, and the BC337 it uses follows it. DLOCAL is not copied separately
    // because it is defined inside AMP1. BC547B and DX are not copied because the netlist defines
    // them itself, BC547B through the .inc file. The "pinnames:" words after AMP1 are not taken as
    // models.
    wb.files.write("x.net", "title\nX1 1 2 AMP1 pinnames: in out\nQ2 1 2 0 BC547B\nD2 1 0 DX 2\n.inc \"inc.lib\"\n.model DX D\n.end\n");
    run("WriteImportedModels x.net x.mod");
    EXPECT_EQ(file("x.mod"), amp1 + ".model BC337 NPN(IS=1e-14)\n");

    wb.files.write("none.net", "title\nR1 1 0 1k\n.end\n");
    // When the netlist uses no library model, no file is written at all.
    run("WriteImportedModels none.net none.mod");
    EXPECT_EQ(file("none.mod"), "<none>");
    EXPECT_EQ(failure("WriteImportedModels missing.net m.mod"), "WriteImportedModels: cannot read netlist 'missing.net'");
    EXPECT_EQ(failure("WriteImportedModels design.net nofolder\\m.mod"),
              "WriteImportedModels: cannot write 'nofolder\\m.mod': its folder does not exist");
}

}  // namespace
