// Symbol library files: the format reads back what it wrote and refuses a
// damaged file with its line; CompareSymbolLibs and SaveSymLib over files;
// and the sandbox's read-only files as MoveFile, CanOpenFile, Show and Del
// see them.
#include <gtest/gtest.h>

#include "builtin_fixture.h"
#include "lang/errors.h"
#include "lang/interp.h"
#include "services/symbols/symbols.h"

using namespace vh;

namespace {

// Texts that the format must carry untouched: its own separators, line ends,
// backslashes and escape-like sequences.
const std::string kAwkward = "a\tb;c \\t\\\\ \"q\" 'x'\nnext\r|end";

// Builds a two-symbol library. The first fills every field with kAwkward and uses extreme flags
// and pin coordinates. The second has only a name, so empty groups, descriptions and lists must
// also survive a write and read.
std::vector<Symbol> sampleLibrary() {
    Symbol res;
    res.name = "res";
    res.group = "Passives|" + kAwkward;
    res.description = kAwkward;
    res.props.set("ref", "R?");
    res.props.set("value", "");
    // The flags set both named bits and put the value 3 into the field that starts at
    // prop_flags::kCodeShift, so several parts of the flags word must survive together.
    res.props.set("note", kAwkward).flags = prop_flags::kHidden | prop_flags::kProtected | (3u << prop_flags::kCodeShift);
    // All 32 bits are set. This is the largest flags value the reader takes; the damaged-file
    // cases show that 4294967296, one more, is refused.
    res.props.set("big", "1").flags = 0xFFFFFFFFu;
    // Coordinates of ±1'000'000'000 are read back, while 2000000000 is refused as not a whole
    // number. The second pin's empty number must also survive.
    res.pins = {Pin{"p", "1", 0, -20}, Pin{kAwkward, "", -1'000'000'000, 1'000'000'000}};
    Symbol bare;  // no group, description, properties or pins
    bare.name = "Bare Symbol";
    return {res, bare};
}

// Each field is compared on its own, so a failure names the field that changed.
TEST(SymbolFormat, ReadsBackWhatItWrote) {
    auto lib = sampleLibrary();
    std::string text = writeSymbolLibrary(lib);
    auto back = readSymbolLibrary(text, "f");
    ASSERT_EQ(back.size(), lib.size());
    for (std::size_t i = 0; i < lib.size(); ++i) {
        EXPECT_EQ(back[i].name, lib[i].name);
        EXPECT_EQ(back[i].group, lib[i].group);
        EXPECT_EQ(back[i].description, lib[i].description);
        EXPECT_EQ(back[i].props.items, lib[i].props.items);
        EXPECT_EQ(back[i].pins, lib[i].pins);
    }
    // Writing what was read must give the same text byte for byte. The writer's output is
    // therefore fixed for a given library, not just equivalent.
    EXPECT_EQ(writeSymbolLibrary(back), text);
    // Flags are written only when there are any; an explicit 0 reads the same.
    EXPECT_EQ(writeSymbolLibrary(readSymbolLibrary("VELDRANE SYMBOLS 1\r\n\nsymbol\tx\t\t\nsprop\tref\tX?\t0\n", "f")),
              "VELDRANE SYMBOLS 1\nsymbol\tx\t\t\nsprop\tref\tX?\n");
    // A file holding only the header line is a valid library with no symbols.
    EXPECT_TRUE(readSymbolLibrary("VELDRANE SYMBOLS 1\n", "f").empty());
}

TEST(SymbolFormat, DamagedFilesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string h = "VELDRANE SYMBOLS 1\n";
    const std::vector<Case> cases = {
        {"", "f is not a symbol library file"},
        {"VELDRANE SCHEMATIC 1\n", "f is not a symbol library file"},
        {" VELDRANE SYMBOLS 1\n", "f is not a symbol library file"},
        {h + "symbol\tx\t\t\nshape\tline\n", "f line 3: unknown record 'shape'"},
        {h + "sprop\tref\tR?\n", "f line 2: 'sprop' before any symbol"},
        {h + "\nspin\tp\t1\t0\t0\n", "f line 3: 'spin' before any symbol"},
        {h + "symbol\tx\t\n", "f line 2: 'symbol' takes 3 fields"},
        {h + "symbol\t\tg\td\n", "f line 2: a symbol needs a name"},
        {h + "symbol\tRes\t\t\nsymbol\tres\t\t\n", "f line 3: symbol 'res' is defined twice"},
        {h + "symbol\tx\t\t\nsprop\tref\n", "f line 3: 'sprop' takes 2 or 3 fields"},
        {h + "symbol\tx\t\t\nsprop\tref\tX?\t1\t2\n", "f line 3: 'sprop' takes 2 or 3 fields"},
        {h + "symbol\tx\t\t\nsprop\t\tv\n", "f line 3: a property needs a name"},
        {h + "symbol\tx\t\t\nsprop\tValue\t1\nsprop\tvalue\t2\n", "f line 4: property 'value' of 'x' is set twice"},
        {h + "symbol\tx\t\t\nsprop\tref\tX?\t-1\n", "f line 3: '-1' is not a property's flags"},
        {h + "symbol\tx\t\t\nsprop\tref\tX?\t4294967296\n", "f line 3: '4294967296' is not a property's flags"},
        {h + "symbol\tx\t\t\nspin\tp\t1\t0\n", "f line 3: 'spin' takes 4 fields"},
        {h + "symbol\tx\t\t\nspin\tp\t1\t0.5\t0\n", "f line 3: '0.5' is not a whole number"},
        {h + "symbol\tx\t\t\nspin\tp\t1\t0\t2000000000\n", "f line 3: '2000000000' is not a whole number"},
    };
    // A case passes only when the reader throws ScriptError with exactly the expected message. If
    // it returns, the accepted text is reported.
    for (const auto& c : cases) {
        try {
            readSymbolLibrary(c.text, "f");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

using vhtest::Errors;
using vhtest::NoScripts;

// A workbench with the file built-ins and the symbol library file commands;
// the system symbol folder is `sym` with the list `list.txt`, the user's
// copies are in `user`.
class SymbolFiles : public vhtest::CommandTest {
protected:

    // Relative paths resolve under C:\Sandbox; the Del message shows out/ro.txt as
    // C:\Sandbox\out\ro.txt. The list name is relative to the symbols folder. The three folders
    // are made here because writes into a missing folder are refused.
    SymbolFiles() {
        registerFiles(reg, wb, in);
        registerSymbolLibraryFiles(reg, wb);
        wb.optionDefaults["symbolsdir"] = "C:\\Sandbox\\sym";
        wb.optionDefaults["usersystemsymboldir"] = "C:\\Sandbox\\user";
        wb.system["system_symbol_lib_list"] = "list.txt";
        for (const char* d : {"sym", "user", "out"}) wb.files.makeDir(d, false);
    }
    void put(const std::string& path, const std::string& text, bool readOnly = false) {
        wb.files.write(path, text, true);
        // The read-only mark is set on the file's key, after the write, because writing over a
        // read-only file throws.
        if (readOnly) wb.files.setReadOnly(wb.files.key(path), true);
    }
    std::string file(const std::string& path) {
        const std::string* t = wb.files.read(wb.files.key(path));
        // A missing file becomes the text "<missing>", so absence can be checked with an ordinary
        // string comparison.
        return t ? *t : "<missing>";
    }
    std::vector<std::string> echoOf(const std::string& line) {
        std::size_t before = wb.record.echo.size();
        EXPECT_EQ(failure(line), "") << line;
        // Only the echo lines added by this one command are returned. The count taken before the
        // call marks where they start.
        return {wb.record.echo.begin() + static_cast<long>(before), wb.record.echo.end()};
    }
};

TEST_F(SymbolFiles, MoveFileChecksEverythingBeforeItChangesAnything) {
    put("a.txt", "A");
    put("ro.txt", "R", true);
    put("out/old.txt", "old");
    put("out/ro.txt", "kept", true);
    struct Case {
        std::string line, message;
    };
    const std::vector<Case> refused = {
        {"MoveFile none.txt out/x.txt", "MoveFile: cannot find 'none.txt'"},
        {"MoveFile out out/x.txt", "MoveFile: cannot find 'out'"},
        {"MoveFile a.txt out/ro.txt", "MoveFile: 'out/ro.txt' is read-only"},
        {"MoveFile a.txt nofolder/x.txt", "MoveFile: the folder of 'nofolder/x.txt' does not exist"},
        {"MoveFile a.txt out", "MoveFile: 'out' is a folder"},
        {"MoveFile a.txt C:\\Elsewhere\\x.txt", "MoveFile: path 'C:\\Elsewhere\\x.txt' is outside the sandbox"},
        {"MoveFile ..\\a.txt x.txt", "MoveFile: path '..\\a.txt' is outside the sandbox"},
    };
    // Every refusal must leave the files untouched, so the source and the read-only target are
    // checked after all of these cases.
    for (const auto& c : refused) EXPECT_EQ(failure(c.line), c.message) << c.line;
    EXPECT_EQ(file("a.txt"), "A");
    EXPECT_EQ(file("out/ro.txt"), "kept");

    // A file in the way is replaced; a read-only file may be moved and stays read-only.
    EXPECT_EQ(failure("MoveFile a.txt out/old.txt"), "");
    EXPECT_EQ(file("a.txt"), "<missing>");
    EXPECT_EQ(file("out/old.txt"), "A");
    EXPECT_EQ(failure("MoveFile ro.txt out/moved.txt"), "");
    EXPECT_EQ(file("ro.txt"), "<missing>");
    // The read-only mark moves with the file, and the old path no longer carries it.
    EXPECT_TRUE(wb.files.isReadOnly(wb.files.key("out/moved.txt")));
    EXPECT_FALSE(wb.files.isReadOnly(wb.files.key("ro.txt")));
    // Paths that differ only in case name the same file, so this move is onto itself and must keep
    // its content.
    EXPECT_EQ(failure("MoveFile out/moved.txt OUT/Moved.txt"), "");  // onto itself
    EXPECT_EQ(file("out/moved.txt"), "R");
    // A file kept in use cannot be moved, nor replaced.
    wb.fileInUse = [this](const std::string& k) { return k == wb.files.key("out/old.txt"); };
    EXPECT_EQ(failure("MoveFile out/old.txt b.txt"), "MoveFile: 'out/old.txt' is in use");
    EXPECT_EQ(failure("MoveFile out/moved.txt out/old.txt"), "MoveFile: 'out/old.txt' is in use");
}

// CanOpenFile gives 1 or 0. The mode defaults to read and is matched without regard to case. A
// file that does not exist yet can be opened for writing only when its folder exists.
TEST_F(SymbolFiles, ReadOnlyFilesCanBeReadButNotWritten) {
    put("out/ro.txt", "kept", true);
    put("out/rw.txt", "x");
    EXPECT_EQ(in.evaluateText("CanOpenFile('out/ro.txt')").real(0), 1);
    EXPECT_EQ(in.evaluateText("CanOpenFile('out/ro.txt', 'READ')").real(0), 1);
    EXPECT_EQ(in.evaluateText("CanOpenFile('out/ro.txt', 'write')").real(0), 0);
    EXPECT_EQ(in.evaluateText("CanOpenFile('out/rw.txt', 'write')").real(0), 1);
    // A new file can be written where its folder exists.
    EXPECT_EQ(in.evaluateText("CanOpenFile('out/new.txt', 'write')").real(0), 1);
    EXPECT_EQ(in.evaluateText("CanOpenFile('out/new.txt')").real(0), 0);
    EXPECT_EQ(in.evaluateText("CanOpenFile('nofolder/new.txt', 'write')").real(0), 0);
    EXPECT_EQ(in.evaluateText("CanOpenFile('out', 'write')").real(0), 0);
    EXPECT_EQ(in.evaluateText("CanOpenFile('', 'write')").real(0), 0);
    EXPECT_EQ(in.evaluateText("CanOpenFile('C:\\Windows\\x.txt', 'write')").real(0), 0);
    // An unknown mode is a host fault, not a 0 result.
    EXPECT_THROW(in.evaluateText("CanOpenFile('out/rw.txt', 'append')"), HostFault);

    // Show writes the contents of this global.
    in.setGlobal("lines", Value::texts({"new"}));
    EXPECT_EQ(failure("Show /file out/ro.txt lines"), "Show: 'out/ro.txt' is read-only");
    EXPECT_EQ(failure("Show /append /file out/ro.txt lines"), "Show: 'out/ro.txt' is read-only");
    EXPECT_EQ(failure("Del out/ro.txt"), "Del: 'out/ro.txt' is read-only");
    // With a wildcard, the message gives the full sandbox path in other wording, and the other
    // matching files are still deleted.
    EXPECT_EQ(failure("Del out/*.txt"), "Del: 'C:\\Sandbox\\out\\ro.txt' read-only");
    EXPECT_EQ(file("out/ro.txt"), "kept");
    EXPECT_EQ(file("out/rw.txt"), "<missing>");  // the others go
    // The file store itself refuses the write, not only the commands above it.
    EXPECT_THROW(wb.files.write("out/ro.txt", "over"), ScriptError);
}

const std::string kHeader = "VELDRANE SYMBOLS 1\n";

// In the list, blank lines and lines whose first non-space character is '*' do not name libraries;
// that is why digital.lib is refused below. Analog.lib still matches analog.lib, since case does
// not count.
TEST_F(SymbolFiles, SaveSymLibWritesTheSystemLibraryWithTheUsersChanges) {
    put("sym/list.txt", "* libraries\n\nAnalog.lib\n  *digital.lib\n");
    put("sym/analog.lib", kHeader + "symbol\tres\tP\tResistor\nsymbol\tcap\tP\tCapacitor\nsymbol\tind\tP\tInductor\n");
    put("user/analog.lib", kHeader + "symbol\tpot\tP\tPotentiometer\nsymbol\tCAP\tP\tCapacitor (mine)\nsprop\tref\tC?\n");
    // The user's CAP replaces the system's cap at the system's position, with the user's spelling
    // and properties. The user's pot is not in the system file, so it goes at the end.
    EXPECT_EQ(failure("SaveSymLib /lib analog.lib out"), "");
    // The system's order, the user's version in place of its own, then the user's new symbols.
    EXPECT_EQ(file("out/analog.lib"), kHeader + "symbol\tres\tP\tResistor\nsymbol\tCAP\tP\tCapacitor (mine)\nsprop\tref\tC?\n"
                                                "symbol\tind\tP\tInductor\nsymbol\tpot\tP\tPotentiometer\n");
    // Without a user copy the system copy is written as it is; a missing system copy has no symbols.
    wb.files.remove(wb.files.key("user/analog.lib"));
    EXPECT_EQ(failure("SaveSymLib /lib analog.lib out"), "");
    EXPECT_EQ(file("out/analog.lib"), file("sym/analog.lib"));
    // With neither copy present, the output holds only the header.
    wb.files.remove(wb.files.key("sym/analog.lib"));
    EXPECT_EQ(failure("SaveSymLib /lib analog.lib out"), "");
    EXPECT_EQ(file("out/analog.lib"), kHeader);

    // This line has one field where 'symbol' takes 3, so the last refused case reports it with the
    // system file's full path and line.
    put("sym/analog.lib", kHeader + "symbol\tres\n");
    put("out/ro/analog.lib", kHeader, true);
    struct Case {
        std::string line, message;
    };
    const std::vector<Case> refused = {
        {"SaveSymLib /lib digital.lib out", "SaveSymLib: 'digital.lib' is not a library of the system symbol list"},
        {"SaveSymLib /lib ..\\sym\\list.txt out", "SaveSymLib: '..\\sym\\list.txt' is not a library's file name"},
        {"SaveSymLib /lib .. out", "SaveSymLib: '..' is not a library's file name"},
        {"SaveSymLib /lib analog.lib nofolder", "SaveSymLib: folder 'nofolder' does not exist"},
        {"SaveSymLib /lib analog.lib out/ro", "SaveSymLib: 'out/ro\\analog.lib' is read-only"},
        {"SaveSymLib /lib analog.lib out", "SaveSymLib: C:\\Sandbox\\sym\\analog.lib line 2: 'symbol' takes 3 fields"},
    };
    // All cases share the same out folder, so the check after the loop shows that a refusal leaves
    // the earlier output in place.
    for (const auto& c : refused) EXPECT_EQ(failure(c.line), c.message) << c.line;
    EXPECT_EQ(file("out/analog.lib"), kHeader);
    EXPECT_EQ(failure("SaveSymLib out"), "SaveSymLib: only the form SaveSymLib /lib NAME DIR is modelled");
    // Without the list file, no name counts as one of its libraries.
    wb.files.remove(wb.files.key("sym/list.txt"));
    EXPECT_EQ(failure("SaveSymLib /lib analog.lib out"), "SaveSymLib: 'analog.lib' is not a library of the system symbol list");
}

// Properties are compared in their written order, so the same properties in another order still
// differ.
TEST_F(SymbolFiles, CompareSymbolLibsShowsWhereTheDefinitionsPart) {
    put("ref.lib", kHeader + "symbol\tx\t\t\nsprop\ta\t1\nsprop\tb\t2\nsprop\tc\t3\nspin\tp\t1\t0\t0\n");
    // The same properties in another order, and a changed pin.
    put("sys.lib", kHeader + "symbol\tx\t\t\nsprop\tc\t3\nsprop\ta\t1\nsprop\tb\t2\nspin\tp\t1\t0\t10\n");
    EXPECT_EQ(echoOf("CompareSymbolLibs ref.lib sys.lib"), (std::vector<std::string>{"x: differs"}));
    // The detail is a line diff. Lines marked '<' come from the first file and '>' from the
    // second, so the moved c line shows as added and as removed.
    EXPECT_EQ(echoOf("CompareSymbolLibs /detail ref.lib sys.lib"),
              (std::vector<std::string>{"x: differs", "> sprop\tc\t3", "< sprop\tc\t3", "< spin\tp\t1\t0\t0",
                                        "> spin\tp\t1\t0\t10"}));
    EXPECT_EQ(echoOf("CompareSymbolLibs /detail ref.lib ref.lib"), (std::vector<std::string>{"No differences"}));
    EXPECT_EQ(failure("CompareSymbolLibs ref.lib none.lib"), "CompareSymbolLibs: cannot read 'none.lib'");
}

}  // namespace
