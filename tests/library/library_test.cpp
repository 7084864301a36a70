// The native library as the host sees it: loaded with dlopen, reached only
// through script_Get and script_Info.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "ScriptDll.h"

namespace fs = std::filesystem;

namespace {

using GetFn = decltype(&script_Get);
using InfoFn = decltype(&script_Info);

class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and not
        // at the first call.
        handle_ = dlopen(SCRIPTDLL_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        get_ = reinterpret_cast<GetFn>(dlsym(handle_, "script_Get"));
        info_ = reinterpret_cast<InfoFn>(dlsym(handle_, "script_Info"));
        ASSERT_NE(get_, nullptr);
        ASSERT_NE(info_, nullptr);
    }
    static void TearDownTestSuite() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }
    // The table is fetched again before every test, so each test starts from what script_Get
    // reports at that moment.
    void SetUp() override {
        ASSERT_NE(get_, nullptr);
        get_(&table_, &count_);
        ASSERT_NE(table_, nullptr);
        ASSERT_GT(count_, 0);
    }

    static void* handle_;
    static GetFn get_;
    static InfoFn info_;
    const ScriptEntry* table_ = nullptr;
    int32_t count_ = 0;
};

void* Library::handle_ = nullptr;
GetFn Library::get_ = nullptr;
InfoFn Library::info_ = nullptr;

// Reads the file in binary mode, so its bytes, including line endings, compare exactly against the
// table texts.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Folds only ASCII A–Z, independent of locale, which matches the name rule that allows only
// alphanumerics, '_' and '$'.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Whether [p, p + size) lies in a mapping of this process that cannot be written.
bool inReadOnlyMapping(const void* p, std::size_t size) {
    std::ifstream maps("/proc/self/maps");
    auto begin = reinterpret_cast<std::uintptr_t>(p), end = begin + size;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t lo = 0, hi = 0;
        char perms[5] = {};
        // Each maps line begins "lo-hi perms", for example "7f00-7f10 r--p"; perms[1] is the write
        // column.
        if (std::sscanf(line.c_str(), "%zx-%zx %4s", &lo, &hi, perms) != 3) continue;
        // The whole range must fit inside one mapping. A range that spans two adjacent mappings is
        // reported as not read-only.
        if (begin >= lo && end <= hi) return perms[1] != 'w';
    }
    return false;
}

}  // namespace

TEST_F(Library, RepeatedCallsGiveTheSameTableAndReturnTheirArgument) {
    for (int i = 0; i < 3; ++i) {
        // Starts with a bogus pointer and a negative count so that a call which wrote nothing
        // would fail the checks below.
        const ScriptEntry* t = reinterpret_cast<const ScriptEntry*>(0x1);
        int32_t n = -7;
        EXPECT_EQ(get_(&t, &n), &t);
        EXPECT_EQ(t, table_);
        EXPECT_EQ(n, count_);
    }
}

TEST_F(Library, InfoStores8192WhateverTheIntegerHeld) {
    for (int32_t prior : {0, -1, 8192, 8193, INT32_MIN, INT32_MAX}) {
        int32_t v = prior;
        EXPECT_EQ(info_(&v), &v);
        EXPECT_EQ(v, 8192) << "prior value " << prior;
    }
}

// The text "** Do nothing\n" is 13 visible characters plus the newline, which gives 14.
TEST_F(Library, FirstEntryIsTheDummyScript) {
    EXPECT_STREQ(table_[0].name, "$$dummyScript");
    EXPECT_STREQ(table_[0].text, "** Do nothing\n");
    EXPECT_EQ(std::strlen(table_[0].text), 14u);
}

// The table is exactly the sources under scripts/: one entry per file, named
// after it, holding its bytes.
TEST_F(Library, HoldsEverySourceFileUnchanged) {
    std::map<std::string, std::string> sources;
    for (const auto& e : fs::recursive_directory_iterator(SCRIPTS_DIR))
        if (e.is_regular_file() && e.path().extension() == ".zqscr")
            sources[e.path().stem().string()] = readFile(e.path());
    // Equal counts, plus every entry being found and equal below, mean the table and the files
    // match one to one.
    EXPECT_EQ(static_cast<std::size_t>(count_), sources.size());
    for (int32_t i = 0; i < count_; ++i) {
        auto it = sources.find(table_[i].name);
        if (it == sources.end()) {
            ADD_FAILURE() << "entry " << i << " '" << table_[i].name << "' has no source file";
            continue;
        }
        EXPECT_TRUE(it->second == table_[i].text) << "entry '" << table_[i].name << "' differs from its source";
    }
}

TEST_F(Library, EveryTextMeetsTheTextRules) {
    for (int32_t i = 0; i < count_; ++i) {
        const std::string name = table_[i].name;
        const std::string text = table_[i].text;
        SCOPED_TRACE(name);
        ASSERT_FALSE(text.empty());
        for (char c : text) {
            unsigned char u = static_cast<unsigned char>(c);
            // Only tab, newline and printable ASCII from 32 to 126 are allowed; a CR from CRLF
            // line endings fails here.
            ASSERT_TRUE(c == '\t' || c == '\n' || (u >= 32 && u <= 126)) << "byte " << int(u);
        }
        EXPECT_EQ(text.back(), '\n');
        // The size guard lets a text that is just "\n" pass; otherwise the last two bytes must not
        // both be newlines.
        EXPECT_TRUE(text.size() < 2 || text[text.size() - 2] != '\n') << "ends with an empty line";
        for (char c : name) {
            unsigned char u = static_cast<unsigned char>(c);
            EXPECT_TRUE(std::isalnum(u) || c == '_' || c == '$') << "name byte " << int(u);
        }
    }
}

// The list of every entry the finished table holds, in table order: the
// entries present so far must appear in it, in the same order and spelling.
TEST_F(Library, EntriesFollowTheTableList) {
    std::ifstream in(VELDRANE_TABLE_NAMES);
    ASSERT_TRUE(in) << "cannot read " << VELDRANE_TABLE_NAMES;
    std::vector<std::string> list;
    // Empty lines in the list file are skipped and do not count as names.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) list.push_back(line);

    std::map<std::string, int32_t> folded;
    std::size_t at = 0;
    for (int32_t i = 0; i < count_; ++i) {
        const std::string name = table_[i].name;
        // emplace fails when the lowercased name is already present, for example "Foo" after
        // "foo".
        EXPECT_TRUE(folded.emplace(lower(name), i).second) << "'" << name << "' clashes without regard to case";
        std::size_t j = at;
        while (j < list.size() && list[j] != name) ++j;
        if (j == list.size()) {
            bool known = std::find(list.begin(), list.end(), name) != list.end();
            ADD_FAILURE() << "entry " << i << " '" << name << "' "
                          << (known ? "is out of order" : "is not a table entry (check the spelling)");
        } else {
            at = j + 1;
        }
    }
}

TEST_F(Library, SameResultsFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    // 8 threads each make 2000 paired calls. Each thread counts only in its own slot of wrong, so
    // no counter is shared between threads.
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([this, t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const ScriptEntry* tab = nullptr;
                int32_t n = 0, v = 0;
                get_(&tab, &n);
                info_(&v);
                if (tab != table_ || n != count_ || v != 8192) ++wrong[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

// The host keeps pointers into the library: the table and its strings are
// constant data, not copies on the heap or writable globals.
TEST_F(Library, TableAndStringsAreReadOnlyData) {
    // The table is checked as one block of count entries, then each string is checked with its
    // terminating NUL included.
    EXPECT_TRUE(inReadOnlyMapping(table_, sizeof(ScriptEntry) * static_cast<std::size_t>(count_)));
    for (int32_t i = 0; i < count_; ++i) {
        EXPECT_TRUE(inReadOnlyMapping(table_[i].name, std::strlen(table_[i].name) + 1)) << table_[i].name;
        EXPECT_TRUE(inReadOnlyMapping(table_[i].text, std::strlen(table_[i].text) + 1)) << table_[i].name;
    }
}
