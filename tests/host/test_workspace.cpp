// Workspace: the lock that one instance of the workbench holds on a file
// against the others, and the configuration collections.
#include <gtest/gtest.h>

#include "builtin_fixture.h"
#include "services/workspace/workspace.h"

using namespace vh;

namespace {

// Each test gets a fresh fixture, so ws starts with no locks and no collections, and nothing
// carries over between tests.
class WorkspaceTest : public vhtest::BuiltinTest {
protected:
    Workspace ws;
    WorkspaceTest() {
        // Both the file and workspace functions are registered against the same wb, so the lock
        // functions resolve paths through the same logical names and virtual files as the file
        // functions.
        registerFiles(registry, wb, in);
        registerWorkspace(registry, wb, ws);
        // The %ZQAPPDATAPATH% used in lock paths expands through this logical name to the
        // sandbox's AppData folder.
        wb.logical["zqappdatapath"] = std::string(Vfs::kRoot) + "\\AppData";
        // The autosave folder exists but is empty, so the first test can check that taking a lock
        // creates no lock file in it.
        wb.files.makeDir(std::string(Vfs::kRoot) + "\\AppData\\autosave", true);
    }
    // Evaluates CreateLockFile and returns its text result, which is "success" or "locked" in
    // these tests.
    std::string lock(const std::string& file, const std::string& action) {
        return text("CreateLockFile('" + file + "', '" + action + "')");
    }
};

TEST_F(WorkspaceTest, LockIsHeldByOneInstanceAndTouchesNoFile) {
    const std::string file = "%ZQAPPDATAPATH%/autosave/config.zqssn";
    EXPECT_EQ(lock(file, "lock"), "success");
    // Locking a file this instance already holds succeeds again and adds no second entry.
    EXPECT_EQ(lock(file, "lock"), "success");  // already ours
    EXPECT_EQ(number("CanOpenFile('" + file + "')"), 0);
    EXPECT_TRUE(wb.files.list(wb.files.key("AppData/autosave")).empty());
    // The same file by another spelling is the same lock.
    ASSERT_EQ(ws.locks.size(), 1u);
    // The test expects this spelling, with backslashes and other letter case, to fold to the same
    // key as the %ZQAPPDATAPATH% form, so the lock count stays at one.
    EXPECT_EQ(lock("C:\\SANDBOX\\appdata\\AutoSave\\CONFIG.ZQSSN", "lock"), "success");
    EXPECT_EQ(ws.locks.size(), 1u);

    EXPECT_EQ(lock(file, "unlock"), "success");
    EXPECT_TRUE(ws.locks.empty());
    // Unlocking a file with no lock still reports success.
    EXPECT_EQ(lock(file, "unlock"), "success");  // nothing to give up
}

TEST_F(WorkspaceTest, LockHeldByAnotherInstanceIsRefusedAndKept) {
    // A lock owned by "other" is planted directly in ws.locks to stand for a second instance.
    ws.locks[wb.files.key("AppData/autosave/config.zqssn")] = Workspace::Lock{"AppData/autosave/config.zqssn", "other"};
    EXPECT_EQ(lock("%ZQAPPDATAPATH%/autosave/config.zqssn", "lock"), "locked");
    // Unlocking is refused too, so an instance cannot release a lock that another instance holds.
    EXPECT_EQ(lock("%ZQAPPDATAPATH%/autosave/config.zqssn", "unlock"), "locked");
    EXPECT_EQ(ws.locks.begin()->second.owner, "other");
    // Another file is free.
    EXPECT_EQ(lock("%ZQAPPDATAPATH%/session/config.zqssn", "lock"), "success");
}

TEST_F(WorkspaceTest, LockRefusesPathsOutsideTheSandboxAndUnknownActions) {
    EXPECT_EQ(errorOf("CreateLockFile('C:\\Windows\\x', 'lock')"), "path 'C:\\Windows\\x' is outside the sandbox");
    // An action other than "lock" or "unlock" raises HostFault instead of returning a text result.
    EXPECT_THROW(eval("CreateLockFile('x', 'grab')"), HostFault);
}

TEST_F(WorkspaceTest, CollectionsKeepTheirLinesAndAddAppends) {
    EXPECT_EQ(texts("ReadConfigCollection('MenuChanges')"), std::vector<std::string>{});
    // Collection lines are kept byte for byte, including tabs and empty tab-separated fields.
    eval("AddConfigCollection('MenuChanges', ['moveUp\t\tShell|&File', 'remove\tx\tShell|&Help'])");
    // The collection name matches without regard to case, and a single string appends one line
    // after the earlier two.
    eval("AddConfigCollection('menuchanges', 'addMenu\t\t\t0\tShell|&Mine')");
    EXPECT_EQ(texts("ReadConfigCollection('MENUCHANGES')"),
              (std::vector<std::string>{"moveUp\t\tShell|&File", "remove\tx\tShell|&Help", "addMenu\t\t\t0\tShell|&Mine"}));
    EXPECT_EQ(number("DeleteConfigCollection('MenuChanges')"), 1);
    // A second delete of a collection that is already gone still returns 1.
    EXPECT_EQ(number("DeleteConfigCollection('MenuChanges')"), 1);
    EXPECT_TRUE(ws.collections.empty());
}

}  // namespace
