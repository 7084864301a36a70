// Syntax tree of a parsed script.  A script is parsed once and kept, so the
// nodes are kept small: each statement kind has a node of its own, names are
// interned (see scope.h) and texts are views into the script's source.
#pragma once

#include <cstdint>
#include <forward_list>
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
    std::uint64_t version = 0;  // the local scope's version then
    std::uint64_t globals = 0;  // the globals' version then
    Slot* slot = nullptr;
};

// What a function call's name resolved to, kept while the tables it was
// looked up in are unchanged.
struct FunctionCache {
    std::uint64_t generation = 0;  // 0: not resolved
    const FunctionDef* function = nullptr;
    int userFunction = -1;
};

// What a command word resolved to, likewise.
struct CommandCache {
    std::uint64_t generation = 0;  // 0: not resolved
    const CommandDef* command = nullptr;
    const Script* script = nullptr;
    bool execute = false;  // the word is Execute
    // Execute with a file named as written: the script file it ran, and the
    // sandbox's revision then (see Interpreter::filesRevision).
    const Script* file = nullptr;
    std::uint64_t filesRevision = 0;
};

struct Expr {
    enum class Kind : std::uint8_t {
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
    Op op = Op::None;  // Unary and Binary: the operator
    // Binary: how many + - * / ^ the subtree holds when it is nothing but
    // those over literal numbers and variables (else 0); from two on, it is
    // evaluated in one pass over whole vectors.
    std::uint8_t arithOps = 0;
    // When one pass over whole vectors last did not apply (the operands were
    // numbers, say), how many evaluations go by before it is tried again.
    mutable std::uint8_t fuseWait = 0;
    int argIndex = 0;     // Var: N for $argN, else 0
    Name name = nullptr;  // Var, Global, GroupVec, Call: the name as written
    Name key = nullptr;   // Var: the name in lower case, as variables are looked up
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<const Value> literal;  // Literal

    const Value& value() const { return *literal; }
    // What a Var or a Call found last time.
    union Cache {
        VarCache var;
        FunctionCache call;
        Cache() : var() {}
    };
    mutable Cache cache;
};
using ExprPtr = std::unique_ptr<Expr>;

// One word of a command line, as written.
struct WordPart {
    enum class Kind : std::uint8_t { Text, Brace };
    Kind kind = Kind::Text;
    std::string text;  // the text, or the source of the braced expression
    ExprPtr expr;      // the braced expression
};

struct Word {
    enum class Kind : std::uint8_t {
        Plain,         // unquoted, possibly with braces inside
        SingleQuoted,  // 'text' (quotes removed, doubled quotes undone)
        DoubleQuoted,  // "text" (quotes removed, doubled quotes undone), never expanded
    };
    Kind kind = Kind::Plain;
    // Words passed to a script are read as an expression, parsed the first
    // time they are needed (see Interpreter's wordExpression).
    mutable bool exprTried = false;
    // The word's text (Plain: as written), a view into its script's source
    // (or into the script's own copy when quotes had to be undone).
    std::string_view text;
    std::unique_ptr<std::vector<WordPart>> braced;  // Plain words with braces: their parts
    mutable ExprPtr expr;
    bool hasBraces() const { return braced != nullptr; }
    const std::vector<WordPart>& parts() const;
};

struct CommandLine {
    Name name = nullptr;  // the command word as written
    std::vector<Word> words;
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct Param {
    Name name = nullptr;  // as written
    Name key = nullptr;   // in lower case
    bool byRef = false;
};

struct Stmt {
    enum class Kind : std::uint8_t { Let, Unlet, If, For, While, Exit, Arguments, Command };
    enum class ExitKind : std::uint8_t { For, While, Script, All };
    explicit Stmt(Kind k, int l) : kind(k), line(l) {}
    virtual ~Stmt() = default;
    Kind kind;
    std::uint16_t column = 0;  // where the statement begins on its line, from 1 (0: not known)
    int line;
};

struct LetStmt : Stmt {
    explicit LetStmt(int l) : Stmt(Kind::Let, l) {}
    std::vector<std::string> switches;  // lower case
    Name target = nullptr;              // as written (scope via isGlobal)
    Name targetKey = nullptr;           // in lower case
    bool isGlobal = false;
    bool isGroupVec = false;       // let :name = ...: a vector of the current data group
    bool appendsToTarget = false;  // let s = s & word: appended in place
    bool numberArith = false;      // let x = a tree of + - * / ^ over literals and variables (arithOps)
    ExprPtr index;                 // let v[index] = ...
    ExprPtr value;
    ExprPtr nameExpr;              // let global:{expr} = ...: the global's name is the expression's value
    mutable VarCache var;  // the target's slot
};

struct UnletStmt : Stmt {
    explicit UnletStmt(int l) : Stmt(Kind::Unlet, l) {}
    std::vector<std::string> switches;
    std::vector<std::string> names;  // with a "global:" prefix kept
    std::vector<ExprPtr> nameExprs;  // one per name: for global:{expr} the expression giving the name, else null
};

struct IfStmt : Stmt {
    explicit IfStmt(int l) : Stmt(Kind::If, l) {}
    std::vector<ExprPtr> conditions;  // conditions[i] guards blocks[i]
    std::vector<Block> blocks;
    bool hasElse = false;
    Block elseBlock;
};

struct ForStmt : Stmt {
    explicit ForStmt(int l) : Stmt(Kind::For, l) {}
    Name target = nullptr;
    Name targetKey = nullptr;
    ExprPtr from, to, step;  // step: optional
    Block body;
    mutable VarCache var;
};

struct WhileStmt : Stmt {
    explicit WhileStmt(int l) : Stmt(Kind::While, l) {}
    ExprPtr condition;
    Block body;
};

struct ExitStmt : Stmt {
    explicit ExitStmt(int l) : Stmt(Kind::Exit, l) {}
    ExitKind exitKind = ExitKind::Script;
};

struct ArgumentsStmt : Stmt {
    explicit ArgumentsStmt(int l) : Stmt(Kind::Arguments, l) {}
    std::vector<Param> params;
};

struct CommandStmt : Stmt {
    explicit CommandStmt(int l) : Stmt(Kind::Command, l) {}
    CommandLine command;
    mutable CommandCache call;
};

// Calls expr(e) for each expression a statement holds itself, and block(b)
// for each block nested in it.
template <class E, class B>
void forEachPart(const Stmt& s, E expr, B block) {
    auto ex = [&](const ExprPtr& e) {
        if (e) expr(*e);
    };
    switch (s.kind) {
        case Stmt::Kind::Let: {
            const auto& l = static_cast<const LetStmt&>(s);
            ex(l.nameExpr);
            ex(l.index);
            ex(l.value);
            break;
        }
        case Stmt::Kind::Unlet:
            for (const auto& e : static_cast<const UnletStmt&>(s).nameExprs) ex(e);
            break;
        case Stmt::Kind::If: {
            const auto& i = static_cast<const IfStmt&>(s);
            for (const auto& c : i.conditions) ex(c);
            for (const auto& b : i.blocks) block(b);
            if (i.hasElse) block(i.elseBlock);
            break;
        }
        case Stmt::Kind::For: {
            const auto& f = static_cast<const ForStmt&>(s);
            ex(f.from);
            ex(f.to);
            ex(f.step);
            block(f.body);
            break;
        }
        case Stmt::Kind::While: {
            const auto& w = static_cast<const WhileStmt&>(s);
            ex(w.condition);
            block(w.body);
            break;
        }
        case Stmt::Kind::Command:
            for (const auto& w : static_cast<const CommandStmt&>(s).command.words)
                for (const auto& p : w.parts())
                    if (p.expr) expr(*p.expr);
            break;
        default:
            break;
    }
}

struct Script {
    std::string name;
    std::string source;                   // the text parsed; words are views into it
    std::forward_list<std::string> owned;  // word texts that differ from the source (quotes undone)
    Block body;
    int lines = 0;
};

}  // namespace vh
