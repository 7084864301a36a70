// The reference host: the library, the interpreter and the workbench model,
// put together as the workbench puts them together.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "../lang/interp.h"
#include "../services/common/family.h"
#include "../services/documents/documents.h"
#include "../services/graphs/graphs_family.h"
#include "../services/groups/groups.h"
#include "../services/menus/menus.h"
#include "../services/models/libraries.h"
#include "../services/schematic/schematic_family.h"
#include "../services/simulator/simulator_family.h"
#include "../services/symbols/symbols.h"
#include "../services/workspace/workspace.h"
#include "library.h"

namespace vh {

class Host : public ScriptSource, public Observer {
public:
    explicit Host(const std::string& libraryPath);

    Library library;
    Registry registry;
    Workbench wb;
    Interpreter interp;
    Models models;  // each family's model, one per thing
    // The models the program and the tests look at directly.
    MenuModel& menus;     // menu bars, enabling states, keys per window kind
    Desktop& desktop;     // windows and their schematic and graph tabs
    DataGroups& data;     // data groups and the current group
    Workspace& workspace; // locks, collections, key definitions, toolbar buttons

    // ScriptSource: table entries by name, parsed once and kept.
    const Script* find(const std::string& name) override;
    // Parses an entry; throws ParseError.  Used by lint.
    const Script* parse(int index);

    // Observer.
    void onCall(const CommandArgs& c) override;
    void onError(const std::string& script, int line, const std::string& message) override;

    // Runs a command line as typed in the command shell.
    bool runLine(const std::string& line);

    // The record of the run so far (the design's record keys).
    json record() const;

    // Model sections of a scenario and steps of its run besides command
    // lines, added by the families (see services/common/family.h).
    std::map<std::string, Section> sections;
    std::map<std::string, Step> steps;
    // The families' hooks for the moment the set-up is done; run by ready().
    std::vector<std::function<void()>> readyHooks;
    void ready();

    // Called for each error as it is recorded (the shell prints them).
    std::function<void(const json&)> errorSink;

private:
    std::unordered_map<int, std::unique_ptr<Script>> parsed_;
    std::unordered_map<std::string, const Script*> found_;  // by name as asked for
};

}  // namespace vh
