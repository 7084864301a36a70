// The interpreter: runs parsed scripts and command lines.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast.h"
#include "errors.h"
#include "registry.h"
#include "value.h"

namespace vh {

struct Scope;

// A variable, or a reference to a variable of a caller (an @ parameter).
struct Slot {
    Value value;
    Scope* refScope = nullptr;
    std::string refKey;
    bool isRef() const { return refScope != nullptr; }
};

struct Scope {
    std::unordered_map<std::string, Slot> vars;  // by lower-case name
};

// One argument of a script call: a value, or a reference to a caller's variable.
struct Arg {
    Value value;
    Scope* refScope = nullptr;
    std::string refKey;
};

// Where the interpreter finds scripts: the packed table, by name without regard to case.
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // The parsed script, or null when there is no such script.  Throws HostFault
    // when the script does not parse.
    virtual const Script* find(const std::string& name) = 0;
};

// What the interpreter reports as it runs.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void onCall(const CommandArgs&) {}
    virtual void onError(const std::string& /*script*/, int /*line*/, const std::string& /*message*/) {}
};

struct UserFunction {
    std::string name;
    std::string script;
    int minArgs = 0;
    int maxArgs = 0;
};

struct Limits {
    long long steps = 50'000'000;  // statements per top-level command line
    int depth = 200;               // nested script calls
    int nesting = 2000;            // blocks and script calls together
    std::size_t vectorSize = 50'000'000;
    std::size_t lineLength = 65536;
};

class Interpreter {
public:
    struct Frame {
        std::string script;  // name of the running script ("" for the command shell)
        Scope own;
        Scope* locals = nullptr;  // &own, or the globals for the command shell
        std::vector<Arg> args;
        int line = 0;
        Frame* caller = nullptr;
    };

    Interpreter(Registry& registry, ScriptSource& scripts);

    // Runs one command line as typed in the command shell (several statements
    // joined by `;` allowed).  Errors are recorded, not thrown; returns false
    // when the line ended with an error.
    bool runLine(const std::string& line);

    // Runs a named script with arguments, as a command would.  Throws
    // ScriptError or HostFault.
    void callScript(const std::string& name, std::vector<Arg> args);
    // Runs a script file's text under the given name; true when it ended with `exit all`.
    bool runText(const std::string& name, const std::string& text, std::vector<Arg> args);

    // Globals.
    const Value* global(const std::string& name) const;
    void setGlobal(const std::string& name, const Value& v);
    void unsetGlobal(const std::string& name);
    void setReadOnly(const std::string& name, bool ro);
    std::vector<std::pair<std::string, Value>> globals() const;  // with their names as first written

    // Variables seen from the running script (or the shell when none runs).
    const Value* lookup(const std::string& name);
    bool exists(const std::string& name);
    void assign(const std::string& name, const Value& v);

    Value evaluate(const Expr& e);
    Value evaluateText(const std::string& expr);

    // User functions.
    void registerUserFunction(const UserFunction& f);
    const std::vector<UserFunction>& userFunctions() const { return userFunctions_; }
    bool isScript(const std::string& name) { return scripts_.find(name) != nullptr; }

    std::string lastError() const { return lastError_; }
    void setLastError(const std::string& s) { lastError_ = s; }
    std::string currentScript() const { return frame_ ? frame_->script : std::string(); }
    int currentLine() const { return frame_ ? frame_->line : 0; }

    // Reads a script file for `Execute PATH`; set by the file service.
    std::function<bool(const std::string& path, std::string& text)> readScriptFile;
    // A data group's vector for `:name`; set by the data service.
    std::function<const Value*(const std::string&)> groupVector;

    void setObserver(Observer* o) { observer_ = o; }
    Registry& registry() { return registry_; }
    Limits limits;

    // Script line coverage: script name -> executed lines.
    bool coverage = false;
    std::map<std::string, std::set<int>> covered;

private:
    enum class Flow { Normal, ExitFor, ExitWhile, ExitScript, ExitAll };

    Flow execBlock(const Block& b);
    Flow exec(const Stmt& s);
    Flow execCommand(const Stmt& s);
    Flow runScript(const Script& script, std::vector<Arg> args);
    Value callFunction(const Expr& e);
    Value callUserFunction(const UserFunction& f, std::vector<Value> args);
    std::vector<std::string> expandWord(const Word& w);
    // A word read as an expression, parsed once; null when it is not one.
    const Expr* wordExpression(const Word& w);
    void collectScriptArgs(const std::vector<Word>& words, std::size_t from, std::vector<Arg>& args,
                           std::vector<Switch>& switches);
    Slot* findSlot(Scope& scope, const std::string& key);
    const Value* lookupKey(const std::string& key);  // a plain name already in lower case
    // The value of an operand: variables and literals without a copy.
    const Value& operand(const Expr& e, Value& tmp);
    void writeVar(const std::string& name, bool isGlobal, const Value* index, Value v);

    Registry& registry_;
    ScriptSource& scripts_;
    Observer* observer_ = nullptr;
    Scope globals_;
    std::map<std::string, std::string> globalNames_;  // lower -> first-written name
    std::set<std::string> readOnly_;
    Frame shell_;
    Frame* frame_ = nullptr;
    int depth_ = 0;
    int nesting_ = 0;
    long long steps_ = 0;
    std::string lastError_ = "ok";
    std::vector<UserFunction> userFunctions_;
    std::unordered_map<std::string, std::unique_ptr<Script>> lineCache_;
    std::unordered_map<std::string, std::unique_ptr<Script>> textCache_;
};

}  // namespace vh
