// The interpreter: runs parsed scripts and command lines.
#pragma once

#include <csignal>
#include <cstdint>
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
#include "scope.h"
#include "spares.h"
#include "value.h"

namespace vh {

// One argument of a script call: a value, or a reference to a caller's variable.
struct Arg {
    Value value;
    Scope* refScope = nullptr;
    Name refKey = nullptr;
};

// Where the interpreter finds scripts: the packed table, by name without regard to case.
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // The parsed script, or null when there is no such script.  Throws HostFault
    // when the script does not parse.
    virtual const Script* find(const std::string& name) = 0;
    // Changes whenever a name may find another script than before (the
    // table never changes; a source that replaces scripts counts up).
    virtual std::uint64_t version() const { return 0; }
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
        const std::string* script = nullptr;  // name of the running script (null for the command shell)
        Scope* locals = nullptr;  // the run's own scope, or the globals for the command shell
        std::vector<Arg>* args = nullptr;
        int line = 0;
        Frame* caller = nullptr;
        const std::string& name() const;
    };

    Interpreter(Registry& registry, ScriptSource& scripts);

    // Runs one command line as typed in the command shell (several statements
    // joined by `;` allowed).  Errors are recorded, not thrown; returns false
    // when the line ended with an error.
    bool runLine(const std::string& line);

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
    // The value of an expression text (Plot, Curve, EvalExpr).  A syntax error
    // in it is a ScriptError.  With `userText` (a text the user typed, as
    // EvalExpr's are) an unknown function or a wrong argument count in the text
    // itself is one too; inside the scripts the text calls they stay faults.
    Value evaluateText(const std::string& expr, bool userText = false);

    // User functions.
    void registerUserFunction(const UserFunction& f);
    const std::vector<UserFunction>& userFunctions() const { return userFunctions_; }
    bool isScript(const std::string& name) { return scripts_.find(name) != nullptr; }

    // Runs a command line from inside a command (Execute /literal): errors
    // travel to the caller as from any command.
    void runNested(const std::string& line);
    std::string lastError() const { return lastOk_ ? std::string("ok") : lastError_; }
    void setLastError(const std::string& s) {
        lastError_ = s;
        lastOk_ = s == "ok";
    }
    // A host command that ends without doing its work but without an error
    // either (the user cancelled a placement) leaves this as the last error
    // when it returns, instead of 'ok'.
    void endQuietly(const std::string& why) { quietEnd_ = why; }
    std::string currentScript() const { return frame_ ? frame_->name() : std::string(); }
    int currentLine() const { return frame_ ? frame_->line : 0; }

    // A script file's text for `Execute PATH` (null when there is none); set
    // by the file service.  The text stays valid until the file changes.
    std::function<const std::string*(const std::string& path)> scriptFile;
    // Counts up whenever a path may find another file or a file may have
    // changed (set by the file service with scriptFile).
    std::function<std::uint64_t()> filesRevision;
    // A data group's vector for `:name`; set by the data service.
    std::function<const Value*(const std::string&)> groupVector;
    // Let :name = ...: sets the vector of the current data group.
    std::function<void(const std::string&, Value)> setGroupVector;

    void setObserver(Observer* o) { observer_ = o; }

    // Asks the running command to stop at its next statement, with the fault
    // "interrupted"; safe to call from a signal handler (the shell's Ctrl-C).
    static void interrupt() { interruptRequested_ = 1; }
    static void clearInterrupt() { interruptRequested_ = 0; }
    static bool interruptPending() { return interruptRequested_ != 0; }
    // Scripts of the finished table that this library does not hold yet:
    // calling one is reported as such rather than as an unknown command.
    std::function<bool(const std::string& name)> plannedScript;
    Registry& registry() { return registry_; }
    Limits limits;

    // Script line coverage: script name -> executed lines.
    bool coverage = false;
    std::map<std::string, std::set<int>> covered;

private:
    enum class Flow { Normal, ExitFor, ExitWhile, ExitScript, ExitAll };

    Flow execBlock(const Block& b);
    Flow runBlock(const Block& b);  // without the nesting check (loops make it once)
    Flow exec(const Stmt& s);
    [[gnu::noinline]] Flow execStatement(const Stmt& s);  // all statements, with error locations
    [[noreturn, gnu::noinline]] void stepBudgetUsed();
    [[gnu::noinline]] void noteCoverage(int line);
    // Only what the caches hold (null otherwise), never throwing: for the
    // fast paths of exec and condition.  `Here` is read once per statement.
    struct Here {
        std::uint64_t version, globals;
        Slot* slot(const VarCache& c) const {
            return c.slot && c.version == version && c.globals == globals ? c.slot : nullptr;
        }
        const Value* value(const Expr& e) const {
            if (e.kind == Expr::Kind::Literal) return e.literal.get();
            if (e.kind != Expr::Kind::Var) return nullptr;
            Slot* s = slot(e.cache.var);
            return s ? &s->value : nullptr;
        }
        // A literal, a variable or a tree of + - * / ^ over them (arithOps)
        // as one number, when every operand is a number found before.
        [[gnu::always_inline]] bool number(const Expr& e, double& out) const {
            return e.kind == Expr::Kind::Binary ? arithmetic(e, out) : leaf(e, out);
        }
        // A literal or a variable holding one number.
        [[gnu::always_inline]] bool leaf(const Expr& e, double& out) const {
            const Value* v = value(e);
            if (!v || !v->isPlainNumber()) return false;
            out = v->real(0);
            return true;
        }
        bool arithmetic(const Expr& e, double& out) const {
            double a, b;
            if (e.arithOps == 0 || !number(*e.args[0], a) || !number(*e.args[1], b)) return false;
            out = arithNumbers(e.op, a, b);
            return true;
        }
    };
    Here here() const {
        const Scope& locals = *(frame_ ? frame_ : &shell_)->locals;
        return Here{locals.version, globals_.version};
    }
    Flow execCommand(const CommandStmt& s);
    Flow runScript(const Script& script, std::vector<Arg>& args);
    // A script file's text parsed under a name, kept while the text is the same.
    const Script* textScript(const std::string& name, const std::string& text);
    Value callFunction(const Expr& e);
    Value callUserFunction(const UserFunction& f, std::vector<Value>& args);
    // The generation of the name tables that call sites resolve against.
    std::uint64_t generation() const { return registry_.generation() + userFunctionsGen_ + scripts_.version(); }
    std::vector<std::string> expandWord(const Word& w);
    // A word read as an expression, parsed once; null when it is not one.
    const Expr* wordExpression(const Word& w);
    void collectScriptArgs(const std::vector<Word>& words, std::size_t from, std::vector<Arg>& args,
                           std::vector<Switch>& switches);
    Slot* findSlot(Scope& scope, Name key);
    const Value* lookupKey(const std::string& key);  // a plain name already in lower case
    // A Var node's value through its cache (null when no variable holds it).
    const Value* lookupVar(const Expr& e) {
        if (Slot* s = here().slot(e.cache.var)) return &s->value;
        return lookupVarSlow(e);
    }
    const Value* lookupVarSlow(const Expr& e);
    // A literal's or a variable's value in place; null for other expressions.
    const Value* direct(const Expr& e) {
        if (e.kind == Expr::Kind::Literal) return e.literal.get();
        if (e.kind != Expr::Kind::Var) return nullptr;
        if (const Value* v = lookupVar(e)) return v;
        if (const Value* v = dataName(e)) return v;
        noVector(e);
    }
    // Inside an expression text (evaluateText): a name no variable holds is a
    // vector of the current data group, as Vec finds it; else null.
    const Value* dataName(const Expr& e) { return exprText_ > 0 && groupVector ? groupVector(*e.name) : nullptr; }
    int exprText_ = 0;
    // While a text of the user's is evaluated: the frame it runs in, so that
    // only its own calls (not those of the scripts it calls) are its mistakes.
    bool userText_ = false;
    const Frame* userTextFrame_ = nullptr;
    // A mistake in calling a function: a ScriptError in a text of the user's, else a LanguageFault.
    [[noreturn]] void callFault(const std::string& message) const;
    [[noreturn]] static void noVector(const Expr& e);
    // Arithmetic over whole vectors in one pass (fused.cpp); false when the
    // expression is not such (then it is evaluated operator by operator).
    // `target`: the variable the result goes to, dropped before the result is made.
    bool evaluateFused(const Expr& e, Value& out, Value* target = nullptr);
    bool collectFused(const Expr& e, void* into, std::size_t& n);
    // The truth of a condition, comparing two numbers without making a value.
    bool condition(const Expr& e) {
        if (e.kind == Expr::Kind::Binary && e.op >= Op::Eq && e.op <= Op::Ge) {
            Here h = here();
            double a, b;
            if (h.number(*e.args[0], a) && h.number(*e.args[1], b)) return compareNumbers(e.op, a, b);
        }
        return conditionSlow(e);
    }
    [[gnu::noinline]] bool conditionSlow(const Expr& e);
    // The slot `let NAME = ...` writes when it exists already (null when the
    // slow path must run: a new name, a global, a read-only one).
    Slot* letSlot(VarCache& c, Name key) {
        if (Slot* s = here().slot(c)) return s;
        return letSlotSlow(c, key);
    }
    Slot* letSlotSlow(VarCache& c, Name key);
    const Value* argValue(std::size_t n);  // $argN
    // The value of an operand: variables and literals without a copy.
    const Value& operand(const Expr& e, Value& tmp) {
        if (const Value* v = direct(e)) return *v;
        tmp = evaluate(e);
        return tmp;
    }
    // `key`: the name in lower case.
    void writeVar(const std::string& name, Name key, bool isGlobal, const Value* index, Value v);
    // The variable name that `global:{expr}` (let, unlet) gives; an error when it is not one.
    static std::string computedName(const Value& v, const char* statement);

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
    // GetLastError(): "ok" (lastOk_, set after every command that succeeds
    // without a string copy), or the message of the last failure caught.
    std::string lastError_;
    std::string quietEnd_;
    bool lastOk_ = true;
    static volatile std::sig_atomic_t interruptRequested_;
    std::vector<UserFunction> userFunctions_;
    struct UserTarget {
        std::uint64_t generation = 0;  // 0: not looked up
        const Script* script = nullptr;  // the table script, or null for a script file
        const Script* fileScript = nullptr;  // the script file's tree when last run
        std::uint64_t filesRevision = 0;     // the sandbox's revision then (0: look again)
    };
    std::vector<UserTarget> userTargets_;  // per user function
    std::uint64_t userFunctionsGen_ = 1;
    std::unordered_map<std::string, std::unique_ptr<Script>> lineCache_;
    // A command line's tree, parsed once and kept; throws ParseError.
    const Script* lineScript(const std::string& line);
    // Script files by name; every text once parsed is kept, so that a file
    // rewritten while it runs leaves the running tree in place.
    std::unordered_map<std::string, std::vector<std::unique_ptr<Script>>> textCache_;
    Spares<std::vector<Arg>> spareArgs_;
    Spares<std::vector<Value>> spareValues_;
    Spares<Scope> spareScopes_;
};

}  // namespace vh
