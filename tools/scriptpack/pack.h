// scriptpack: turns the tree of script sources into the C++ source of the
// script table that ScriptDll hands out.
//
// The steps are separate so that tests and fuzz targets can call each one:
//   collect  -> every NAME.zqscr under the scripts folder, with its text
//   validate -> the name and text rules, clashes, the first entry
//   order    -> the table order (case-folded, $$dummyScript first,
//               the building-block scripts as one block after tx3_value)
//   emit     -> the C++ source of the table
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace scriptpack {

// The extension of a script source file.
inline constexpr std::string_view kExtension = ".zqscr";

// The table's first entry, whatever the order says.
inline constexpr std::string_view kFirstEntry = "$$dummyScript";

// The second engine's building-block scripts. They stand together as one
// block, ascending among themselves, right after the last name that does not
// compare greater than kBlockAfter.
inline constexpr std::array<std::string_view, 6> kBuildingBlocks = {
    "add_cntl_parts_bb",       "add_elem_bb",          "add_logic_bb",
    "add_logic_bb_properties", "make_logic_bb_symbol", "select_cntrl_element",
};
inline constexpr std::string_view kBlockAfter = "tx3_value";

struct Source {
    std::string name;            // the file name less the extension, case kept
    std::filesystem::path path;  // where the file was found (used in messages)
    std::string relative;        // path below the scripts folder, '/' separated
    std::string text;            // the file's bytes
};

struct Fault {
    std::string path;  // the file (or folder) at fault
    std::string what;  // what is wrong with it
};

// ASCII letters folded to lower case; every other byte kept.
std::string foldCase(std::string_view s);

// The table's name comparison: case-folded, then byte by byte (unsigned), so
// that '$' < digits < '_' < letters and a prefix comes before longer names.
bool lessFolded(std::string_view a, std::string_view b);

// What is wrong with a script name; empty when nothing is.
std::vector<std::string> checkName(std::string_view name);

// What is wrong with a script text; empty when nothing is.
std::vector<std::string> checkText(std::string_view text);

// Reads every regular file under root whose name ends in ".zqscr", in every
// subfolder, sorted by path. A file whose extension differs only in case,
// an unreadable file or a missing folder is reported in faults.
std::vector<Source> collect(const std::filesystem::path& root, std::vector<Fault>& faults);

// The rules of the table over all sources: each name and text, names unique
// without regard to case, and the first entry present. root names the tree in
// a fault that concerns no single file.
std::vector<Fault> validate(const std::vector<Source>& sources,
                            const std::filesystem::path& root);

// Puts valid sources in table order.
void order(std::vector<Source>& sources);

// The C++ source of the table for ordered, valid sources.
std::string emit(const std::vector<Source>& sources);

// collect + validate + order. On success faults is empty.
struct Packed {
    std::vector<Source> entries;
    std::vector<Fault> faults;
};
Packed pack(const std::filesystem::path& root);

// Writes content to path through a temporary file in the same folder, so a
// reader never sees half a file. Returns an error message, empty on success.
std::string writeFile(const std::filesystem::path& path, std::string_view content);

}  // namespace scriptpack
