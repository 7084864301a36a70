// Path built-ins: RelativePath, FullPath, IsFullPath, ConvertLocalToUnix,
// MakeLogicalPath, and VeldraneFileInfo over files in the sandbox.
#include "builtin_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// Fixture for the path built-ins. Each test starts with them registered, the logical names
// zqappdatapath and zqdocpath set under the sandbox root, a folder Work\sub made and the current
// folder set to Work. The expected results below take that root to be C:\Sandbox, so %ZQDOCPATH%
// reads as C:\Sandbox\Docs.
class Paths : public BuiltinTest {
protected:
    Paths() {
        vh::registerPaths(registry, wb);
        // The names are stored in lower case, yet the cases write both %ZQDOCPATH% and %zqdocpath%
        // and both expand, so the lookup ignores case.
        wb.logical["zqappdatapath"] = std::string(vh::Vfs::kRoot) + "\\AppData";
        wb.logical["zqdocpath"] = std::string(vh::Vfs::kRoot) + "\\Docs";
        wb.files.makeDir("C:\\Sandbox\\Work\\sub", true);
        // Work is spelled with a capital W here. FullPath results keep that spelling, while
        // RelativePath cases write work and still match because folder names compare without
        // regard to case.
        wb.files.setCwd("C:\\Sandbox\\Work");
    }

    // Calls FN with the texts as its arguments (passed through variables, so
    // that the paths need no quoting).
    vh::Value call(const std::string& fn, const Strings& args) {
        // Each text goes into a global argN, and the expression names those globals: two texts
        // give RelativePath(arg0, arg1). Globals from an earlier call are overwritten, not
        // removed, but a call never names more of them than it set.
        std::string expr = fn + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            in.setGlobal("arg" + std::to_string(i), vh::Value::text(args[i]));
            expr += (i ? ", arg" : "arg") + std::to_string(i);
        }
        return eval(expr + ")");
    }
    std::string callText(const std::string& fn, const Strings& args) {
        vh::Value v = call(fn, args);
        // Anything but exactly one text records a failure here. The marker returned then makes the
        // caller's comparison fail with a readable value instead of reading a text that is not
        // there.
        EXPECT_TRUE(v.isString() && v.size() == 1) << fn;
        return v.isString() && v.size() == 1 ? v.textAt(0) : std::string("<not one text>");
    }
    // Gives the ScriptError message, or an empty text when the call succeeds, so a call that
    // should fail but does not shows as an empty message. Other exceptions are not caught and end
    // the test.
    std::string callError(const std::string& fn, const Strings& args) {
        try {
            call(fn, args);
        } catch (const vh::ScriptError& e) {
            return e.what();
        }
        return "";
    }
};

// key finds a file under any spelling of its name, while relative reports the letters used when
// the file was written. The result is relative to the sandbox root, with forward slashes:
// NOISE.TXT written from C:\Sandbox\Work comes back as Work/NOISE.TXT.
TEST_F(Paths, AFileKeepsItsSpellingWhenWrittenByARelativePath) {
    wb.files.write("NOISE.TXT", "a");
    EXPECT_EQ(wb.files.relative(wb.files.key("noise.txt")), "Work/NOISE.TXT");
    wb.files.write("sub\\Report.Out", "b");
    EXPECT_EQ(wb.files.relative(wb.files.key("SUB\\REPORT.OUT")), "Work/sub/Report.Out");
}

TEST_F(Paths, RelativePathGivesThePathAsSeenFromTheFolder) {
    struct Case { const char* path; const char* folder; const char* out; };
    const Case cases[] = {
        {R"(C:\Sandbox\lib\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(..\lib\amp.zqcmp)"},
        {R"(C:\Sandbox\work\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(amp.zqcmp)"},
        {R"(C:\Sandbox\work\sub\amp.zqcmp)", R"(C:\Sandbox\work)", R"(sub\amp.zqcmp)"},  // no final separator
        {R"(C:\Sandbox\amp.zqcmp)", R"(C:\Sandbox\a\b\)", R"(..\..\amp.zqcmp)"},
        {R"(C:\Sandbox\a\)", R"(C:\Sandbox\a\b\c)", R"(..\..\)"},
        {R"(C:\Sandbox\work)", R"(C:\Sandbox\work\)", R"(.)"},
        // Names compare without regard to case; the path keeps its own letters.
        {R"(c:\SANDBOX\Lib\Amp.zqcmp)", R"(C:\Sandbox\WORK\)", R"(..\Lib\Amp.zqcmp)"},
        {R"(C:\Sandbox\Work\Sub\a.zqcmp)", R"(c:\sandbox\work\SUB\)", R"(a.zqcmp)"},
        // Either separator; `.` and `..` worked out first.
        {R"(C:/Sandbox/lib/amp.zqcmp)", R"(C:\Sandbox\work\)", R"(..\lib\amp.zqcmp)"},
        {R"(C:\Sandbox\work\..\lib\.\amp.zqcmp)", R"(C:/Sandbox/work/x/../)", R"(..\lib\amp.zqcmp)"},
        // Logical names are expanded in both.
        {R"(%ZQDOCPATH%\parts\amp.zqcmp)", R"(C:\Sandbox\Docs\)", R"(parts\amp.zqcmp)"},
        {R"(%ZQDOCPATH%/parts/amp.zqcmp)", R"(%ZQAPPDATAPATH%\)", R"(..\Docs\parts\amp.zqcmp)"},
        // A folder written relative to the current folder (C:\Sandbox\Work); a
        // path rooted on the current drive.
        {R"(C:\Sandbox\lib\amp.zqcmp)", R"(sub)", R"(..\..\lib\amp.zqcmp)"},
        {R"(\Sandbox\lib\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(..\lib\amp.zqcmp)"},
        // No relative form: another drive or share; a path relative already.
        {R"(D:\parts\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(D:\parts\amp.zqcmp)"},
        {R"(\\server\share\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(\\server\share\amp.zqcmp)"},
        {R"(\\server\share\amp.zqcmp)", R"(\\server\other\)", R"(\\server\share\amp.zqcmp)"},
        {R"(C:\Sandbox\lib\amp.zqcmp)", R"(\\server\share\)", R"(C:\Sandbox\lib\amp.zqcmp)"},
        {R"(..\lib\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(..\lib\amp.zqcmp)"},
        {R"(amp.zqcmp)", R"(C:\Sandbox\work\)", R"(amp.zqcmp)"},
        {R"(C:amp.zqcmp)", R"(C:\Sandbox\work\)", R"(C:amp.zqcmp)"},
        {"", R"(C:\Sandbox\work\)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(callText("RelativePath", {c.path, c.folder}), c.out) << c.path << " from " << c.folder;
}

// The message names whichever of the two texts lies outside, as written. Traced: the folder
// ..\..\.. from C:\Sandbox\Work climbs to C:\Sandbox, then to C:\, and stays there, so it is
// outside. An empty folder has its own message, while an empty path gives an empty text.
TEST_F(Paths, RelativePathNeverLeadsOutOfTheSandbox) {
    struct Case { const char* path; const char* folder; const char* error; };
    const Case cases[] = {
        {R"(C:\Windows\amp.zqcmp)", R"(C:\Sandbox\work\)", R"(RelativePath: path 'C:\Windows\amp.zqcmp' is outside the sandbox)"},
        {R"(C:\Sandbox\..\x)", R"(C:\Sandbox\)", R"(RelativePath: path 'C:\Sandbox\..\x' is outside the sandbox)"},
        {R"(C:\Sandbox\lib\a)", R"(C:\)", R"(RelativePath: path 'C:\' is outside the sandbox)"},
        {R"(C:\Sandbox\lib\a)", R"(..\..\..)", R"(RelativePath: path '..\..\..' is outside the sandbox)"},
        {R"(\\server\share\a\b)", R"(\\server\share\a)", R"(RelativePath: path '\\server\share\a\b' is outside the sandbox)"},
        {R"(C:\Sandbox\a)", "", "RelativePath: the folder is empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(callError("RelativePath", {c.path, c.folder}), c.error) << c.path;
}

// Relative paths are joined to the current folder and . and .. are worked out. Traced:
// sub/../../lib/amp.zqcmp goes Work\sub, Work, C:\Sandbox and ends at C:\Sandbox\lib\amp.zqcmp. A
// path rooted without a drive takes the current drive, and a drive with no separator takes the
// current folder.
TEST_F(Paths, FullPathResolvesFromTheCurrentFolder) {
    struct Case { const char* path; const char* out; };
    const Case cases[] = {
        {R"(amp.zqcmp)", R"(C:\Sandbox\Work\amp.zqcmp)"},  // the current folder as it was made
        {R"(..\lib\amp.zqcmp)", R"(C:\Sandbox\lib\amp.zqcmp)"},
        {R"(.\sub\.\x.txt)", R"(C:\Sandbox\Work\sub\x.txt)"},
        {R"(sub/../../lib/amp.zqcmp)", R"(C:\Sandbox\lib\amp.zqcmp)"},
        {R"(..)", R"(C:\Sandbox)"},
        {R"(C:/Sandbox/lib/amp.zqcmp)", R"(C:\Sandbox\lib\amp.zqcmp)"},
        {R"(c:\sandbox\LIB\)", R"(c:\sandbox\LIB\)"},  // letters as written, the final separator kept
        {R"(%ZQDOCPATH%/parts/amp.zqcmp)", R"(C:\Sandbox\Docs\parts\amp.zqcmp)"},
        {R"(\Sandbox\x)", R"(C:\Sandbox\x)"},
        {R"(C:amp.zqcmp)", R"(C:\Sandbox\Work\amp.zqcmp)"},
        {R"(C:\..\Sandbox\x)", R"(C:\Sandbox\x)"},  // `..` at a root stays there
    };
    for (const auto& c : cases) EXPECT_EQ(callText("FullPath", {c.path}), c.out) << c.path;
}

// The sandbox test works on whole folder names: C:\SandboxOther begins with the same letters as
// C:\Sandbox yet is refused. An unknown logical name stays unexpanded, so that path is taken as
// relative, joined to the current folder, and reported in its joined form.
TEST_F(Paths, FullPathRefusesPathsOutsideTheSandbox) {
    struct Case { const char* path; const char* error; };
    const Case cases[] = {
        {R"(..\..\x)", R"(FullPath: path '..\..\x' is outside the sandbox)"},
        {R"(C:\Sandbox\..\Windows)", R"(FullPath: path 'C:\Sandbox\..\Windows' is outside the sandbox)"},
        {R"(C:\SandboxOther\x)", R"(FullPath: path 'C:\SandboxOther\x' is outside the sandbox)"},
        {R"(D:\x)", R"(FullPath: path 'D:\x' is outside the sandbox)"},
        {R"(\\server\share\x)", R"(FullPath: path '\\server\share\x' is outside the sandbox)"},
        {R"(%UNKNOWN%\x:y)", R"(FullPath: path 'C:\Sandbox\Work\%UNKNOWN%\x:y' is not a valid file name)"},
        {"", "FullPath: the path is empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(callError("FullPath", {c.path}), c.error) << c.path;
}

// The result is the number 1 or 0. A leading separator of either kind counts as full, as does a
// share. A drive letter without a separator does not, and neither does a path whose logical name
// is unknown and so stays unexpanded.
TEST_F(Paths, IsFullPathAfterLogicalNamesAreExpanded) {
    struct Case { const char* path; double full; };
    const Case cases[] = {
        {R"(C:\x)", 1}, {R"(c:/x)", 1}, {R"(\x)", 1}, {R"(/x)", 1}, {R"(\\server\share\x)", 1},
        {R"(%ZQDOCPATH%\parts\amp.zqcmp)", 1}, {R"(%zqdocpath%/amp.zqcmp)", 1},
        {R"(%UNKNOWN%\amp.zqcmp)", 0}, {R"(C:amp.zqcmp)", 0}, {R"(C:)", 0},
        {R"(amp.zqcmp)", 0}, {R"(..\lib\amp.zqcmp)", 0}, {R"(../lib/amp.zqcmp)", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        vh::Value v = call("IsFullPath", {c.path});
        EXPECT_TRUE(v.isNumber() && v.size() == 1 && v.real(0) == c.full) << c.path;
    }
}

// Only backslashes change: logical names stay unexpanded, forward slashes already there are kept,
// and a share's leading pair becomes //.
TEST_F(Paths, ConvertLocalToUnixTurnsEveryBackslash) {
    struct Case { const char* path; const char* out; };
    const Case cases[] = {
        {R"(%ZQDOCPATH%\lib\amp.zqcmp)", R"(%ZQDOCPATH%/lib/amp.zqcmp)"},
        {R"(C:\Sandbox\lib\amp.zqcmp)", R"(C:/Sandbox/lib/amp.zqcmp)"},
        {R"(..\lib/amp.zqcmp)", R"(../lib/amp.zqcmp)"},
        {R"(\\server\share\x)", R"(//server/share/x)"},
        {R"(amp.zqcmp)", R"(amp.zqcmp)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(callText("ConvertLocalToUnix", {c.path}), c.out) << c.path;
}

// zqlibpath lies inside zqdocpath, and a path under both takes the longer. Traced:
// C:\Sandbox\Docs\lib\amp.zqcmp matches both and becomes %ZQLIBPATH%\amp.zqcmp. Matching ignores
// case and separator kind, and the name is written in capitals. The rest keeps its own separators,
// and only whole folder names match, so Docsx stays.
TEST_F(Paths, MakeLogicalPathPutsBackTheLongestLogicalFolder) {
    wb.logical["zqlibpath"] = R"(C:\Sandbox\Docs\Lib)";
    struct Case { const char* path; const char* out; };
    const Case cases[] = {
        {R"(C:\Sandbox\Docs\parts\amp.zqcmp)", R"(%ZQDOCPATH%\parts\amp.zqcmp)"},
        {R"(c:/SANDBOX/docs/parts/amp.zqcmp)", R"(%ZQDOCPATH%/parts/amp.zqcmp)"},
        {R"(C:\Sandbox\Docs\lib\amp.zqcmp)", R"(%ZQLIBPATH%\amp.zqcmp)"},
        {R"(C:\Sandbox\AppData)", R"(%ZQAPPDATAPATH%)"},
        {R"(C:\Sandbox\Docs\)", R"(%ZQDOCPATH%\)"},
        // Not under a logical folder: unchanged.
        {R"(C:\Sandbox\Docsx\amp.zqcmp)", R"(C:\Sandbox\Docsx\amp.zqcmp)"},
        {R"(C:\Sandbox\lib\amp.zqcmp)", R"(C:\Sandbox\lib\amp.zqcmp)"},
        {R"(C:\Sandbox)", R"(C:\Sandbox)"},
        {R"(..\Docs\amp.zqcmp)", R"(..\Docs\amp.zqcmp)"},
        {R"(%ZQDOCPATH%\amp.zqcmp)", R"(%ZQDOCPATH%\amp.zqcmp)"},
        {R"(\\server\share\Docs\amp.zqcmp)", R"(\\server\share\Docs\amp.zqcmp)"},
        {"", ""},
    };
    // Maps a text to a comparable place: logical names expanded by the workbench, letters lowered
    // and every separator made a backslash.
    auto place = [this](const std::string& p) {
        std::string out = vh::lower(wb.translate(p));
        for (char& ch : out)
            if (ch == '/') ch = '\\';
        return out;
    };
    for (const auto& c : cases) {
        std::string out = callText("MakeLogicalPath", {c.path});
        EXPECT_EQ(out, c.out) << c.path;
        EXPECT_EQ(place(out), place(c.path)) << c.path;  // translated back: the same place
    }
}

// The result is three texts: the kind read from the header line, its version, and for schematics
// the contents joined with |. A file without such a header, or with version 2, gives Unknown and
// two empty texts. A Symbol entry comes only from a line that is itself a symbol record.
TEST_F(Paths, VeldraneFileInfoTellsTheKindAndWhatASchematicHolds) {
    const std::string schematic = "VELDRANE SCHEMATIC 1\nmode\tVeldrane\n";
    wb.files.write(R"(C:\Sandbox\lib\amp.zqcmp)", schematic + "inst\t1\tres\tR1\nsymbol\tamp\nsprop\tref\tU?\n", true);
    // A text `symbol` inside a record's fields is no embedded symbol.
    wb.files.write(R"(C:\Sandbox\lib\plain.zqsch)", schematic + "prop\tsymbol\tamp\niprop\tnote\tx\\nsymbol\tamp\n");
    // CRLF line ends still let the symbol record be seen. In plain.zqsch just above, the \\n is a
    // backslash and an n within the iprop field, not a line break.
    wb.files.write(R"(C:\Sandbox\lib\crlf.zqsch)", "VELDRANE SCHEMATIC 1\r\nsymbol\tamp\r\n");
    wb.files.write(R"(C:\Sandbox\lib\empty.zqsch)", "VELDRANE SCHEMATIC 1\n");
    wb.files.write(R"(C:\Sandbox\lib\tran.zqplt)", "VELDRANE GRAPH 1\ncurve\tv(out)\n");
    wb.files.write(R"(C:\Sandbox\lib\run.zqdat)", "VELDRANE DATA 1\ngroup\ttran1\n");
    wb.files.write(R"(C:\Sandbox\lib\notes.txt)", "symbol\tamp\n");
    wb.files.write(R"(C:\Sandbox\lib\old.zqsch)", "VELDRANE SCHEMATIC 2\nsymbol\tamp\n");
    wb.files.write(R"(C:\Sandbox\Docs\parts\amp.zqcmp)", schematic + "symbol\tamp\n", true);
    wb.files.write(R"(C:\Sandbox\Work\local.zqsch)", schematic);
    struct Case { const char* path; Strings info; };
    const Case cases[] = {
        {R"(C:\Sandbox\lib\amp.zqcmp)", {"Schematic", "1", "Schematic|Symbol"}},
        {R"(C:\Sandbox\lib\plain.zqsch)", {"Schematic", "1", "Schematic"}},
        {R"(C:\Sandbox\lib\crlf.zqsch)", {"Schematic", "1", "Schematic|Symbol"}},
        {R"(C:\Sandbox\lib\empty.zqsch)", {"Schematic", "1", "Schematic"}},
        {R"(C:\Sandbox\lib\tran.zqplt)", {"Graph", "1", ""}},
        {R"(C:\Sandbox\lib\run.zqdat)", {"Data", "1", ""}},
        {R"(C:\Sandbox\lib\notes.txt)", {"Unknown", "", ""}},
        {R"(C:\Sandbox\lib\old.zqsch)", {"Unknown", "", ""}},
        // Found from the current folder, through logical names, in any case.
        {R"(..\lib\amp.zqcmp)", {"Schematic", "1", "Schematic|Symbol"}},
        {R"(local.zqsch)", {"Schematic", "1", "Schematic"}},
        {R"(%ZQDOCPATH%/parts/amp.zqcmp)", {"Schematic", "1", "Schematic|Symbol"}},
        {R"(C:\SANDBOX\LIB\AMP.ZQCMP)", {"Schematic", "1", "Schematic|Symbol"}},
        {R"(\Sandbox\lib\amp.zqcmp)", {"Schematic", "1", "Schematic|Symbol"}},
        // What cannot be opened: missing, a folder, outside the sandbox, nothing.
        {R"(C:\Sandbox\lib\missing.zqcmp)", {"CantOpen", "", ""}},
        {R"(C:\Sandbox\lib)", {"CantOpen", "", ""}},
        {R"(C:\Windows\amp.zqcmp)", {"CantOpen", "", ""}},
        {R"(..\..\amp.zqcmp)", {"CantOpen", "", ""}},
        {R"(\\server\share\amp.zqcmp)", {"CantOpen", "", ""}},
        {"", {"CantOpen", "", ""}},
    };
    // A result of numbers is replaced by a marker, so the comparison fails with a readable value.
    for (const auto& c : cases) {
        vh::Value v = call("VeldraneFileInfo", {c.path});
        EXPECT_EQ(v.isString() ? v.strs() : Strings{"<numbers>"}, c.info) << c.path;
    }
}

TEST_F(Paths, ArgumentsAreOneText) {
    vh::registerVectors(registry, wb);  // MakeString
    // Each one-argument built-in must refuse a vector of two texts and an empty text vector,
    // naming itself and the count or argument number.
    for (const char* fn : {"FullPath", "IsFullPath", "ConvertLocalToUnix", "MakeLogicalPath", "VeldraneFileInfo"}) {
        EXPECT_EQ(errorOf(std::string(fn) + "(['a', 'b'])"), std::string(fn) + ": takes one path, not a vector of 2");
        EXPECT_EQ(errorOf(std::string(fn) + "(MakeString(0))"), std::string(fn) + ": argument 1 is empty");
    }
    EXPECT_EQ(errorOf("RelativePath('a', ['b', 'c'])"), "RelativePath: takes one path, not a vector of 2");
    survivesOddArguments({"RelativePath", "FullPath", "IsFullPath", "ConvertLocalToUnix", "MakeLogicalPath", "VeldraneFileInfo"});
}

}  // namespace
}  // namespace vhtest
