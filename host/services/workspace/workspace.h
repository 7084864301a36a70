// The user's workspace settings that outlive a run: locks shared with other
// instances of the workbench, configuration collections, settings sections, key definitions and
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

    // Settings sections: named (without regard to case) lists of KEY = VALUE,
    // keys without regard to case in the order first written, each keeping
    // its first spelling.  One line each.
    struct Setting {
        std::string key;
        std::string value;
    };
    std::vector<std::pair<std::string, std::vector<Setting>>> settings;
    // The section, made when `make` and missing; null when missing otherwise.
    std::vector<Setting>* settingsSection(const std::string& name, bool make);
    void writeSetting(const std::string& section, const std::string& key, const std::string& value);
    void deleteSetting(const std::string& section, const std::string& key);

    // Key definitions in the order first defined: key name as written, command.
    std::vector<std::pair<std::string, std::string>> keys;
    void defineKey(const std::string& key, const std::string& command);
    std::vector<std::string> keyDefs() const;  // "KEY;COMMAND"

    // Component toolbar buttons, "NAME;DESCRIPTION" each.
    std::vector<std::string> toolButtons;
    bool hourGlass = false;
};

// CreateLockFile, Read/Add/DeleteConfigCollection, ReadConfigSetting,
// WriteConfigSetting, GetKeyDefs, DefKey, GetToolButtons, MenuModifier,
// AddRemoveDialog, MenuModifierStringSplit, HourGlass.
void registerWorkspace(Registry&, Workbench&, Workspace&);
// Scenario keys and record keys `locks`, `collections`, `settings`, `keys`; scenario key `toolButtons`.
void addWorkspaceScenario(Family&, Workspace&);

// The family: locks, configuration collections, key definitions, tool buttons.
void addWorkspaceFamily(Family&);

}  // namespace vh
