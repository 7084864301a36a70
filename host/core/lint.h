// Static checks of scripts: the table's entries, or the source files.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vh {

class Host;

struct LintReport {
    // "FILE:LINE:COL: error: message", as editors and CI annotators read them.
    std::vector<std::string> errors;
    // "FILE:LINE:COL: warning: calls NAME, listed but not written yet"
    std::vector<std::string> unwritten;
    std::set<std::string> unwrittenNames;
};

// One script to check: its name as the table knows it, the file to name in
// messages, its text.
struct LintSource {
    std::string name;
    std::string file;
    std::string text;
};

// `listed` holds the lower-case names of every entry the finished table holds;
// `dataEntries` the entries that are data, not scripts.  Scripts called by
// name are found among the sources and in the host's library.
LintReport lintSources(Host& host, const std::vector<LintSource>& sources, const std::set<std::string>& listed,
                       const std::set<std::string>& dataEntries);

// Every entry of the host's library; `files` maps a lower-case entry name to
// its source file for messages (an entry without one is named as it is).
LintReport lintTable(Host& host, const std::set<std::string>& listed, const std::set<std::string>& dataEntries,
                     const std::map<std::string, std::string>& files = {});

}  // namespace vh
