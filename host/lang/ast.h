// Syntax tree of a parsed script.  A script is parsed once and kept.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "ops.h"
#include "scope.h"
#include "value.h"

namespace vh {

struct Script;
struct CommandDef;
struct FunctionDef;

// Where a variable name was last found, kept in its syntax node: valid while
// the scopes it was looked up in have gained or lost no name.
struct VarCache {
    std::uint64_t scope = 0;     // serial of the local scope
    std::uint32_t version = 0;   // its version then
    std::uint32_t globals = 0;   // the globals' version then
    Slot* slot = nullptr;
};

// What a call site's name resolved to, kept while the tables it was looked
// up in are unchanged.
struct CallCache {
    std::uint64_t generation = 0;  // 0: not resolved
    const FunctionDef* function = nullptr;
    int userFunction = -1;
    const CommandDef* command = nullptr;
    const Script* script = nullptr;
};

struct Expr {
    enum class Kind {
        Literal,   // value
        Var,       // name: a local, else the global of that name
        Global,    // global:name
        GroupVec,  // :name, a vector of the current data group
        Call,      // name(args)
        Index,     // args[0][args[1]]
        Unary,     // op args[0]
        Binary,    // args[0] op args[1]
        VecLit,    // [args...]
    };
    Kind kind = Kind::Literal;
    Value value;
    std::string name;  // variable or function name, or operator
    Name key = nullptr;  // Var: the name in lower case, as variables are looked up
    Op op = Op::None;  // Unary and Binary: the operator
    int argIndex = 0;  // Var: N for $argN, else 0
    // Binary: how many + - * / ^ the subtree holds when it is nothing but
    // those over literal numbers and variables (else 0); from two on, it is
    // evaluated in one pass over whole vectors.
    int arithOps = 0;
    std::vector<std::unique_ptr<Expr>> args;
    mutable VarCache var;    // Var
    mutable CallCache call;  // Call
};
using ExprPtr = std::unique_ptr<Expr>;

// One word of a command line, as written.
struct WordPart {
    enum class Kind { Text, Brace };
    Kind kind = Kind::Text;
    std::string text;  // the text, or the source of the braced expression
    ExprPtr expr;      // the braced expression
};

struct Word {
    enum class Kind {
        Plain,         // unquoted, possibly with braces inside
        SingleQuoted,  // 'text' (quotes removed, doubled quotes undone)
        DoubleQuoted,  // "text" (quotes removed, doubled quotes undone), never expanded
    };
    Kind kind = Kind::Plain;
    // The word's text (Plain: as written), a view into its script's source
    // (or into the script's own copy when quotes had to be undone).
    std::string_view text;
    std::vector<WordPart> parts; // Plain words with braces
    bool hasBraces() const;
    // Words passed to a script are read as an expression, parsed the first
    // time they are needed (see Interpreter's wordExpression).
    mutable ExprPtr expr;
    mutable bool exprTried = false;
};

struct CommandLine {
    std::string name;  // the command word as written
    std::vector<Word> words;
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct Param {
    std::string name;
    Name key = nullptr;  // name in lower case
    bool byRef = false;
};

struct Stmt {
    enum class Kind { Let, Unlet, If, For, While, Exit, Arguments, Command };
    enum class ExitKind { For, While, Script, All };
    Kind kind = Kind::Command;
    int line = 0;

    // Let: target (scope via isGlobal), optional element index, value.
    std::vector<std::string> switches;  // Let and Unlet switches (lower case)
    std::string target;
    Name targetKey = nullptr;  // target in lower case
    bool isGlobal = false;
    bool appendsToTarget = false;  // let s = s & word: appended in place
    ExprPtr index;
    ExprPtr value;

    // Unlet: names (with a "global:" prefix kept).
    std::vector<std::string> names;

    // If: conditions[i] guards blocks[i]; elseBlock when present.
    std::vector<ExprPtr> conditions;
    std::vector<Block> blocks;
    bool hasElse = false;
    Block elseBlock;

    // For: variable, from, to, step (optional); While: condition in value.
    ExprPtr from, to, step;
    Block body;

    ExitKind exitKind = ExitKind::Script;

    std::vector<Param> params;

    CommandLine command;
    mutable VarCache var;    // Let and For: the target's slot
    mutable CallCache call;  // Command
};

struct Script {
    std::string name;
    std::string source;              // the text parsed; words are views into it
    std::deque<std::string> owned;   // word texts that differ from the source (quotes undone)
    Block body;
    int lines = 0;
};

}  // namespace vh
