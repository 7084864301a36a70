// Static checks of every table entry.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace vh {

class Host;

struct LintReport {
    std::vector<std::string> errors;      // "script:line: message"
    std::vector<std::string> unwritten;   // "script:line: calls NAME, listed but not written yet"
    std::set<std::string> unwrittenNames;
};

// `listed` holds the lower-case names of every entry the finished table holds;
// `dataEntries` the entries that are data, not scripts.
LintReport lintTable(Host& host, const std::set<std::string>& listed, const std::set<std::string>& dataEntries);

}  // namespace vh
