// Loads ScriptDll the way the workbench does: through its two exports.
#pragma once

#include <string>
#include <vector>

namespace vh {

struct TableEntry {
    const char* name;
    const char* text;
};

class Library {
public:
    // Throws std::runtime_error when the library cannot be loaded.
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const TableEntry* entries() const { return entries_; }
    int count() const { return count_; }
    int info() const { return info_; }
    // Index of the entry of that name, compared without regard to case; -1 when none.
    int find(const std::string& name) const;

    // The library beside the running program (../lib/libScriptDll.so).
    static std::string defaultPath();

private:
    void* handle_ = nullptr;
    const TableEntry* entries_ = nullptr;
    int count_ = 0;
    int info_ = 0;
    std::vector<std::pair<std::string, int>> index_;  // sorted lower-case names
};

}  // namespace vh
