// Reading model library files: SPICE model text (`.model`, `.subckt` ...
// `.ends`, `+` continuation lines, `*` and `;` comments), names matched
// without regard to case.  docs/models.md gives the grammar.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vh {

struct SpiceModel {
    std::string name;   // as written
    std::string type;   // the .model type as written ("D", "NPN"...); "" for a subcircuit
    bool subckt = false;
    int pins = 0;       // a subcircuit's terminals
    int line = 0;       // 1-based line where its statement starts
};

struct SpiceLibrary {
    std::vector<SpiceModel> models;  // top-level definitions, first of each name, in file order
    bool dravoni = false;            // the first line is "*#DRAVONI": models of the switching engine
};

struct SpiceError {
    int line = 0;
    std::string message;
};

// Reads a library's text.  On a fault gives the first one (line and message)
// and no models.
SpiceLibrary readSpiceLibrary(const std::string& text, std::optional<SpiceError>& error);

// The statements of a library: each its first line and the lines joined (a
// blank for each `+`), comments dropped.  Used by the reader and by renaming.
struct SpiceStatement {
    int line = 0;          // 1-based first line
    int lastLine = 0;      // its last continuation line
    std::string text;
};
std::vector<SpiceStatement> spiceStatements(const std::string& text, std::optional<SpiceError>& error);

// Whether a word of a `.subckt` or device line begins its parameters
// (`params:`, `param:`, `vars:` or a word holding '='): the pins end there.
bool spiceParamsWord(const std::string& w);

// Splits a statement into words at blanks and tabs.
std::vector<std::string> spiceWords(const std::string& s);

}  // namespace vh
