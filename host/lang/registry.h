// Tables of host commands and functions.  Each service family registers its
// built-ins here: name, least and greatest argument count, accepted switches.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "value.h"

namespace vh {

class Interpreter;

struct Switch {
    std::string name;  // lower case, without the slash
    std::string arg;   // for switches that take one
};

// A host command as run: its switches and its words after brace expansion.
struct CommandArgs {
    std::string name;  // as written
    std::vector<Switch> switches;
    std::vector<std::string> words;
    std::vector<bool> quoted;  // per word: written in quotes (a literal text, not an expression)
    bool has(const std::string& sw) const;
    // The argument of a switch that takes one ("" when absent).
    std::string arg(const std::string& sw) const;
    bool quiet() const { return has("quiet"); }
};

struct SwitchSpec {
    std::string name;
    bool takesArg = false;
};

using CommandFn = std::function<void(Interpreter&, const CommandArgs&)>;
using FunctionFn = std::function<Value(Interpreter&, const std::vector<Value>&)>;

struct CommandDef {
    std::string name;
    int minWords = 0;
    int maxWords = -1;  // -1: any number
    std::vector<SwitchSpec> switches;  // besides ne, noerr and quiet, which every command takes
    CommandFn fn;
    bool record = true;  // recorded in the run's calls
};

struct FunctionDef {
    std::string name;
    int minArgs = 0;
    int maxArgs = 0;  // -1: any number
    FunctionFn fn;
};

class Registry {
public:
    void add(CommandDef def);
    void add(FunctionDef def);
    const CommandDef* command(const std::string& name) const;
    const FunctionDef* function(const std::string& name) const;
    std::vector<std::string> commandNames() const;
    std::vector<std::string> functionNames() const;
    // Counts up with every addition, so that call sites know to look again.
    std::uint64_t generation() const { return generation_; }

private:
    std::uint64_t generation_ = 1;
    std::map<std::string, CommandDef> commands_;   // by lower-case name
    std::map<std::string, FunctionDef> functions_;
};

// Argument helpers for built-ins: throw ScriptError with a clear message.
std::string argText(const std::vector<Value>& a, std::size_t i, const char* fn);
double argNumber(const std::vector<Value>& a, std::size_t i, const char* fn);

}  // namespace vh
