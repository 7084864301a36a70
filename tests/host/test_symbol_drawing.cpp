// Symbols drawn by program: the drawing commands build the items and refuse
// misuse; EndSym stores into the library and into a library file; the file
// format carries the drawing both ways and still reads old files; the SVG
// picture of a symbol; GetDeviceDefinition over installed model libraries.
#include <gtest/gtest.h>

#include <sstream>

#include "builtin_fixture.h"
#include "lang/errors.h"
#include "lang/interp.h"
#include "services/models/definitions.h"
#include "services/symbols/symbol_svg.h"
#include "services/symbols/symbols.h"

using namespace vh;
using vhtest::Errors;
using vhtest::NoScripts;

namespace {

// Fixture for the drawing commands, registered against lib, which the tests inspect directly. The
// libs folder it makes shows up later as C:\Sandbox\libs.
class SymbolDrawing : public vhtest::CommandTest {
protected:
    SymbolLibrary lib;

    SymbolDrawing() {
        registerSymbolDrawing(reg, wb, lib);
        wb.files.makeDir("libs", false);
    }
    // Stops at the first line that fails. Being an ASSERT inside a helper, it leaves only this
    // helper, and the calling test goes on with its next check.
    void run(const std::vector<std::string>& lines) {
        for (const auto& l : lines) ASSERT_EQ(failure(l), "") << l;
    }
    std::string file(const std::string& path) {
        const std::string* t = wb.files.read(wb.files.key(path));
        return t ? *t : "<missing>";
    }
};

// As used here, AddArc takes the box left, top, right and bottom, then the start and end points.
// AddPin takes name, number, x and y, then optionally dx, dy and a style, and the words vecopenl
// and vecclose. AddProp takes name, value and flags, plus x y for a placed property. CreateSym
// takes the description before the group.
TEST_F(SymbolDrawing, CommandsBuildTheSymbolAndEndSymStoresIt) {
    run({"CreateSym /local gate 'A gate' Digital", "AddSeg 0 100 100 100", "AddArc -50 50 250 350 100 350 100 50",
         "AddPin IN1 1 0 100", "AddPin OUT 3 400 200 -120 0 10", "AddPin T 2 200 -100 0 120", "AddPin D0 4 700 0 vecopenl vecclose",
         "AddPin D1 5 700 100 120 0 8 vecclose", "AddProp ref 'U?' 3", "AddProp value '' 10", "AddProp 'Pin$[D0' '[D0' 266 560 0"});
    EXPECT_TRUE(lib.symbols.empty()) << "nothing is stored before EndSym";
    run({"EndSym"});
    ASSERT_EQ(lib.symbols.size(), 1u);
    const Symbol& s = lib.symbols[0];
    EXPECT_EQ(s.name, "gate");
    EXPECT_EQ(s.description, "A gate");
    EXPECT_EQ(s.group, "Digital");
    EXPECT_TRUE(s.local);
    EXPECT_EQ(s.segments, (std::vector<Segment>{{{0, 100}, {100, 100}}}));
    EXPECT_EQ(s.arcs, (std::vector<Arc>{{-50, 50, 250, 350, {100, 350}, {100, 50}}}));
    // A pin given dx and dy but no style, like T, gets style 0; one given no offset, like IN1, has
    // no label.
    Pin in1{"IN1", "1", 0, 100}, out{"OUT", "3", 400, 200, true, -120, 0, 10}, t{"T", "2", 200, -100, true, 0, 120, 0};
    Pin d0{"D0", "4", 700, 0}, d1{"D1", "5", 700, 100, true, 120, 0, 8};
    d0.groupOpen = d0.groupClose = true;
    d1.groupClose = true;
    EXPECT_EQ(s.pins, (std::vector<Pin>{in1, out, t, d0, d1}));
    Prop label{"Pin$[D0", "[D0", 266};
    label.placed = true;
    label.at = Point{560, 0};
    EXPECT_EQ(s.props.items, (std::vector<Prop>{{"ref", "U?", 3}, {"value", "", 10}, label}));
    EXPECT_EQ(lib.drawn, (std::vector<std::string>{"gate"}));

    // Drawn again it replaces the symbol in place; the drawing starts empty.
    run({"CreateSym /local GATE", "AddPin A 1 0 0", "EndSym"});
    ASSERT_EQ(lib.symbols.size(), 1u);
    EXPECT_EQ(lib.symbols[0].name, "GATE");
    EXPECT_TRUE(lib.symbols[0].segments.empty());
    EXPECT_EQ(lib.symbols[0].pins.size(), 1u);
    EXPECT_EQ(lib.drawn.size(), 1u);
}

TEST_F(SymbolDrawing, MisuseIsRefusedNamingTheCommand) {
    struct Case {
        std::vector<std::string> before;
        std::string line, message;
    };
    // AddSeg names its numbers x1, y1, x2, y2, so the third word, x, is reported as x2. Pin and
    // property names clash without regard to case. A group word where dx should be counts as an
    // offset missing its dy.
    const std::vector<Case> cases = {
        {{}, "AddSeg 0 0 1 1", "AddSeg: no symbol is being drawn (CreateSym begins one)"},
        {{}, "EndSym", "EndSym: no symbol is being drawn (CreateSym begins one)"},
        {{"CreateSym /local a"}, "CreateSym /local b", "CreateSym: symbol 'a' is still being drawn (EndSym ends it)"},
        {{}, "CreateSym a", "CreateSym: give /local, or /file and the library file, before the name"},
        {{}, "CreateSym /local /file x.lib a", "CreateSym: give /local, or /file and the library file, before the name"},
        {{}, "CreateSym /local /shape a", "unknown switch /shape for CreateSym"},
        {{}, "CreateSym /local ''", "CreateSym: a symbol needs a name"},
        {{}, "CreateSym /file libs a", "CreateSym: 'libs' is a folder"},
        {{}, "CreateSym /file C:\\Elsewhere\\x.lib a", "CreateSym: path 'C:\\Elsewhere\\x.lib' is outside the sandbox"},
        {{"CreateSym /local a"}, "AddSeg 0 0 x 1", "AddSeg: x2 'x' is not a whole number"},
        {{"CreateSym /local a"}, "AddSeg 0 0.5 1 1", "AddSeg: y1 '0.5' is not a whole number"},
        {{"CreateSym /local a"}, "AddSeg 0 0 1", "AddSeg takes 4 words, not 3"},
        {{"CreateSym /local a"}, "AddArc 10 0 0 10 0 0 0 0", "AddArc: the box needs left < right and top < bottom"},
        {{"CreateSym /local a"}, "AddPin p 0 0 0", "AddPin: the pin number '0' is not a whole number from 1"},
        {{"CreateSym /local a"}, "AddPin '' 1 0 0", "AddPin: a pin needs a name"},
        {{"CreateSym /local a", "AddPin In 1 0 0"}, "AddPin IN 2 0 100", "AddPin: symbol 'a' already has a pin named 'IN'"},
        {{"CreateSym /local a", "AddPin In 1 0 0"}, "AddPin B 1 0 100", "AddPin: symbol 'a' already has pin number 1 ('In')"},
        {{"CreateSym /local a"}, "AddPin p 1 0 0 120", "AddPin: the label offset needs dx and dy, not '120' alone"},
        {{"CreateSym /local a"}, "AddPin p 1 0 0 vecopen", "AddPin: the label offset needs dx and dy, not 'vecopen' alone"},
        {{"CreateSym /local a"}, "AddPin p 1 0 0 1 2 3 4", "AddPin: unexpected word '4' after the label style"},
        {{"CreateSym /local a"}, "AddPin p 1 0 0 1 2 -3", "AddPin: the label style '-3' is not a whole number from 0"},
        {{"CreateSym /local a", "AddProp ref U? 1"}, "AddProp REF X 1", "AddProp: symbol 'a' already has property 'REF'"},
        {{"CreateSym /local a"}, "AddProp ref U? 1 2", "AddProp takes NAME VALUE FLAGS, and X Y for a fixed place"},
        {{"CreateSym /local a"}, "AddProp ref U? high", "AddProp: the flags 'high' is not a whole number from 0"},
        {{"CreateSym /local a"}, "AddProp '' U? 1", "AddProp: a property needs a name"},
    };
    for (const auto& c : cases) {
        // Clearing drawing lets each case start with no symbol under way, whatever the previous
        // case began.
        lib.drawing = false;
        for (const auto& l : c.before) ASSERT_EQ(failure(l), "") << l;
        EXPECT_EQ(failure(c.line), c.message) << c.line;
    }
    EXPECT_TRUE(lib.symbols.empty());
}

// In the file, a symbol record holds name, group and description in that order, the reverse of the
// CreateSym words. Empty group and description leave two trailing tabs.
TEST_F(SymbolDrawing, EndSymWritesTheLibraryFileAndThePlaceableSymbol) {
    run({"CreateSym /file libs\\auto.lib first 'Made here' 'Auto Created Symbols'", "AddPin A 1 -100 200 120 0 8",
         "AddSeg -100 200 0 200", "EndSym"});
    run({"CreateSym /file libs\\auto.lib second", "AddPin B 1 0 0", "EndSym"});
    const std::string header = "VELDRANE SYMBOLS 1\n";
    EXPECT_EQ(file("libs/auto.lib"), header +
                                         "symbol\tfirst\tAuto Created Symbols\tMade here\nspin\tA\t1\t-100\t200\t120\t0\t8\n"
                                         "sseg\t-100\t200\t0\t200\nsymbol\tsecond\t\t\nspin\tB\t1\t0\t0\n");
    // Drawn again, it takes its namesake's place in the file.
    run({"CreateSym /file libs\\auto.lib FIRST", "EndSym"});
    // FIRST takes first's place ahead of second and loses its pin and segment; find still reaches
    // it as first.
    EXPECT_EQ(file("libs/auto.lib"), header + "symbol\tFIRST\t\t\nsymbol\tsecond\t\t\nspin\tB\t1\t0\t0\n");
    ASSERT_NE(lib.find("first"), nullptr);
    EXPECT_FALSE(lib.find("first")->local);
    EXPECT_EQ(lib.find("second")->pins.size(), 1u);

    // A file that cannot take it: the drawing ends, nothing is stored.
    wb.files.write("libs/ro.lib", header);
    wb.files.setReadOnly(wb.files.key("libs/ro.lib"), true);
    wb.files.write("libs/bad.lib", header + "shape\tx\n");
    run({"CreateSym /file libs/ro.lib third"});
    EXPECT_EQ(failure("EndSym"), "EndSym: 'libs/ro.lib' is read-only");
    run({"CreateSym /file libs/bad.lib third"});
    EXPECT_EQ(failure("EndSym"), "EndSym: libs/bad.lib line 2: unknown record 'shape'");
    run({"CreateSym /file nofolder/x.lib third"});
    EXPECT_EQ(failure("EndSym"), "EndSym: cannot write 'nofolder/x.lib': its folder does not exist");
    EXPECT_EQ(lib.find("third"), nullptr);
    EXPECT_EQ(failure("CreateSym /local fourth"), "");
}

TEST_F(SymbolDrawing, InstalledSymbolFiles) {
    EXPECT_TRUE(in.evaluateText("GetSymbolFiles()").empty());
    run({"AddSymbolFiles libs/a.lib C:\\Sandbox\\LIBS\\b.lib", "AddSymbolFiles C:\\Sandbox\\libs\\A.LIB"});
    EXPECT_EQ(in.evaluateText("GetSymbolFiles()").strs(),
              (std::vector<std::string>{"C:\\Sandbox\\libs\\a.lib", "C:\\Sandbox\\libs\\b.lib"}));
    EXPECT_EQ(failure("AddSymbolFiles libs"), "AddSymbolFiles: 'libs' is a folder");
}

// A symbol with every kind of item, and texts the format must escape.
Symbol drawnSymbol() {
    Symbol s;
    s.name = "all\titems";
    s.group = "Digital|Gates";
    s.origin = Point{-100, 200};
    s.props.set("ref", "U?").flags = 3;
    Prop placed{"Pin$[D0", "[D0\\x", 266};
    placed.placed = true;
    placed.at = Point{560, -1'000'000'000};
    s.props.items.push_back(placed);
    Prop zero{"note", "", 0};
    zero.placed = true;
    s.props.items.push_back(zero);
    Pin plain{"vecopenl", "1", 0, 0};  // a pin may be named like a group word
    Pin labelled{"OUT", "2", 400, 200, true, -120, 0, 4294967295u};
    Pin grouped{"D0", "3", 700, 0, true, 0, 0, 0};
    grouped.groupOpen = grouped.groupClose = true;
    Pin closing{"D1", "4", 700, 100};
    closing.groupClose = true;
    s.pins = {plain, labelled, grouped, closing};
    s.segments = {{{0, 0}, {1, -1}}, {{5, 5}, {5, 5}}};
    s.arcs = {{-50, 50, 250, 350, {100, 350}, {100, 50}}};
    return s;
}

// Reading the written text back gives the same items, and writing them again gives the same text.
// The old symbol carries no drawing records either way.
TEST(SymbolFormatDrawing, CarriesTheDrawingBothWays) {
    Symbol old;  // a symbol of an old file: no drawing
    old.name = "res";
    old.pins = {Pin{"p", "1", 0, -20}};
    std::vector<Symbol> lib{drawnSymbol(), old};
    std::string text = writeSymbolLibrary(lib);
    auto back = readSymbolLibrary(text, "f");
    ASSERT_EQ(back.size(), 2u);
    const Symbol& s = back[0];
    EXPECT_EQ(s.name, lib[0].name);
    EXPECT_EQ(s.origin, lib[0].origin);
    EXPECT_EQ(s.props.items, lib[0].props.items);
    EXPECT_EQ(s.pins, lib[0].pins);
    EXPECT_EQ(s.segments, lib[0].segments);
    EXPECT_EQ(s.arcs, lib[0].arcs);
    EXPECT_EQ(back[1].pins, old.pins);
    EXPECT_EQ(writeSymbolLibrary(back), text);
    // A symbol without a drawing is written as before.
    EXPECT_EQ(writeSymbolLibrary({old}), "VELDRANE SYMBOLS 1\nsymbol\tres\t\t\nspin\tp\t1\t0\t-20\n");
}

TEST(SymbolFormatDrawing, DamagedDrawingRecordsAreRefusedWithTheirLine) {
    const std::string h = "VELDRANE SYMBOLS 1\nsymbol\tx\t\t\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {h + "sseg\t0\t0\t1\n", "f line 3: 'sseg' takes 4 fields"},
        {h + "sseg\t0\t0\t1\ta\n", "f line 3: 'a' is not a whole number"},
        {h + "sarc\t0\t0\t10\t10\t0\t0\t0\n", "f line 3: 'sarc' takes 8 fields"},
        {h + "sarc\t0\t10\t10\t0\t0\t0\t0\t0\n", "f line 3: an arc's box needs left < right and top < bottom"},
        {h + "spin\tp\t1\t0\t0\t120\t0\n", "f line 3: a pin's label takes DX, DY and STYLE"},
        {h + "spin\tp\t1\t0\t0\t120\t0\t-1\n", "f line 3: '-1' is not a label style"},
        {h + "spin\tp\t1\t0\t0\tvecclose\tvecopenl\n", "f line 3: unexpected pin field 'vecopenl'"},
        {h + "spin\tp\t1\t0\t0\t1\t2\t3\tx\n", "f line 3: unexpected pin field 'x'"},
        {h + "spropat\tp\tv\t1\t0\n", "f line 3: 'spropat' takes 5 fields"},
        {h + "spropat\t\tv\t1\t0\t0\n", "f line 3: a property needs a name"},
        {h + "sprop\tP\tv\nspropat\tp\tv\t1\t0\t0\n", "f line 4: property 'p' of 'x' is set twice"},
        {h + "sorigin\t1\t2\nsorigin\t1\t2\n", "f line 4: symbol 'x' has two origins"},
        {"VELDRANE SYMBOLS 1\nsseg\t0\t0\t1\t1\n", "f line 2: 'sseg' before any symbol"},
    };
    for (const auto& [text, message] : cases) {
        try {
            readSymbolLibrary(text, "f");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

// Searches again from one past each match, so overlapping matches count too.
int count(const std::string& svg, const std::string& what) {
    int n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
}

// The first arc's ends differ, so it becomes a path whose radii are half of its 300-wide box, 150.
// The second starts and ends at one point and becomes a whole ellipse.
TEST(SymbolPicture, DrawsEachItemInsideTheViewBox) {
    Symbol s;
    s.name = "a<b>&c";
    s.segments = {{{0, 0}, {0, 400}}, {{0, 400}, {300, 200}}, {{300, 200}, {0, 0}}};
    s.arcs = {{-50, 50, 250, 350, {100, 350}, {100, 50}}, {240, 170, 300, 230, {270, 230}, {270, 230}}};
    s.pins = {Pin{"IN<1>", "1", -100, 100, true, 120, 0, 8}, Pin{"OUT", "2", 400, 200, true, -120, 0, 10},
              Pin{"X", "3", 200, 900}};
    Prop shown{"Pin$D1]", "D1]", 266}, hidden{"ref", "U?", 1}, loose{"value", "v", 0};
    shown.placed = hidden.placed = true;
    shown.at = Point{-2000, 10};
    hidden.at = Point{5000, 5000};
    s.props.items = {shown, hidden, loose};
    std::string svg = symbolSvg(s);

    EXPECT_EQ(count(svg, "<svg "), 1);
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
    EXPECT_EQ(count(svg, "<line class=\"seg\""), 3);
    EXPECT_EQ(count(svg, "<ellipse class=\"arc\""), 1);
    EXPECT_EQ(count(svg, "<path class=\"arc\""), 1);
    EXPECT_EQ(count(svg, "<circle class=\"pin\""), 3);
    EXPECT_EQ(count(svg, "class=\"pin-label\""), 2);  // the pin without a label offset has none
    EXPECT_EQ(count(svg, "class=\"prop\""), 1);       // placed and shown only
    EXPECT_NE(svg.find(">IN&lt;1&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find("<title>a&lt;b&gt;&amp;c</title>"), std::string::npos);
    // The right half of the circle: counter-clockwise as seen from the bottom to the top.
    EXPECT_NE(svg.find("d=\"M100,350 A150,150 0 0,0 100,50\""), std::string::npos);
    // Labels sit at their offsets: a left pin's begins there, a right pin's ends there.
    EXPECT_NE(svg.find("x=\"20\" y=\"117.5\" text-anchor=\"start\">IN&lt;1&gt;"), std::string::npos);
    // Traced: IN<1> sits at -100 with dx 120, so its label starts at 20. OUT sits at 400 with dx
    // -120 and ends at 280. Both texts sit 17.5 below their pin's y.
    EXPECT_NE(svg.find("x=\"280\" y=\"217.5\" text-anchor=\"end\">OUT"), std::string::npos);

    // Every coordinate lies inside the view box; the property far left is in it.
    const std::size_t vb = svg.find("viewBox=\"");
    ASSERT_NE(vb, std::string::npos);
    // 9 is the length of viewBox=", so this reads the four numbers between the quotes: left, top,
    // width, height.
    std::istringstream box(svg.substr(vb + 9, svg.find('"', vb + 9) - vb - 9));
    double l, t, w, h;
    ASSERT_TRUE(box >> l >> t >> w >> h);
    const double r = l + w, b = t + h;
    EXPECT_LE(l, -2000 - 3 * 30);
    EXPECT_LT(r, 5000) << "a hidden property does not widen the picture";
    std::size_t checked = 0;
    for (const char* name : {"x", "x1", "x2", "cx", "y", "y1", "y2", "cy"}) {
        const std::string key = std::string(" ") + name + "=\"";
        // A name starting with x, or with x second as in cx, is horizontal; the rest are checked
        // against top and bottom.
        const bool isX = name[0] == 'x' || name[1] == 'x';
        for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
            const double v = std::stod(svg.substr(at + key.size()));
            EXPECT_TRUE(isX ? v >= l && v <= r : v >= t && v <= b) << name << "=" << v;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10u);
}

// Slashes, backslashes, colons and spaces become _, and so do leading and trailing dots. Traced:
// ../etc/x turns into _._etc_x, keeping the inner dot, and an empty name becomes _.
TEST(SymbolPicture, FileNamesStayInTheirFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AND_2", "symbol-AND_2.svg"}, {"../etc/x", "symbol-_._etc_x.svg"}, {"a\\b:c d", "symbol-a_b_c_d.svg"},
        {"", "symbol-_.svg"},          {"x.", "symbol-x_.svg"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(symbolPictureName(name), file) << name;
    SymbolLibrary lib;
    for (const char* n : {"a/b", "a_b", "A:B"}) {
        Symbol s;
        s.name = n;
        lib.putDrawn(s);
    }
    Desktop d;
    std::map<std::string, std::string> out;
    addSymbolPictures(lib, d, out);
    std::vector<std::string> names;
    for (const auto& [k, v] : out) names.push_back(k);
    // a/b, a_b and A:B all become a_b up to case. The first keeps the plain name, and the next
    // take -2 and -3 in the order added. std::map orders keys bytewise, so A_B sorts first.
    EXPECT_EQ(names, (std::vector<std::string>{"symbol-A_B-3.svg", "symbol-a_b-2.svg", "symbol-a_b.svg"}));
}

// GetDeviceDefinition over libraries installed in the sandbox.
TEST(DeviceDefinition, GivesTheSubcircuitOfTheEngine) {
    Registry reg;
    Workbench wb;
    NoScripts scripts;
    Interpreter in{reg, scripts};
    Models models;
    std::map<std::string, Section> sections;
    std::map<std::string, Step> steps;
    std::vector<std::function<void()>> ready;
    Family fam{reg, wb, in, models, sections, steps, ready};
    registerDeviceDefinition(fam);
    wb.files.write("lib/native.lib",
                   "* op amps\n.model D1 D\n.subckt OPA INP INN\n+ OUT params: gain=1\n* inside\n.subckt inner a b\nR1 a b 1\n.ends\n"
                   "XI INP OUT inner\n.ends OPA\n.subckt other x\n.ends\n",
                   true);
    wb.files.write("lib/sw.lib", "*#DRAVONI\n.subckt opa p n\n.ends\n", true);
    wb.files.write("lib/later.lib", ".subckt OPA late\n.ends\n", true);
    models.get<ModelLibraries>().installed = {"lib/native.lib", "lib/sw.lib", "lib/later.lib"};
    auto lines = [&in](const std::string& expr) { return in.evaluateText(expr).strs(); };
    EXPECT_EQ(lines("GetDeviceDefinition('opa', 'X', 'Veldrane')"),
              (std::vector<std::string>{".subckt OPA INP INN  OUT params: gain=1", ".subckt inner a b", "R1 a b 1", ".ends",
                                        "XI INP OUT inner", ".ends OPA"}));
    // The file whose first line is *#DRAVONI serves the dravoni engine; engine names match without
    // regard to case.
    EXPECT_EQ(lines("GetDeviceDefinition('OPA', 'x', 'dravoni')"), (std::vector<std::string>{".subckt opa p n", ".ends"}));
    // The current simulator mode when no engine is given.
    EXPECT_EQ(lines("GetDeviceDefinition('other', 'x')"), (std::vector<std::string>{".subckt other x", ".ends"}));
    // A subcircuit nested in another is not found on its own, and a .model is no subcircuit.
    for (const char* none : {"GetDeviceDefinition('inner', 'x', 'Veldrane')", "GetDeviceDefinition('D1', 'x', 'Veldrane')",
                             "GetDeviceDefinition('opa', 'x', 'Elsewhere')", "GetDeviceDefinition('nothing', 'x')"})
        EXPECT_TRUE(in.evaluateText(none).empty()) << none;
    EXPECT_THROW(in.evaluateText("GetDeviceDefinition('D1', 'd')"), HostFault);
}

}  // namespace
