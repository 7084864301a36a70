// Windows and documents: the host's schematic, graph and data file formats
// read back what they wrote, and the commands that save and reopen documents
// (SaveAs /backup then OpenSchem /backup, SaveGraph /id then OpenGraph) give
// the same documents back.
#include <gtest/gtest.h>

#include "builtin_fixture.h"
#include "lang/errors.h"
#include "lang/interp.h"
#include "services/documents/documents.h"
#include "services/groups/groups.h"

using namespace vh;

namespace {

// Texts that the formats must carry untouched: separators of the host's
// tables and of its own lines, quotes, backslashes.
const std::string kAwkward = "a\tb;c \\t\\\\ \"q\" 'x'\nnext\r|end";

// The sample holds a backslashed path, awkward texts, an empty property value and a hidden flag
// with code 3 packed above it. It also has negative coordinates, named pins, a reference
// containing a space, a component path and one wire.
Schematic sample() {
    Schematic s;
    s.path = "C:\\Sandbox\\work\\amp.zqsch";
    s.title = "Amp; " + kAwkward;
    s.mode = "DRAVONI";
    s.props.set("Designer", kAwkward);
    s.props.set("rootpath", "");
    Instance r1;
    r1.handle = 3;
    r1.symbol = "res";
    r1.props.set("ref", "R1");
    r1.props.set("value", "10k");
    r1.props.set("note", kAwkward).flags = prop_flags::kHidden | (3u << prop_flags::kCodeShift);
    r1.at = Point{-120, 40};
    r1.orientation = 5;
    r1.pins = {Pin{"p", "1", 0, -20}, Pin{"n", "2", 0, 20}};
    Instance q1;
    q1.handle = 7;
    q1.symbol = "npn";
    q1.props.set("ref", "Q 1");
    q1.component = "sub/amp.zqsch";
    s.instances = {r1, q1};
    s.wires = {Wire{Point{0, 0}, Point{0, 100}}};
    return s;
}

// Only content is compared here. The path, the modified state and the untitled name are checked
// separately, because a plain write does not keep them.
void expectSameContent(const Schematic& a, const Schematic& b) {
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.props.items, b.props.items);
    ASSERT_EQ(a.instances.size(), b.instances.size());
    for (std::size_t i = 0; i < a.instances.size(); ++i) {
        EXPECT_EQ(a.instances[i].handle, b.instances[i].handle);
        EXPECT_EQ(a.instances[i].symbol, b.instances[i].symbol);
        EXPECT_EQ(a.instances[i].ref(), b.instances[i].ref());
        EXPECT_EQ(a.instances[i].props.items, b.instances[i].props.items);
        EXPECT_EQ(a.instances[i].at, b.instances[i].at);
        EXPECT_EQ(a.instances[i].orientation, b.instances[i].orientation);
        EXPECT_EQ(a.instances[i].pins, b.instances[i].pins);
        EXPECT_EQ(a.instances[i].component, b.instances[i].component);
    }
    ASSERT_EQ(a.wires.size(), b.wires.size());
    for (std::size_t i = 0; i < a.wires.size(); ++i) {
        EXPECT_EQ(a.wires[i].a, b.wires[i].a);
        EXPECT_EQ(a.wires[i].b, b.wires[i].b);
    }
}

TEST(DocumentFormat, SchematicReadsBackWhatItWrote) {
    Schematic s = sample();
    // "f" is the file name that error messages quote. A plain write (false) reads back with the
    // backup flag unset and an empty path.
    SchematicFile plain = readSchematic(writeSchematic(s, false), "f");
    EXPECT_FALSE(plain.backup);
    EXPECT_EQ(plain.doc.path, "");
    expectSameContent(s, plain.doc);

    // A backup copy also carries the document's own path, name and state.
    s.modified = true;
    // A backup write keeps the document's path and its modified flag.
    SchematicFile copy = readSchematic(writeSchematic(s, true), "f");
    EXPECT_TRUE(copy.backup);
    EXPECT_EQ(copy.doc.path, s.path);
    EXPECT_TRUE(copy.doc.modified);
    expectSameContent(s, copy.doc);

    Schematic untitled;
    untitled.untitled = "Untitled4";
    // An untitled document's copy keeps its untitled name and has no path.
    SchematicFile u = readSchematic(writeSchematic(untitled, true), "f");
    EXPECT_EQ(u.doc.path, "");
    EXPECT_EQ(u.doc.untitled, "Untitled4");
}

TEST(DocumentFormat, GraphReadsBackWhatItWrote) {
    Graph g;
    g.title = kAwkward;
    g.props.set("GroupTitle", "C:\\Sandbox\\amp.zqsch");
    g.curves.resize(2);
    g.curves[0].name = "v(out)";
    g.curves[1].name = kAwkward;
    g.curves[0].props.set("colour", "red;dashed");
    // The title, graph properties, curve names and a property value containing ';' all read back
    // unchanged.
    Graph back = readGraph(writeGraph(g), "f");
    EXPECT_EQ(back.title, g.title);
    EXPECT_EQ(back.props.items, g.props.items);
    ASSERT_EQ(back.curves.size(), 2u);
    EXPECT_EQ(back.curves[0].name, "v(out)");
    EXPECT_EQ(back.curves[0].props.items, g.curves[0].props.items);
    EXPECT_EQ(back.curves[1].name, kAwkward);
}

TEST(DocumentFormat, GraphKeepsItsAxesCurveValuesAndObjects) {
    Graph g;
    g.title = "Bode";
    // The x axis is log with automatic limits. The y axis in dB has fixed limits, and the test
    // checks its min of -40.5.
    g.axes = {Axis{"1001", true, "Hertz", "", true, false, true, 0, 0}, Axis{"1002", false, "dB", "", false, false, false, -40.5, 3}};
    Curve c;
    c.id = "1003", c.name = kAwkward, c.expr = "db(:out)", c.group = "ac1", c.axis = "1002";
    // Values such as 1e-300 and 2.5e-7 check that the numbers are stored at full precision and can
    // be compared exactly.
    c.data = Value::complexes({1, 0.1, 1e-300}, {0, -0.5, 2.5e-7});
    c.data.setUnits("V");
    Value f = Value::numbers({10, 100, 1000});
    f.setUnits("Hertz");
    c.data.setX(std::make_shared<const Value>(f));
    c.data.setDivisions({0, 2});
    g.curves = {c};
    // The cursor object carries a property with flags 1, and its flags must read back as well.
    GraphObject cursor{"1004", "Crosshair", {}};
    cursor.props.set("X", "0.1");
    cursor.props.set("Label", kAwkward).flags = 1;
    g.objects = {cursor};
    g.maxCursors = 4;
    // maxCursors and the id counter are both saved, so ids continue after reopening.
    g.nextObjectId = 1005;
    Graph back = readGraph(writeGraph(g), "f");
    ASSERT_EQ(back.axes.size(), 2u);
    EXPECT_TRUE(back.axes[0].x && back.axes[0].log && back.axes[0].autoLimits);
    EXPECT_EQ(back.axes[1].units, "dB");
    EXPECT_FALSE(back.axes[1].autoLimits);
    EXPECT_EQ(back.axes[1].min, -40.5);
    ASSERT_EQ(back.curves.size(), 1u);
    const Curve& b = back.curves[0];
    EXPECT_EQ(b.name, kAwkward);
    EXPECT_EQ(b.id, "1003");
    EXPECT_EQ(b.expr, "db(:out)");
    EXPECT_EQ(b.group, "ac1");
    EXPECT_EQ(b.axis, "1002");
    EXPECT_EQ(b.data.reals(), c.data.reals());  // exact, not printed to 10 digits
    EXPECT_EQ(b.data.imags(), c.data.imags());
    EXPECT_EQ(b.data.units(), "V");
    ASSERT_TRUE(b.data.x());
    EXPECT_EQ(b.data.x()->reals(), f.reals());
    EXPECT_EQ(b.data.x()->units(), "Hertz");
    EXPECT_EQ(b.data.divisions(), c.data.divisions());
    ASSERT_EQ(back.objects.size(), 1u);
    EXPECT_EQ(back.objects[0].type, "Crosshair");
    EXPECT_EQ(back.objects[0].props.items, cursor.props.items);
    EXPECT_EQ(back.maxCursors, 4);
    EXPECT_EQ(back.nextObjectId, 1005);
    // A file of the first form (names and properties only) reads as before.
    Graph old = readGraph("VELDRANE GRAPH 1\ncurve\tv(out)\ncprop\tcolour\tred\n", "f");
    ASSERT_EQ(old.curves.size(), 1u);
    EXPECT_TRUE(old.curves[0].data.empty());
    EXPECT_EQ(old.nextObjectId, 1001);
}

TEST(DocumentFormat, DamagedGraphFilesAreRefusedWithTheirLine) {
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"VELDRANE GRAPH 1\ncvalues\treal\tV\t1\n", "f line 2: 'cvalues' before any curve"},
        {"VELDRANE GRAPH 1\ncurve\ta\ncvalues\treal\tV\t1\tx\n", "f line 3: 'x' is not a number"},
        {"VELDRANE GRAPH 1\ncurve\ta\ncvalues\treal\tV\t1\t2\ncx\tSecs\t0\n", "f line 4: the x values are not as many as the curve's"},
        {"VELDRANE GRAPH 1\ncurve\ta\ncvalues\treal\tV\t1\t2\ncdivisions\t0\t0\n", "f line 4: divisions must be rising start indexes within the curve"},
        {"VELDRANE GRAPH 1\naxis\t1001\tz\tV\t0\t0\tauto\t0\t1\n", "f line 2: 'z' is not x or y"},
        {"VELDRANE GRAPH 1\noprop\tX\t1\n", "f line 2: 'oprop' before any object"},
        {"VELDRANE GRAPH 1\nnext\t5\n", "f line 2: '5' is below the first id 1001"},
    };
    for (const auto& c : cases) {
        // A file that is accepted fails the case. Any error other than ScriptError escapes the try
        // and fails the whole test.
        try {
            readGraph(c.text, "f");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(DocumentFormat, DataFileReadsBackWhatItWrote) {
    DataGroup g;
    g.name = "tran1";
    g.title = kAwkward;
    // Values such as 1/3, 1e-9 and 3e300 check that numbers read back exactly.
    g.set("time", Value::numbers({0, 1e-9, 0.1, 1.0 / 3}));
    Value v = Value::numbers({1.5, -2, 3e300, 4});
    v.setUnits("V");
    v.setDivisions({0, 2});
    g.set("v(out)", v);
    g.set("gain", Value::complexes({1, 0.5}, {-1, 2}));
    g.set("DCopGroup", Value::texts({"op1", kAwkward}));
    // xNames links v(out) to time, so on reading, v(out) gets time attached as its x vector.
    g.xNames = {{"v(out)", "time"}};
    DataGroup back = readDataFile(writeDataFile(g), "f");
    EXPECT_EQ(back.name, "tran1");
    EXPECT_EQ(back.title, kAwkward);
    ASSERT_EQ(back.vectors.size(), 4u);
    // Vector names are found without regard to case.
    const Value* out = back.vector("V(OUT)");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->reals(), v.reals());  // exact, not printed to 10 digits
    EXPECT_EQ(out->units(), "V");
    EXPECT_EQ(out->divisions(), v.divisions());
    ASSERT_TRUE(out->x());
    EXPECT_EQ(out->x()->reals(), g.vector("time")->reals());
    EXPECT_EQ(back.vector("gain")->imags(), (std::vector<double>{-1, 2}));
    EXPECT_EQ(back.vector("DCopGroup")->strs(), (std::vector<std::string>{"op1", kAwkward}));
}

TEST(DocumentFormat, DamagedFilesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The empty text and a graph header are both refused as not a schematic. The other cases cover
    // an unknown record, iprop before an instance, an orientation above 7, negative flags, a
    // fractional coordinate, a reused handle, a wrong field count and a backup field that is not 0
    // or 1.
    const std::vector<Case> cases = {
        {"", "f is not a schematic file"},
        {"VELDRANE GRAPH 1\n", "f is not a schematic file"},
        {"VELDRANE SCHEMATIC 1\ncolour\tred\n", "f line 2: unknown record 'colour'"},
        {"VELDRANE SCHEMATIC 1\niprop\tvalue\t1k\n", "f line 2: 'iprop' before any instance"},
        {"VELDRANE SCHEMATIC 1\ninst\t1\tres\tR1\nat\t0\t0\t8\n", "f line 3: '8' is not an orientation (0 to 7)"},
        {"VELDRANE SCHEMATIC 1\ninst\t1\tres\tR1\niprop\tvalue\t1k\t-1\n", "f line 3: '-1' is not a property's flags"},
        {"VELDRANE SCHEMATIC 1\nwire\t0\t0\t1.5\t0\n", "f line 2: '1.5' is not a whole number"},
        {"VELDRANE SCHEMATIC 1\ninst\t1\tres\tR1\ninst\t1\tcap\tC1\n", "f line 3: handle 1 is used twice"},
        {"VELDRANE SCHEMATIC 1\ntitle\n", "f line 2: 'title' takes 1 fields"},
        {"VELDRANE SCHEMATIC 1\nbackup\tx\t\tyes\n", "f line 2: 'yes' is not 0 or 1"},
    };
    for (const auto& c : cases) {
        try {
            readSchematic(c.text, "f");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A data file is refused for a value that is not a number, and for vectors when no group has
    // been named.
    EXPECT_THROW(readDataFile("VELDRANE DATA 1\nreal\tv\t\t1\tx\n", "f"), ScriptError);
    EXPECT_THROW(readDataFile("VELDRANE DATA 1\nreal\tv\t\t1\n", "f"), ScriptError);  // names no group
}

using vhtest::Errors;
using vhtest::NoScripts;

// A workbench with files and the document family.
class Documents : public vhtest::CommandTest {
protected:
    // The desktop holds the windows that the document commands open, close and search.
    Desktop d;

    Documents() {
        registerFiles(reg, wb, in);
        registerDocuments(reg, wb, d);
        // The save folder is created under the file-system root. A relative path such as
        // save/a.zqsch resolves there, as the stored path C:\Sandbox\save\a.zqsch shows.
        wb.files.makeDir(std::string(Vfs::kRoot) + "\\save", true);
    }
    // Fails the test, showing the last message, if the line added any error message.
    void run(const std::string& line) {
        std::size_t before = errors.messages.size();
        in.runLine(line);
        ASSERT_EQ(errors.messages.size(), before) << line << ": " << errors.messages.back();
    }
    // Opens a schematic window, puts the given documents in its tabs and selects the first tab.
    Window& addSchematicWindow(std::vector<Schematic> tabs) {
        Window& w = d.open("Schematic");
        w.schematics = std::move(tabs);
        w.current = 0;
        return w;
    }
};

TEST_F(Documents, BackupCopiesReopenAsTheSameDocuments) {
    Schematic titled = sample();
    titled.modified = true;
    Schematic untitled = d.newSchematic();
    untitled.title = "scratch";
    Window& w = addSchematicWindow({titled, untitled});
    int id = w.id;
    // /ui and /tab choose the window and tab to save, /force allows an existing file to be
    // replaced, and /backup writes the form that keeps the path and the modified state.
    run("SaveAs /ui " + std::to_string(id) + " /tab 0 /force /backup save/tab0_0.zqsch");
    run("SaveAs /ui " + std::to_string(id) + " /tab 1 /force /backup save/tab1_0.zqsch");
    // The documents keep their own path and state.
    EXPECT_EQ(d.find(id)->schematics[0].path, titled.path);
    EXPECT_TRUE(d.find(id)->schematics[0].modified);
    EXPECT_EQ(d.find(id)->schematics[1].name(), untitled.untitled);

    // The new window's empty schematic is replaced by the first reopened copy. The second copy
    // becomes another tab and is left current.
    d.close(id);
    run("NewSchem /newwindow");
    run("OpenSchem /backup save/tab0_0.zqsch");
    run("OpenSchem /backup save/tab1_0.zqsch");
    ASSERT_EQ(d.windows.size(), 1u);
    const Window& back = d.windows[0];
    ASSERT_EQ(back.schematics.size(), 2u);  // the new empty schematic was replaced
    EXPECT_EQ(back.schematics[0].path, titled.path);
    EXPECT_TRUE(back.schematics[0].modified);
    expectSameContent(titled, back.schematics[0]);
    EXPECT_EQ(back.schematics[1].path, "");
    EXPECT_EQ(back.schematics[1].untitled, untitled.untitled);
    EXPECT_EQ(back.schematics[1].title, "scratch");
    EXPECT_EQ(back.current, 1u);
}

TEST_F(Documents, SavingTakesTheFileAndOpeningAPlainFileGivesItsPath) {
    addSchematicWindow({d.newSchematic()});
    d.windows[0].schematics[0].modified = true;
    // Saving gives the document the resolved path and clears its modified flag. Saving again to a
    // document's own file needs no /force. An empty result from failure means no error was raised.
    run("SaveAs save/a.zqsch");
    const Schematic& s = d.windows[0].schematics[0];
    EXPECT_EQ(s.path, "C:\\Sandbox\\save\\a.zqsch");
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(failure("SaveAs save/a.zqsch"), "");  // its own file
    // NewSchem adds a second tab, so the next save targets a different document and collides with
    // the existing file. A tab number of 2 is then out of range for the two tabs.
    run("NewSchem");
    EXPECT_EQ(failure("SaveAs save/a.zqsch"), "SaveAs: 'save/a.zqsch' exists (/force replaces it)");
    EXPECT_EQ(failure("SaveAs /ui 1 /tab 2 /force x.zqsch"), "SaveAs: there is no tab 2 (the window has 2)");
    EXPECT_EQ(failure("SaveAs /ui 9 x.zqsch"), "SaveAs: there is no window 9");
    EXPECT_EQ(failure("SaveAs /force nofolder/x.zqsch"), "cannot write 'nofolder/x.zqsch': its folder does not exist");
    // Opening a plain copy: the document is that file.
    run("OpenSchem /backup save/a.zqsch");
    EXPECT_EQ(d.windows[0].schematics[0].path, "C:\\Sandbox\\save\\a.zqsch");
    EXPECT_EQ(d.windows[0].current, 0u);  // already open: brought into view, not opened twice
    ASSERT_EQ(d.windows[0].schematics.size(), 2u);
}

TEST_F(Documents, GraphCopiesKeepTheTabAndReopenAsIt) {
    Window& w = d.open("Graph");
    Graph g = d.newGraph();
    g.path = "C:\\Sandbox\\plots\\p.zqplt";
    g.curves.resize(1);
    g.curves[0].name = "v(out)";
    w.graphs = {g};
    std::string tab = std::to_string(g.id);
    // Saving a copy by graph id leaves the tab's path unchanged.
    run("SaveGraph /id " + tab + " save/tab0_0.zqplt");
    EXPECT_EQ(d.windows[0].graphs[0].path, g.path);
    // The reopened graph keeps its path but is given a new id in the new window.
    run("OpenGraph /newwindow save/tab0_0.zqplt");
    ASSERT_EQ(d.windows.size(), 2u);
    const Graph& back = d.windows[1].graphs[0];
    EXPECT_EQ(back.path, g.path);
    EXPECT_NE(back.id, g.id);
    ASSERT_EQ(back.curves.size(), 1u);
    EXPECT_EQ(back.curves[0].name, "v(out)");
    EXPECT_EQ(failure("SaveGraph /id 99 x.zqplt"), "SaveGraph: there is no graph tab '99'");
    EXPECT_EQ(failure("OpenGraph missing.zqplt"), "OpenGraph: cannot open 'missing.zqplt'");
    EXPECT_EQ(d.windows.size(), 2u);  // nothing made for a file that cannot be opened
}

}  // namespace
