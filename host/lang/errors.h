// The two kinds of failure a script can meet.
#pragma once

#include <stdexcept>
#include <string>

namespace vh {

// A failure of a command or an evaluation: a missing file, an undefined
// variable, an index out of range.  `/noerr` on the command line that led to it
// catches it (GetLastError() then gives its message); otherwise it ends the
// script and every script that called it.
struct ScriptError : std::runtime_error {
    explicit ScriptError(const std::string& m) : std::runtime_error(m) {}
};

// A fault that no switch hides: a syntax error, an unknown command, function
// or switch, a wrong argument count, a dialog with no prepared answer, a limit
// reached.  It ends every running script and is recorded.
struct HostFault : std::runtime_error {
    explicit HostFault(const std::string& m) : std::runtime_error(m) {}
};

// A fault in a script's own text: a syntax error, an unknown command, function
// or switch, a wrong argument count.  In the library's scripts it is a
// HostFault like any other; in a script file of the user's, run by Execute,
// it is the user's mistake and fails that Execute as a ScriptError would.
struct LanguageFault : HostFault {
    explicit LanguageFault(const std::string& m) : HostFault(m) {}
};

}  // namespace vh
