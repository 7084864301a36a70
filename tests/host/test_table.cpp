// The packed table as the reference host loads it, against the list of every
// entry the finished table holds (tests/data/table-names.txt): an entry that
// is not on the list is an error; listed entries not written yet are counted.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>

#include "core/library.h"
#include "lang/value.h"

namespace {

TEST(ExpectedTable, EveryEntryIsListedAndTheRestAreCounted) {
    std::ifstream in(std::string(VELDRANE_SOURCE_DIR) + "/tests/data/table-names.txt");
    ASSERT_TRUE(in) << "cannot read tests/data/table-names.txt";
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) listed.push_back(line);
    ASSERT_FALSE(listed.empty());

    vh::Library lib(SCRIPTDLL_PATH);
    std::set<std::string> written;
    for (int i = 0; i < lib.count(); ++i) {
        std::string name = lib.entries()[i].name;
        written.insert(vh::lower(name));
        bool onList = false;
        for (const auto& l : listed) onList = onList || l == name;
        EXPECT_TRUE(onList) << "table entry '" << name << "' is not on tests/data/table-names.txt";
    }
    std::size_t missing = 0;
    for (const auto& l : listed) {
        // The host finds every written entry by its listed name, without regard to case.
        if (written.count(vh::lower(l))) EXPECT_GE(lib.find(l), 0) << l;
        else ++missing;
    }
    std::cout << "[ table    ] " << lib.count() << " entries written, " << missing << " of " << listed.size()
              << " listed entries not written yet\n";
    RecordProperty("unwritten", static_cast<int>(missing));
}

}  // namespace
