// The scriptpack program as the build runs it: what it writes, what it prints
// and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

// Exit status, or -1 when the process did not exit normally, plus everything it wrote to stderr.
struct Outcome {
    int status;
    std::string err;
};

// Runs scriptpack with the given arguments (already quoted), capturing stderr.
Outcome scriptpack(const TempTree& t, const std::string& args) {
    fs::path errFile = t.root() / "stderr.txt";
    // Stderr goes to one file in the tree, overwritten by each run, so only the latest run is
    // read.
    std::string cmd = std::string("'") + SCRIPTPACK_EXE + "' " + args + " 2>'" + errFile.string() + "'";
    int rc = std::system(cmd.c_str());
    // `std::system` returns a wait status here, which WIFEXITED and WEXITSTATUS decode.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, TempTree::read(errFile)};
}

// Wraps a path in single quotes for the shell command.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

// Two runs must give byte-identical sources. The dummy entry's literal appears with its escaped
// text on the next line and comes before "menu". No OUTPUT.tmp remains.
TEST(Cli, WritesTheTableSourceDeterministically) {
    TempTree t;
    t.write("scripts/startup/$$dummyScript.zqscr", "** Do nothing\n");
    t.write("scripts/menus/menu.zqscr", "Echo \"menu\"\n");
    fs::path out1 = t.root() / "one.cpp", out2 = t.root() / "two.cpp";

    Outcome r = scriptpack(t, q(t.root() / "scripts") + " " + q(out1));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(scriptpack(t, q(t.root() / "scripts") + " " + q(out2)).status, 0);

    std::string src = TempTree::read(out1);
    EXPECT_EQ(src, TempTree::read(out2));
    EXPECT_NE(src.find("{\"$$dummyScript\",\n     \"** Do nothing\\n\"\n"), std::string::npos) << src;
    EXPECT_LT(src.find("$$dummyScript"), src.find("\"menu\","));
    EXPECT_FALSE(fs::exists(out1.string() + ".tmp"));
}

TEST(Cli, RefusalPrintsFileAndFaultAndWritesNothing) {
    TempTree t;
    t.write("scripts/startup/$$dummyScript.zqscr", "** Do nothing\n");
    // A CR LF ending is refused, and the message names the file, the line and the rule.
    fs::path bad = t.write("scripts/menus/menu.zqscr", "Echo\r\n");
    fs::path out = t.root() / "table.cpp";

    Outcome r = scriptpack(t, q(t.root() / "scripts") + " " + q(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scriptpack: " + bad.string() +
                         ": carriage return at line 1 (lines end with a line feed alone)\n");
    EXPECT_FALSE(fs::exists(out));

    // A table left by an earlier build stays as it was.
    t.write("table.cpp", "earlier\n");
    EXPECT_EQ(scriptpack(t, q(t.root() / "scripts") + " " + q(out)).status, 1);
    EXPECT_EQ(TempTree::read(out), "earlier\n");
}

TEST(Cli, NamesBothFilesOfACaseClash) {
    TempTree t;
    t.write("scripts/startup/$$dummyScript.zqscr", "** Do nothing\n");
    fs::path first = t.write("scripts/graph/ChangeGroupDialog.zqscr", "Echo 1\n");
    fs::path second = t.write("scripts/menus/changegroupdialog.zqscr", "Echo 2\n");

    Outcome r = scriptpack(t, q(t.root() / "scripts") + " " + q(t.root() / "table.cpp"));
    EXPECT_EQ(r.status, 1);
    // The menus file is reported, with the graph file in parentheses as the one it clashes with.
    EXPECT_EQ(r.err, "scriptpack: " + second.string() + ": script name 'changegroupdialog' clashes with '" +
                         "ChangeGroupDialog' (" + first.string() +
                         "): names must differ without regard to case\n");
}

TEST(Cli, WrongUsageExitsWithTwo) {
    TempTree t;
    Outcome r = scriptpack(t, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: scriptpack SCRIPTS_DIR OUTPUT.cpp"), std::string::npos);
}

TEST(Cli, UnwritableOutputIsAnError) {
    TempTree t;
    t.write("scripts/startup/$$dummyScript.zqscr", "** Do nothing\n");
    Outcome r = scriptpack(t, q(t.root() / "scripts") + " " + q(t.root() / "no/such/folder/table.cpp"));
    EXPECT_EQ(r.status, 1);
    // Only the prefix is checked (rfind at 0); the rest of the message comes from the system.
    EXPECT_EQ(r.err.rfind("scriptpack: " + (t.root() / "no/such/folder/table.cpp").string() + ": ", 0), 0u)
        << r.err;
}
