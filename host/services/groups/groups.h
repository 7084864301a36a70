// Data groups: the vectors of simulation results, one group per run or data
// file, with a current group whose vectors `:name` reads.  The group 'global'
// is always present.  docs/groups.md describes the model and the data file
// format.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../lang/value.h"
#include "../common/family.h"
#include "../common/workbench.h"

namespace vh {


struct DataGroup {
    std::string name;
    std::string title;
    std::string file;     // the data file the group keeps in use, full path; "" for none
    std::string fileKey;  // its sandbox key
    std::vector<std::pair<std::string, Value>> vectors;  // in order; names match without regard to case
    std::vector<std::pair<std::string, std::string>> xNames;  // vector -> the vector of the group that is its x
    std::vector<std::string> runLabels;  // the label of each run a stepped run put in (run /label)

    const Value* vector(const std::string& name) const;
    void set(const std::string& name, const Value& v);
    // Adds a further run: each vector of `run` is joined to this group's vector
    // of that name as a new division (x vectors likewise, then linked again);
    // a vector the group lacks is added as it is.
    void appendRun(const DataGroup& run);
};

class DataGroups {
public:
    DataGroups();

    // Groups in the order they were opened; 'global' first.
    std::vector<DataGroup> groups;

    DataGroup* find(const std::string& name);
    const DataGroup* find(const std::string& name) const;
    DataGroup& current();
    const DataGroup& current() const;
    const std::string& currentName() const { return current_; }
    void setCurrent(const std::string& name);  // ScriptError when no such group

    // Groups() as scripts see it: the current group, then the others, newest first.
    std::vector<std::string> names() const;
    // A vector of the current group, else of 'global'; null when neither has it.
    const Value* vector(const std::string& name) const;
    // Whether an open group keeps the file with that sandbox key in use.
    bool inUse(const std::string& key) const;
    // A name no open group has: `base`, else base_2, base_3...
    std::string freeName(const std::string& base) const;
    // Adds a group, which becomes current.
    DataGroup& add(DataGroup g);
    void close(const std::string& name);

private:
    std::string current_ = "global";
};

// The host's data file format.  Throws ScriptError naming `where` when the
// text is not a data file.
std::string writeDataFile(const DataGroup& g);
DataGroup readDataFile(const std::string& text, const std::string& where);

// Groups, OpenGroup; `:name` through Interpreter::groupVector; the files the
// groups keep in use through Workbench::fileInUse.
void registerGroups(Registry&, Workbench&, Interpreter&, DataGroups&);
// The scenario key and record key `groups`.
void addGroupScenario(Family&, DataGroups&);
// A scenario's vectors for a group ({"name": value or {"values", "x", "units"...}}),
// linked to their x vectors; std::runtime_error naming `where` when malformed.
void loadGroupVectors(DataGroup& g, const nlohmann::json& vectors, const std::string& where);

// The family: data groups and their vectors.
void addGroupsFamily(Family&);

}  // namespace vh
