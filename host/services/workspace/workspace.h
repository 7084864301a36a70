// The user's workspace settings that outlive a run: locks shared with other
// instances of the workbench, configuration collections, key definitions and
// the component toolbar buttons; also the busy cursor and the menu editor and
// add/remove dialogs.  docs/workspace.md describes them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../common/family.h"
#include "../common/workbench.h"

namespace vh {


class Workspace {
public:
    Workspace();

    // Locks by sandbox key: the owner is "this" (this instance) or the name of
    // another instance.  A lock touches no file.
    struct Lock {
        std::string path;   // relative to the sandbox root, as first written
        std::string owner;
    };
    std::map<std::string, Lock> locks;

    // Configuration collections: named lists of lines, names without regard to case.
    std::vector<std::pair<std::string, std::vector<std::string>>> collections;
    std::vector<std::string>* collection(const std::string& name);
    void deleteCollection(const std::string& name);

    // Key definitions in the order first defined: key name as written, command.
    std::vector<std::pair<std::string, std::string>> keys;
    void defineKey(const std::string& key, const std::string& command);
    std::vector<std::string> keyDefs() const;  // "KEY;COMMAND"

    // Component toolbar buttons, "NAME;DESCRIPTION" each.
    std::vector<std::string> toolButtons;
    bool hourGlass = false;
};

// CreateLockFile, Read/Add/DeleteConfigCollection, GetKeyDefs, DefKey,
// GetToolButtons, MenuModifier, AddRemoveDialog, MenuModifierStringSplit, HourGlass.
void registerWorkspace(Registry&, Workbench&, Workspace&);
// Scenario keys and record keys `locks`, `collections`, `keys`; scenario key `toolButtons`.
void addWorkspaceScenario(Family&, Workspace&);

// The family: locks, configuration collections, key definitions, tool buttons.
void addWorkspaceFamily(Family&);

}  // namespace vh
