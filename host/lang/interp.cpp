/*
 * Interprets parsed scripts by walking their syntax trees. runLine takes a command line, whose
 * parse is kept by exact text, and runs it in the shell frame, whose locals are the globals. Each
 * statement passes through exec, which has a fast path for number arithmetic, and then
 * execStatement. A command statement goes to execCommand, which either calls a registered
 * CommandDef or runs a script in a new Frame via runScript. Registered functions, user functions
 * and scripts resolve through caches kept in the syntax nodes, checked against generation() and,
 * for script files, filesRevision. A ScriptError can be absorbed by /noerr into the last error.
 * HostFault and LanguageFault unwind further. The thread-local origin keeps the innermost
 * statement where an error arose, so runLine can report its script and line.
 */
#include "interp.h"

#include <cctype>
#include <cmath>

#include "ops.h"
#include "parser.h"

namespace vh {

namespace {

// A switch is an unquoted word without braces made of a slash and then a letter. "/2", a lone "/"
// and a quoted "/x" are ordinary words.
bool isSwitchWord(const Word& w) {
    return w.kind == Word::Kind::Plain && !w.hasBraces() && w.text.size() > 1 && w.text[0] == '/' &&
           std::isalpha(static_cast<unsigned char>(w.text[1]));
}

// Switch names are compared in lower case without their slash, so /NoErr and /noerr are the same.
std::string switchName(const Word& w) { return lower(std::string(w.text.substr(1))); }

// These three are accepted by every command and every script call, in addition to the switches a
// command declares.
bool universalSwitch(const std::string& s) { return s == "ne" || s == "noerr" || s == "quiet"; }

// Where an error arose, kept while it unwinds.
bool switchesHave(const std::vector<Switch>& switches, const char* name) {
    // An exact comparison, which works because switch names are already lower case when they are
    // collected.
    for (const auto& sw : switches)
        if (sw.name == name) return true;
    return false;
}

// located is set once, by the innermost statement that sees the error. It is cleared when /noerr
// absorbs the error and at both ends of runLine.
struct Origin {
    bool located = false;
    std::string script;
    int line = 0;
};
// Each thread has its own origin, so interpreters on different threads do not overwrite each
// other's error location.
thread_local Origin origin;

}  // namespace

const std::string& Interpreter::Frame::name() const {
    // The shell frame has no script and gets an empty name. The static keeps the returned
    // reference valid.
    static const std::string none;
    return script ? *script : none;
}

Interpreter::Interpreter(Registry& registry, ScriptSource& scripts) : registry_(registry), scripts_(scripts) {
    // The shell frame's locals are the globals, so a `let` typed at the command line writes a
    // global.
    shell_.locals = &globals_;
    // Language built-ins that read the interpreter's own state.
    // ExistVec(name): 1 exactly when Vec(name) finds a vector: a variable,
    // `:name`, or a plain name (such as 'Q1#C') of the current data group.
    registry_.add(FunctionDef{"ExistVec", 1, 1, [](Interpreter& in, const std::vector<Value>& a) {
        std::string name = argText(a, 0, "ExistVec");
        // A name that begins with ':' has already been tried as a group vector by exists(), so
        // only other names go on to the plain data-group lookup.
        bool found = in.exists(name) || (!name.empty() && name[0] != ':' && in.groupVector && in.groupVector(name));
        return Value::number(found ? 1 : 0);
    }});
    registry_.add(FunctionDef{"True", 1, 1, [](Interpreter& in, const std::vector<Value>& a) {
        const Value* v = in.lookup(argText(a, 0, "True"));
        // A missing or empty variable gives 0. Otherwise the result is 1 only when the first
        // element reads as a nonzero number; a text that does not read as a number gives 0.
        if (!v || v->empty()) return Value::number(0);
        double d = 0;
        return Value::number(v->numberAt(0, d) && d != 0 ? 1 : 0);
    }});
    registry_.add(FunctionDef{"ScriptName", 0, 0, [](Interpreter& in, const std::vector<Value>&) {
        return Value::text(in.currentScript());
    }});
    // SetReadOnly global:NAME [0]: makes a global read-only (0 lifts it).
    registry_.add(CommandDef{"SetReadOnly", 1, 2, {}, [](Interpreter& in, const CommandArgs& c) {
        std::string name = c.words[0];
        // The "global:" prefix is optional and case-insensitive. The size test keeps a bare
        // "global:" as the name itself.
        if (name.size() > 7 && iequals(name.substr(0, 7), "global:")) name = name.substr(7);
        if (!in.global(name)) throw ScriptError("SetReadOnly: no global '" + name + "'");
        double flag = 1;
        // With no second word the global becomes read-only. A second word must read as a number,
        // and 0 lifts the protection.
        if (c.words.size() > 1 && !parseNumber(c.words[1], flag)) throw ScriptError("SetReadOnly: the flag must be a number");
        in.setReadOnly(name, flag != 0);
    }});
    registry_.add(FunctionDef{"GetLastError", 0, 0, [](Interpreter& in, const std::vector<Value>&) {
        return Value::text(in.lastError());
    }});
}

// ---------------------------------------------------------------- variables

Slot* Interpreter::findSlot(Scope& scope, Name key) {
    // Follows references across scopes to the slot that holds the value, and returns null when a
    // target has been removed. After 1000 hops a cycle becomes a HostFault instead of an endless
    // loop.
    Slot* s = scope.find(key);
    int hops = 0;
    while (s && s->isRef()) {
        if (++hops > 1000) throw HostFault("reference loop on '" + *key + "'");
        s = s->refScope->find(s->refKey);
    }
    return s;
}

const Value* Interpreter::global(const std::string& name) const {
    const Slot* s = globals_.find(lower(name));
    return s ? &s->value : nullptr;
}

// emplace does not overwrite, so the spelling a global was first written with is the one it is
// listed under. After setGlobal("Gain") and then setGlobal("GAIN"), globals() still shows "Gain".
void Interpreter::setGlobal(const std::string& name, const Value& v) {
    std::string key = lower(name);
    if (readOnly_.count(key)) throw ScriptError("global:" + name + " is read-only");
    Slot& slot = globals_.get(key);
    slot.value = v;
    globalNames_.emplace(key, name);
    slot.named = true;
}

void Interpreter::unsetGlobal(const std::string& name) {
    std::string key = lower(name);
    if (readOnly_.count(key)) throw ScriptError("global:" + name + " is read-only");
    // A read-only global cannot be removed either, just as it cannot be written.
    globals_.erase(key);
}

void Interpreter::setReadOnly(const std::string& name, bool ro) {
    std::string key = lower(name);
    globals_.changed();  // writes that kept where a global is must look again
    if (ro) readOnly_.insert(key);
    else readOnly_.erase(key);
}

// Globals are listed under their recorded spelling. A key with no recorded spelling falls back to
// its lower-case form.
std::vector<std::pair<std::string, Value>> Interpreter::globals() const {
    std::vector<std::pair<std::string, Value>> out;
    globals_.forEach([&](const std::string& key, const Slot& slot) {
        auto n = globalNames_.find(key);
        out.emplace_back(n == globalNames_.end() ? key : n->second, slot.value);
    });
    return out;
}

const Value* Interpreter::lookup(const std::string& name) {
    // "global:x" looks only among the globals, ":x" only in the data group, which is null when no
    // group is attached, and any other name looks in the locals and then the globals.
    if (name.size() > 7 && iequals(name.substr(0, 7), "global:")) return global(name.substr(7));
    if (!name.empty() && name[0] == ':') return groupVector ? groupVector(name.substr(1)) : nullptr;
    return lookupKey(lower(name));
}

const Value* Interpreter::argValue(std::size_t n) {
    Frame& f = frame_ ? *frame_ : shell_;
    // Argument numbers start from 1. $arg0 and numbers past the arguments given find nothing.
    if (n == 0 || !f.args || n > f.args->size()) return nullptr;
    Arg& a = (*f.args)[n - 1];
    // A reference argument gives the current value of the slot it points to, so a change made by
    // the caller is seen. It gives null once that slot is gone.
    if (a.refScope) {
        Slot* s = findSlot(*a.refScope, a.refKey);
        return s ? &s->value : nullptr;
    }
    return &a.value;
}

const Value* Interpreter::lookupKey(const std::string& key) {
    Frame& f = frame_ ? *frame_ : shell_;
    int n = argumentNumber(key);
    // Names that argumentNumber recognises go to the current frame's arguments and never to a
    // variable.
    if (n >= 0) return argValue(static_cast<std::size_t>(n));
    Name name = interned(key);
    if (!name) return nullptr;  // no variable ever had that name
    // A local shadows a global of the same name.
    if (Slot* s = findSlot(*f.locals, name)) return &s->value;
    Slot* g = globals_.find(name);
    return g ? &g->value : nullptr;
}

void Interpreter::noVector(const Expr& e) { throw ScriptError("no vector '" + *e.name + "'"); }

const Value* Interpreter::lookupVarSlow(const Expr& e) {
    Frame& f = frame_ ? *frame_ : shell_;
    Scope& locals = *f.locals;
    VarCache& c = e.cache.var;
    // Argument references are never cached, because they read through the frame's argument list.
    if (e.argIndex) return argValue(static_cast<std::size_t>(e.argIndex));
    Slot* s = locals.find(e.key);
    if (s && s->isRef()) {
        // Only direct slots enter the cache. It stores both scope versions, so a name added to or
        // removed from either scope makes the next lookup search again.
        s = findSlot(locals, e.key);  // followed each time: the far slot may go
        return s ? &s->value : nullptr;
    }
    if (!s) s = globals_.find(e.key);
    if (!s) return nullptr;
    c = VarCache{locals.version, globals_.version, s};
    return &s->value;
}

bool Interpreter::exists(const std::string& name) { return lookup(name) != nullptr; }

void Interpreter::assign(const std::string& name, const Value& v) {
    // With the "global:" prefix the write goes to the globals. Otherwise it goes to the current
    // frame's locals, which in the shell frame are the globals too.
    if (name.size() > 7 && iequals(name.substr(0, 7), "global:")) {
        std::string n = name.substr(7);
        writeVar(n, intern(lower(n)), true, nullptr, v);
    } else {
        writeVar(name, intern(lower(name)), false, nullptr, v);
    }
}

// The name that global:{expr} gives: one text that is a variable's name (a
// letter, _ or $, then letters, digits, _, $ or .).
std::string Interpreter::computedName(const Value& v, const char* statement) {
    // Accepts only a single text. "a.b" and "$x" pass, while "1x", "a-b" and a two-element vector
    // fail, the last with the "no single text" wording.
    std::string text = v.size() == 1 && v.isString() ? v.str(0) : std::string();
    bool ok = !text.empty() && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_' || text[0] == '$');
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '.') ok = false;
    if (!ok)
        throw ScriptError(std::string(statement) + ": global:{...} gives " +
                          (v.size() == 1 && v.isString() ? "'" + text + "', which is not a variable name"
                                                         : std::string("no single text to name a variable")));
    return text;
}

void Interpreter::writeVar(const std::string& name, Name key, bool isGlobal, const Value* index, Value v) {
    // v is taken by value so that callers can move into it. The size check comes before any scope
    // is touched.
    if (v.size() > limits.vectorSize) throw HostFault("vector of " + std::to_string(v.size()) + " elements is over the limit");
    Frame& f = frame_ ? *frame_ : shell_;
    const std::string* written = &name;  // the variable's own name, also when reached through a reference
    Scope* scope = isGlobal ? &globals_ : f.locals;
    Slot* slot = &scope->get(key);
    int hops = 0;
    // Writes go through references. The target's own key, and its spelling in written, replace the
    // local name, so the read-only check and the recorded spelling concern the variable that
    // actually changes.
    while (slot->isRef()) {
        if (++hops > 1000) throw HostFault("reference loop on '" + name + "'");
        scope = slot->refScope;
        key = written = slot->refKey;
        slot = &scope->get(key);
    }
    // The globals can be reached directly, through the shell frame, or through a reference. All
    // three paths apply the read-only check and record the spelling here.
    if (scope == &globals_) {
        if (readOnly_.count(*key)) throw ScriptError("global:" + *written + " is read-only");
        globalNames_.emplace(*key, *written);
        slot->named = true;
    }
    if (!index) {
        slot->value = std::move(v);
        return;
    }
    if (index->isString() || index->size() != 1) throw ScriptError("an index must be one number");
    // The index is rounded to the nearest integer, so 2.6 writes element 3. A negative index is a
    // ScriptError.
    long long i = std::llround(index->real(0));
    if (i < 0) throw ScriptError("index " + formatNumber(index->real(0)) + " out of range");
    // An index past the vector size limit is a HostFault, which /noerr cannot hide, unlike the
    // negative case above.
    if (static_cast<std::size_t>(i) > limits.vectorSize) throw HostFault("index over the vector size limit");
    if (v.size() != 1) throw ScriptError("an element takes one value, not " + std::to_string(v.size()));
    slot->value.setElement(static_cast<std::size_t>(i), v);
}

// ---------------------------------------------------------------- evaluation

Slot* Interpreter::letSlotSlow(VarCache& c, Name key) {
    Frame& f = frame_ ? *frame_ : shell_;
    Scope& locals = *f.locals;
    // Returns a slot only for an existing plain local, or for a local reference ending in a slot
    // that is not a global. A null result sends the caller to writeVar.
    Slot* slot = locals.find(key);
    // New names and globals (read-only ones, names to record) take the
    // general path.
    if (!slot) return nullptr;
    if (slot->isRef()) {
        // A reference (not kept: its far scope may change): the far slot
        // when it exists and is not a global.
        Scope* scope = &locals;
        int hops = 0;
        // Here a reference loop simply stops after 1000 hops and yields null, leaving writeVar to
        // raise the fault.
        while (slot && slot->isRef() && ++hops < 1000) {
            scope = slot->refScope;
            slot = scope->find(slot->refKey);
        }
        return slot && !slot->isRef() && scope != &globals_ ? slot : nullptr;
    }
    // In the shell frame the locals are the globals. An unnamed or read-only global goes the
    // general path, so that its spelling is recorded and the read-only check applies.
    if (&locals == &globals_ && (!slot->named || readOnly_.count(*key))) return nullptr;
    c = VarCache{locals.version, globals_.version, slot};
    return slot;
}


Value Interpreter::evaluateText(const std::string& expr, bool userText) {
    ExprPtr e;
    try {
        // A parse error in a run-time expression text is a ScriptError, so /noerr can absorb it.
        e = parseExpressionText(expr);
    } catch (const ParseError& pe) {
        throw ScriptError(std::string("bad expression '") + expr + "': " + pe.what());
    }
    // Depth saves and restores the user-text flag and the frame it belongs to, so nested
    // evaluateText calls unwind correctly even when evaluation throws.
    struct Depth {
        Interpreter& in;
        bool userText;
        const Frame* frame;
        Depth(Interpreter& i, bool user) : in(i), userText(i.userText_), frame(i.userTextFrame_) {
            ++in.exprText_;
            in.userText_ = user;
            in.userTextFrame_ = in.frame_;
        }
        ~Depth() {
            --in.exprText_;
            in.userText_ = userText;
            in.userTextFrame_ = frame;
        }
    } depth(*this, userText);
    return evaluate(*e);
}

void Interpreter::callFault(const std::string& message) const {
    // An unknown function or a wrong argument count in a user's expression text, evaluated in the
    // same frame, is a ScriptError. Anywhere else, including a script called from that text, it is
    // a LanguageFault.
    if (userText_ && userTextFrame_ == frame_) throw ScriptError(message);
    throw LanguageFault(message);
}

Value Interpreter::evaluate(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Literal:
            return e.value();
        case Expr::Kind::Var: {
            const Value* v = lookupVar(e);
            // A name that no variable holds is tried as a data name before it becomes "no vector".
            if (!v) v = dataName(e);
            if (!v) noVector(e);
            return *v;
        }
        case Expr::Kind::Global: {
            const Value* v = global(*e.name);
            if (!v) throw ScriptError("no vector 'global:" + *e.name + "'");
            return *v;
        }
        case Expr::Kind::GroupVec: {
            const Value* v = groupVector ? groupVector(*e.name) : nullptr;
            if (!v) throw ScriptError("no vector ':" + *e.name + "' in the current data group");
            return *v;
        }
        case Expr::Kind::Call:
            return callFunction(e);
        case Expr::Kind::Index: {
            // The vector is read in place when evaluating the index cannot change it.
            const Expr& ix = *e.args[1];
            // A literal or variable index cannot run code, so the indexed vector is read in place.
            // Any other index could change that vector, for example through a function call, so a
            // copy of the vector is taken first.
            bool pure = ix.kind == Expr::Kind::Literal || ix.kind == Expr::Kind::Var;
            Value tv, ti;
            const Value& v = pure ? operand(*e.args[0], tv) : (tv = evaluate(*e.args[0]));
            return indexValue(v, operand(ix, ti));
        }
        case Expr::Kind::Unary: {
            Value t;
            return unaryOp(e.op, operand(*e.args[0], t));
        }
        case Expr::Kind::Binary: {
            // Short-circuiting happens only when the left side is a single value. `0 and f()`
            // gives 0 without calling f. A vector on the left evaluates both sides and combines
            // them element by element.
            if (e.op == Op::And || e.op == Op::Or) {
                Value a = evaluate(*e.args[0]);
                if (a.size() == 1) {
                    bool t = truth(a);
                    if (e.op == Op::And && !t) return Value::number(0);
                    if (e.op == Op::Or && t) return Value::number(1);
                    return Value::number(truth(evaluate(*e.args[1])) ? 1 : 0);
                }
                return binaryOp(e.op, a, evaluate(*e.args[1]));
            }
            if (e.arithOps >= 2) {
                Value fused;
                if (evaluateFused(e, fused)) return fused;
            }
            // Operands that are variables or literals are read in place,
            // unless evaluating the right one could change the left one.
            const Expr& right = *e.args[1];
            // When both operands are variables or literals, no copies are made.
            if (const Value* a = direct(*e.args[0])) {
                if (const Value* b = direct(right)) return binaryOp(e.op, *a, *b);
            }
            bool pure = right.kind == Expr::Kind::Literal || right.kind == Expr::Kind::Var;
            Value ta, tb;
            const Value& a = pure ? operand(*e.args[0], ta) : (ta = evaluate(*e.args[0]));
            const Value& b = operand(right, tb);
            // A left operand that was evaluated into a temporary is moved into binaryOp, which can
            // then reuse its storage.
            if (&a == &ta) return binaryOp(e.op, std::move(ta), b);
            return binaryOp(e.op, a, b);
        }
        case Expr::Kind::VecLit: {
            Value r;
            // Elements are concatenated, so [a, [1,2]] flattens. The size limit is checked once
            // the whole vector has been built.
            for (const auto& a : e.args) r.append(evaluate(*a));
            if (r.size() > limits.vectorSize) throw HostFault("vector over the size limit");
            return r;
        }
    }
    return Value();
}

bool Interpreter::conditionSlow(const Expr& e) {
    // Comparisons of two plain numbers are decided without building a result Value. The test
    // relies on Eq through Ge being contiguous in Op.
    if (e.kind == Expr::Kind::Binary && e.op >= Op::Eq && e.op <= Op::Ge) {
        const Value* a = direct(*e.args[0]);
        const Value* b = a ? direct(*e.args[1]) : nullptr;
        if (a && b && a->isPlainNumber() && b->isPlainNumber()) return compareNumbers(e.op, a->real(0), b->real(0));
    }
    return truth(evaluate(e));
}

Value Interpreter::callFunction(const Expr& e) {
    Spares<std::vector<Value>>::Lease lease(spareValues_);
    std::vector<Value>& args = lease.get();
    args.reserve(e.args.size());
    // Arguments are evaluated before the name is resolved, so errors in the arguments come before
    // an unknown-function fault.
    for (const auto& a : e.args) args.push_back(evaluate(*a));
    // The name is resolved once and kept while no function is added.
    FunctionCache& c = e.cache.call;
    std::uint64_t gen = generation();
    if (c.generation != gen) {
        c = FunctionCache{};
        // User functions come before registered functions of the same name. Names are unique here
        // because registerUserFunction replaces on a match.
        for (std::size_t i = 0; i < userFunctions_.size(); ++i)
            if (iequals(userFunctions_[i].name, *e.name)) c.userFunction = static_cast<int>(i);
        if (c.userFunction < 0) c.function = registry_.function(*e.name);
        if (c.userFunction < 0 && !c.function) callFault("unknown function '" + *e.name + "'");
        c.generation = gen;
    }
    if (c.userFunction >= 0) return callUserFunction(userFunctions_[static_cast<std::size_t>(c.userFunction)], args);
    const FunctionDef* def = c.function;
    int n = static_cast<int>(args.size());
    // A negative maxArgs means no upper bound. With min 1 and max 3, four arguments give "function
    // F takes 1 to 3 arguments, not 4".
    if (n < def->minArgs || (def->maxArgs >= 0 && n > def->maxArgs))
        callFault("function " + def->name + " takes " + std::to_string(def->minArgs) +
                        (def->maxArgs == def->minArgs ? "" : (def->maxArgs < 0 ? " or more" : " to " + std::to_string(def->maxArgs))) +
                        " arguments, not " + std::to_string(n));
    Value r = def->fn(*this, args);
    if (r.size() > limits.vectorSize) throw HostFault("vector over the size limit");
    return r;
}

void Interpreter::registerUserFunction(const UserFunction& f) {
    // Bumping the count changes generation(), so every cached resolution is made again on its next
    // use.
    ++userFunctionsGen_;
    for (std::size_t i = 0; i < userFunctions_.size(); ++i)
        if (iequals(userFunctions_[i].name, f.name)) {
            userFunctions_[i] = f;
            // Replacing a function also forgets where its script was found.
            userTargets_[i] = UserTarget{};
            return;
        }
    userFunctions_.push_back(f);
    userTargets_.push_back(UserTarget{});
}

Value Interpreter::callUserFunction(const UserFunction& f, std::vector<Value>& args) {
    int n = static_cast<int>(args.size());
    // User functions have no unbounded form: maxArgs is always a hard limit here.
    if (n < f.minArgs || n > f.maxArgs)
        callFault("function " + f.name + " takes " + std::to_string(f.minArgs) +
                        (f.maxArgs == f.minArgs ? "" : " to " + std::to_string(f.maxArgs)) + " arguments, not " +
                        std::to_string(n));
    // The script's first argument is a reference to the result.
    Spares<Scope>::Lease resultLease(spareScopes_);
    Scope& result = resultLease.get();
    Spares<std::vector<Arg>>::Lease argsLease(spareArgs_);
    std::vector<Arg>& callArgs = argsLease.get();
    // The caller's arguments move up by one. For f(3) the script sees $arg1 as a reference to rv
    // in the result scope and $arg2 as 3.
    callArgs.resize(args.size() + 1);
    callArgs[0].refScope = &result;
    static const Name rvName = intern("rv");
    callArgs[0].refKey = rvName;
    for (std::size_t i = 0; i < args.size(); ++i) callArgs[i + 1].value = std::move(args[i]);
    // Whether the name is a table script is settled once; a script file is
    // asked for on each call (the file service keeps where it found it).
    std::size_t index = static_cast<std::size_t>(&f - userFunctions_.data());
    UserTarget& target = userTargets_[index];
    std::uint64_t gen = generation();
    if (target.generation != gen) {
        target.script = scripts_.find(f.script);
        target.generation = gen;
    }
    if (target.script) {
        runScript(*target.script, callArgs);
    } else {
        // A script file: the tree it gave last time while the sandbox's files
        // are unchanged (a logical path is looked up each time).
        bool fixed = f.script.find('%') == std::string::npos && filesRevision;
        if (!(fixed && target.fileScript && target.filesRevision == filesRevision())) {
            const std::string* text = scriptFile ? scriptFile(f.script) : nullptr;
            if (!text) throw HostFault("unknown script '" + f.script + "'");
            target.fileScript = textScript(f.script, *text);
            target.filesRevision = fixed ? filesRevision() : 0;
        }
        runScript(*target.fileScript, callArgs);
    }
    // A script that never assigned through its first argument leaves rv unset, and the call fails
    // with a ScriptError.
    const Slot* rv = result.find(rvName);
    if (!rv) throw ScriptError("function " + f.name + " gave no result");
    return rv->value;
}

// ---------------------------------------------------------------- execution

const Script* Interpreter::lineScript(const std::string& line) {
    // Parsed lines are kept by their exact text for the interpreter's lifetime. The unique_ptr
    // keeps each Script at one address, so caches in its nodes stay valid.
    auto it = lineCache_.find(line);
    if (it != lineCache_.end()) return it->second.get();
    auto parsed = parseScript("", line);
    const Script* script = parsed.get();
    lineCache_[line] = std::move(parsed);
    return script;
}

// Runs a line in the shell frame without resetting the step count or origin, and rethrows any
// error. The frame and depth are restored on both exits.
void Interpreter::runNested(const std::string& line) {
    if (line.size() > limits.lineLength) throw HostFault("command line over the length limit");
    const Script* script;
    try {
        script = lineScript(line);
    } catch (const ParseError& e) {
        throw LanguageFault(std::string("syntax error: ") + e.what());
    }
    if (depth_ >= limits.depth) throw HostFault("script calls nested deeper than " + std::to_string(limits.depth));
    Frame* saved = frame_;
    frame_ = &shell_;
    ++depth_;
    try {
        execBlock(script->body);
    } catch (...) {
        frame_ = saved;
        --depth_;
        throw;
    }
    frame_ = saved;
    --depth_;
}

bool Interpreter::runLine(const std::string& line) {
    // Problems at the top level are reported to the observer and give false. They are never
    // thrown.
    if (line.size() > limits.lineLength) {
        if (observer_) observer_->onError("", 0, "command line over the length limit");
        return false;
    }
    const Script* script;
    try {
        script = lineScript(line);
    } catch (const ParseError& e) {
        if (observer_) observer_->onError("", 1, std::string("syntax error: ") + e.what());
        return false;
    }
    // Each line typed gets the whole step budget afresh.
    steps_ = 0;
    origin = Origin{};
    Frame* saved = frame_;
    int savedDepth = depth_, savedNesting = nesting_;  // a line run from inside a script keeps its caller's count
    frame_ = &shell_;
    bool ok = true;
    try {
        execBlock(script->body);
    } catch (const std::exception& e) {
        if (observer_) observer_->onError(origin.located ? origin.script : "", origin.located ? origin.line : 1, e.what());
        ok = false;
    }
    origin = Origin{};
    frame_ = saved;
    depth_ = savedDepth;
    nesting_ = savedNesting;
    return ok;
}

const Script* Interpreter::textScript(const std::string& name, const std::string& text) {
    // Every distinct text seen under a name is kept, and the same text returns the same tree, so
    // the caches in its nodes survive repeated Execute calls.
    auto& kept = textCache_[name];
    for (const auto& s : kept)
        if (s->source == text) return s.get();
    try {
        kept.push_back(parseScript(name, text));
    } catch (const ParseError& e) {
        // The origin is set to the file and the parser's line, so that Execute can name them when
        // it turns the fault into an error message.
        origin = Origin{true, name, e.line};
        throw LanguageFault(std::string("syntax error: ") + e.what());
    }
    return kept.back().get();
}

Interpreter::Flow Interpreter::runScript(const Script& script, std::vector<Arg>& args) {
    if (depth_ >= limits.depth)
        throw HostFault("script calls nested deeper than " + std::to_string(limits.depth) + " (calling " + script.name + ")");
    Frame f;
    // The frame lives on this function's stack. frame_ points to it only until the call returns or
    // throws.
    f.script = &script.name;
    Spares<Scope>::Lease ownLease(spareScopes_);  // emptied at the end: it counts as a new scope next time
    Scope& own = ownLease.get();
    f.locals = &own;
    f.args = &args;
    f.caller = frame_;
    Frame* saved = frame_;
    frame_ = &f;
    ++depth_;
    Flow flow;
    try {
        flow = execBlock(script.body);
    } catch (...) {
        frame_ = saved;
        --depth_;
        throw;
    }
    frame_ = saved;
    --depth_;
    // Exits by for, while or script end at the script's boundary as a normal return. Only an exit
    // that ends all scripts passes to the caller.
    return flow == Flow::ExitAll ? Flow::ExitAll : Flow::Normal;
}

namespace {
// Blocks and script calls together nest at most limits.nesting deep, so that
// no script can exhaust the host's stack.
struct NestingGuard {
    int& n;
    NestingGuard(int& c, int limit) : n(c) {
        // The increment is undone before throwing, because a destructor does not run when its
        // constructor throws.
        if (++n > limit) {
            --n;
            throw HostFault("blocks and script calls nested deeper than " + std::to_string(limit) + " levels");
        }
    }
    ~NestingGuard() { --n; }
};
}  // namespace

Interpreter::Flow Interpreter::execBlock(const Block& b) {
    // Loops take one guard for all their turns and call runBlock directly for each turn.
    NestingGuard guard(nesting_, limits.nesting);
    return runBlock(b);
}

Interpreter::Flow Interpreter::runBlock(const Block& b) {
    for (const auto& s : b) {
        Flow f = exec(*s);
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Stmt& st) {
    // The line is set before anything else, so errors and coverage within this statement name it.
    frame_->line = st.line;
    // Steps and interrupts are checked together once per statement. Loops add one more step per
    // turn below.
    if (++steps_ > limits.steps || interruptRequested_) stepBudgetUsed();
    if (coverage) noteCoverage(st.line);
    if (st.kind == Stmt::Kind::Let) {
        // The commonest statement, `let x = a op b` (or a longer sum or
        // product) on numbers whose names were found before, kept apart from
        // the general path (which may throw).
        const auto& s = static_cast<const LetStmt&>(st);
        // When the target slot and every operand can be had at once, the number is written in
        // place. Any miss falls through to execStatement, which handles every case.
        if (s.numberArith) {
            Here h = here();
            if (Slot* slot = h.slot(s.var)) {
                const Expr& e = *s.value;
                double x = 0;
                bool done;
                if (e.arithOps == 1) {  // a op b: the common case, without recursion
                    double a, b;
                    done = h.leaf(*e.args[0], a) && h.leaf(*e.args[1], b);
                    if (done) x = arithNumbers(e.op, a, b);
                } else {
                    done = h.arithmetic(e, x);
                }
                if (done) {
                    slot->value.setNumber(x);
                    return Flow::Normal;
                }
            }
        }
    }
    return execStatement(st);
}

// The flag is shared by every interpreter, and its type allows it to be set from a signal handler.
volatile std::sig_atomic_t Interpreter::interruptRequested_ = 0;

void Interpreter::stepBudgetUsed() {
    // An interrupt takes precedence over the budget and is cleared, so the next run is not
    // interrupted too.
    if (interruptRequested_) {
        interruptRequested_ = 0;
        throw HostFault("interrupted");
    }
    throw HostFault("step budget of " + std::to_string(limits.steps) + " statements used up");
}

void Interpreter::noteCoverage(int line) {
    // Only named scripts are covered. Lines typed at the shell frame are not recorded.
    if (frame_->script) covered[*frame_->script].insert(line);
}

Interpreter::Flow Interpreter::execStatement(const Stmt& st) {
    try {
        switch (st.kind) {
            case Stmt::Kind::Let: {
                const auto& s = static_cast<const LetStmt&>(st);
                if (s.switches.empty() && !s.index && !s.isGlobal && !s.isGroupVec) {
                    // The common case: a plain name that exists already.
                    if (Slot* slot = letSlot(s.var, s.targetKey)) {
                        const Expr& e = *s.value;
                        if (e.kind == Expr::Kind::Binary && e.op >= Op::Add && e.op <= Op::Pow) {
                            // Arithmetic on two numbers, written in place.
                            const Value* a = direct(*e.args[0]);
                            const Value* b = a ? direct(*e.args[1]) : nullptr;
                            // Both operands must be plain numbers. Vectors and texts go on to the
                            // fused or general paths.
                            if (a && b && a->isPlainNumber() && b->isPlainNumber()) {
                                slot->value.setNumber(arithNumbers(e.op, a->real(0), b->real(0)));
                                return Flow::Normal;
                            }
                        }
                        if (e.arithOps >= 2) {
                            Value fused;
                            // The target is handed over so that its old value can be dropped and
                            // its memory reused for the result.
                            if (evaluateFused(e, fused, &slot->value)) {
                                slot->value = std::move(fused);
                                return Flow::Normal;
                            }
                        }
                        // `let s = s & t` appends in place only for a single text without
                        // attributes and a right side of one element. Otherwise it is evaluated in
                        // full.
                        if (s.appendsToTarget && slot->value.isString() && slot->value.size() == 1 &&
                            !slot->value.hasAttributes()) {
                            // let s = s & t: appended where it stands.
                            Value tb;
                            const Value& b = operand(*s.value->args[1], tb);
                            if (b.size() == 1) {
                                slot->value.appendToText(b);
                                return Flow::Normal;
                            }
                        }
                        Value v = evaluate(*s.value);
                        if (v.size() > limits.vectorSize)
                            throw HostFault("vector of " + std::to_string(v.size()) + " elements is over the limit");
                        // Evaluating may have added or removed names: look again.
                        if (Slot* again = letSlot(s.var, s.targetKey)) {
                            again->value = std::move(v);
                            return Flow::Normal;
                        }
                        writeVar(*s.target, s.targetKey, false, nullptr, std::move(v));
                        return Flow::Normal;
                    }
                }
                bool noerr = false;
                // /noerr is the only switch with an effect. /ne and /quiet are accepted and
                // ignored, and any other switch is a LanguageFault that /noerr cannot hide.
                for (const auto& sw : s.switches) {
                    if (sw == "noerr") noerr = true;
                    else if (sw != "ne" && sw != "quiet") throw LanguageFault("unknown switch /" + sw + " for let");
                }
                try {
                    // The value is evaluated before the computed name or the index.
                    Value v = evaluate(*s.value);
                    if (s.nameExpr) {
                        std::string name = computedName(evaluate(*s.nameExpr), "let");
                        writeVar(name, intern(lower(name)), true, nullptr, std::move(v));
                    } else if (s.isGroupVec) {
                        if (!setGroupVector) throw ScriptError("there is no data group to hold :" + std::string(*s.target));
                        setGroupVector(*s.target, std::move(v));
                    } else if (s.index) {
                        Value ix = evaluate(*s.index);
                        writeVar(*s.target, s.targetKey, s.isGlobal, &ix, std::move(v));
                    } else {
                        writeVar(*s.target, s.targetKey, s.isGlobal, nullptr, std::move(v));
                    }
                    // Success clears the last error only under /noerr.
                    if (noerr) lastOk_ = true;
                } catch (const ScriptError& e) {
                    if (!noerr) throw;
                    setLastError(e.what());
                    // An absorbed error must not lend its location to a later, unrelated error.
                    origin = Origin{};
                }
                return Flow::Normal;
            }
            case Stmt::Kind::Unlet: {
                const auto& s = static_cast<const UnletStmt&>(st);
                for (const auto& sw : s.switches)
                    if (!universalSwitch(sw)) throw LanguageFault("unknown switch /" + sw + " for unlet");
                for (std::size_t k = 0; k < s.names.size(); ++k) {
                    const std::string& n = s.names[k];
                    if (s.nameExprs[k]) {
                        unsetGlobal(computedName(evaluate(*s.nameExprs[k]), "unlet"));
                    } else if (n.size() > 7 && iequals(n.substr(0, 7), "global:")) {
                        unsetGlobal(n.substr(7));
                    } else {
                        // A plain name is removed from the current frame's locals, which in the
                        // shell frame are the globals, so read-only globals are protected there
                        // too.
                        std::string key = lower(n);
                        Scope* sc = frame_->locals;
                        if (sc == &globals_ && readOnly_.count(key)) throw ScriptError(n + " is read-only");
                        sc->erase(key);
                    }
                }
                return Flow::Normal;
            }
            case Stmt::Kind::If: {
                const auto& s = static_cast<const IfStmt&>(st);
                for (std::size_t i = 0; i < s.conditions.size(); ++i) {
                    if (condition(*s.conditions[i])) return execBlock(s.blocks[i]);
                    frame_->line = st.line;
                }
                if (s.hasElse) return execBlock(s.elseBlock);
                return Flow::Normal;
            }
            case Stmt::Kind::For: {
                const auto& s = static_cast<const ForStmt&>(st);
                // For a start, end or step the first element is read as a number. A text that is
                // not a number, or an empty value, is an error.
                auto num = [&](const Expr& e, const char* what) {
                    Value v = evaluate(e);
                    double d = 0;
                    if (v.empty() || !v.numberAt(0, d)) throw ScriptError(std::string("for: ") + what + " is not a number");
                    return d;
                };
                double from = num(*s.from, "start"), to = num(*s.to, "end");
                double step = s.step ? num(*s.step, "step") : 1.0;
                if (step == 0) throw ScriptError("for: step of 0");
                // Each turn's value is from + k*step, so no error accumulates. eps keeps a last
                // turn that rounding puts a hair past the end: for 0.1 to 0.7 step 0.2, 0.1+3*0.2
                // comes out slightly above 0.7.
                double eps = std::fabs(step) * 1e-9;
                NestingGuard guard(nesting_, limits.nesting);  // the body's block, entered once for all turns
                for (long long k = 0;; ++k) {
                    double i = from + static_cast<double>(k) * step;
                    if (step > 0 ? i > to + eps : i < to - eps) break;
                    // The loop variable is rewritten every turn, so changes the body makes to it
                    // do not change how many turns run.
                    if (Slot* slot = letSlot(s.var, s.targetKey)) slot->value.setNumber(i);
                    else writeVar(*s.target, s.targetKey, false, nullptr, Value::number(i));
                    Flow f = runBlock(s.body);
                    // Exit for ends only this loop. Any other exit, an exit while included, passes
                    // outward.
                    if (f == Flow::ExitFor) break;
                    if (f != Flow::Normal) return f;
                }
                return Flow::Normal;
            }
            case Stmt::Kind::While: {
                const auto& s = static_cast<const WhileStmt&>(st);
                NestingGuard guard(nesting_, limits.nesting);  // the body's block, entered once for all turns
                for (;;) {
                    // The line is reset before each test, so an error in the condition points at
                    // the while statement, not at the last line of the body.
                    frame_->line = st.line;
                    if (!condition(*s.condition)) break;
                    Flow f = runBlock(s.body);
                    if (f == Flow::ExitWhile) break;
                    if (f != Flow::Normal) return f;
                    // The extra step per turn lets even an empty body use up the budget.
                    if (++steps_ > limits.steps || interruptRequested_) stepBudgetUsed();
                }
                return Flow::Normal;
            }
            case Stmt::Kind::Exit:
                switch (static_cast<const ExitStmt&>(st).exitKind) {
                    case Stmt::ExitKind::For: return Flow::ExitFor;
                    case Stmt::ExitKind::While: return Flow::ExitWhile;
                    case Stmt::ExitKind::Script: return Flow::ExitScript;
                    case Stmt::ExitKind::All: return Flow::ExitAll;
                }
                return Flow::Normal;
            case Stmt::Kind::Arguments: {
                const auto& s = static_cast<const ArgumentsStmt&>(st);
                std::size_t given = frame_->args ? frame_->args->size() : 0;
                for (std::size_t i = 0; i < s.params.size(); ++i) {
                    const Param& p = s.params[i];
                    Name key = p.key;
                    // Each parameter starts unset. A parameter without an argument stays unset.
                    frame_->locals->erase(key);
                    if (i >= given) continue;
                    const Arg& a = (*frame_->args)[i];
                    if (a.refScope) {
                        // A by-reference parameter given a reference argument becomes an alias. A
                        // value parameter given a reference argument copies the target's current
                        // value, or stays unset if the target is gone.
                        if (p.byRef) {
                            Slot& ref = frame_->locals->get(key);
                            ref.refScope = a.refScope;
                            ref.refKey = a.refKey;
                        } else if (Slot* t = findSlot(*a.refScope, a.refKey)) {
                            frame_->locals->get(key).value = t->value;
                        }
                    } else {
                        frame_->locals->get(key).value = a.value;
                    }
                }
                return Flow::Normal;
            }
            case Stmt::Kind::Command:
                return execCommand(static_cast<const CommandStmt&>(st));
        }
    } catch (const ScriptError&) {
        // Only the innermost statement sets origin. Enclosing statements see located and leave it
        // alone as the error passes.
        if (!origin.located) origin = Origin{true, frame_->name(), st.line};
        throw;
    } catch (const HostFault&) {
        if (!origin.located) origin = Origin{true, frame_->name(), st.line};
        throw;
    }
    return Flow::Normal;
}

std::vector<std::string> Interpreter::expandWord(const Word& w) {
    // Quoted words and words without braces are taken literally.
    if (w.kind != Word::Kind::Plain || !w.hasBraces()) return {std::string(w.text)};
    // A word that is one braced expression gives one word per element.
    if (w.parts().size() == 1) {
        Value v = evaluate(*w.parts()[0].expr);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v.textAt(i));
        return out;
    }
    std::string s;
    for (const auto& p : w.parts()) {
        if (p.kind == WordPart::Kind::Text) {
            s += p.text;
            continue;
        }
        Value v = evaluate(*p.expr);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // In a mixed word, elements are joined by single spaces: a{[1,2]}b gives "a1 2b".
            if (i) s += ' ';
            s += v.textAt(i);
        }
    }
    return {s};
}

const Expr* Interpreter::wordExpression(const Word& w) {
    if (!w.exprTried) {
        // Parsing is tried at most once per word. A failure is remembered as null, so a word that
        // is not an expression is not parsed again.
        w.exprTried = true;
        try {
            w.expr = parseExpression(std::string(w.text));
        } catch (const ParseError&) {
            w.expr.reset();
        }
    }
    return w.expr.get();
}

void Interpreter::collectScriptArgs(const std::vector<Word>& words, std::size_t from, std::vector<Arg>& args,
                                    std::vector<Switch>& switches) {
    for (std::size_t i = from; i < words.size(); ++i) {
        const Word& w = words[i];
        if (isSwitchWord(w)) {
            std::string sw = switchName(w);
            if (!universalSwitch(sw)) throw LanguageFault("unknown switch /" + sw + " for a script call");
            // /ne is dropped. /noerr and /quiet stay with the caller's switches and are never
            // passed to the script.
            if (sw != "ne") switches.push_back({sw, ""});
            continue;
        }
        if (w.kind == Word::Kind::SingleQuoted || w.kind == Word::Kind::DoubleQuoted) {
            Arg a;
            a.value = Value::text(std::string(w.text));
            // A double-quoted word holding one single-quoted string ("'a b'",
            // as menu commands write a text with blanks) passes that string.
            if (w.kind == Word::Kind::DoubleQuoted && w.text.size() > 1 && w.text.front() == '\'' && w.text.back() == '\'') {
                const Expr* e = wordExpression(w);
                if (e && e->kind == Expr::Kind::Literal && e->value().isString()) a.value = e->value();
            }
            args.push_back(std::move(a));
            continue;
        }
        if (w.hasBraces()) {
            // A word that is one braced expression passes one argument per element. A mixed word
            // passes one text.
            if (w.parts().size() == 1) {
                Value v = evaluate(*w.parts()[0].expr);
                for (std::size_t k = 0; k < v.size(); ++k) {
                    Arg a;
                    a.value = v.element(k);
                    args.push_back(std::move(a));
                }
            } else {
                for (auto& s : expandWord(w)) {
                    Arg a;
                    a.value = Value::text(s);
                    args.push_back(std::move(a));
                }
            }
            continue;
        }
        // @name passes a reference. A name held only through a reference passes the far slot
        // itself, so the called script writes straight to the original variable.
        if (w.text.size() > 1 && w.text[0] == '@') {
            Name key = intern(lower(std::string(w.text.substr(1))));
            Scope* scope = frame_->locals;
            // Pass on a reference we hold, rather than a reference to it.
            Slot* held = scope->find(key);
            int hops = 0;
            while (held && held->isRef()) {
                if (++hops > 1000) throw HostFault("reference loop on '" + *key + "'");
                scope = held->refScope;
                key = held->refKey;
                held = scope->find(key);
            }
            // A global reached this way keeps the name the caller wrote.
            if (scope == &globals_ && hops == 0) globalNames_.emplace(*key, w.text.substr(1));
            Arg a;
            a.refScope = scope;
            a.refKey = key;
            args.push_back(std::move(a));
            continue;
        }
        // A plain word is read as an expression; a word that is not one, or a
        // bare name that no variable holds, is passed as its text.
        const Expr* mw = wordExpression(w);
        Arg a;
        if (!mw) {
            a.value = Value::text(std::string(w.text));
        } else if (mw->kind == Expr::Kind::Var && !lookupVar(*mw)) {
            a.value = Value::text(std::string(w.text));
        } else {
            a.value = evaluate(*mw);
        }
        args.push_back(std::move(a));
    }
}

Interpreter::Flow Interpreter::execCommand(const CommandStmt& s) {
    const CommandLine& cl = s.command;
    // The command word is resolved once and kept while the tables are unchanged:
    // a host command, Execute, or a table script (none of these: looked up each time).
    CommandCache& cache = s.call;
    std::uint64_t gen = generation();
    // The command word is resolved in this order: Execute, a registered command, then a table
    // script. An unknown name is looked up again on every run.
    if (cache.generation != gen) {
        cache = CommandCache{};
        cache.execute = iequals(*cl.name, "execute");
        if (!cache.execute) {
            cache.command = registry_.command(*cl.name);
            if (!cache.command) cache.script = scripts_.find(*cl.name);
        }
        cache.generation = gen;
    }
    bool isExecute = cache.execute;
    const CommandDef* def = cache.command;
    if (def) {
        CommandArgs ca;
        ca.name = *cl.name;
        for (std::size_t i = 0; i < cl.words.size(); ++i) {
            const Word& w = cl.words[i];
            if (isSwitchWord(w)) {
                std::string sw = switchName(w);
                const SwitchSpec* known = nullptr;
                for (const auto& sp : def->switches)
                    if (sp.name == sw) known = &sp;
                // An undeclared switch as the first word is a fault. After a word has been taken,
                // it passes as text, so `Echo a /b` passes "/b".
                if (!known && !universalSwitch(sw)) {
                    if (ca.words.empty()) throw LanguageFault("unknown switch /" + sw + " for " + def->name);
                    ca.words.emplace_back(w.text);  // a word that happens to begin with a slash
                    ca.quoted.push_back(false);
                    continue;
                }
                Switch out{sw, ""};
                // A switch that takes a value consumes the next word and keeps the first word it
                // expands to.
                if (known && known->takesArg) {
                    if (i + 1 >= cl.words.size()) throw LanguageFault("switch /" + sw + " of " + def->name + " needs a value");
                    auto v = expandWord(cl.words[++i]);
                    out.arg = v.empty() ? "" : v[0];
                }
                ca.switches.push_back(out);
                continue;
            }
            for (auto& x : expandWord(w)) {
                ca.words.push_back(std::move(x));
                ca.quoted.push_back(w.kind != Word::Kind::Plain);
            }
        }
        int n = static_cast<int>(ca.words.size());
        if (n < def->minWords || (def->maxWords >= 0 && n > def->maxWords))
            throw LanguageFault(def->name + " takes " + std::to_string(def->minWords) +
                            (def->maxWords == def->minWords ? "" : (def->maxWords < 0 ? " or more" : " to " + std::to_string(def->maxWords))) +
                            " words, not " + std::to_string(n));
        // The call is reported before it runs, so a failing command is still recorded.
        if (def->record && observer_) observer_->onCall(ca);
        try {
            // A command can end quietly by setting quietEnd_. That sets the last error without
            // throwing.
            quietEnd_.clear();
            def->fn(*this, ca);
            if (quietEnd_.empty()) {
                lastOk_ = true;
            } else {
                setLastError(quietEnd_);
                quietEnd_.clear();
            }
        } catch (const ScriptError& e) {
            // Only a ScriptError can be absorbed here. A HostFault or LanguageFault from the
            // command always unwinds.
            if (!ca.has("noerr")) throw;
            setLastError(e.what());
            origin = Origin{};
        }
        return Flow::Normal;
    }

    // A script: by name, or through Execute (a name or a script file's path).
    std::size_t first = 0;
    std::vector<Switch> switches;
    const Script* script = cache.script;
    std::string base;  // a script file's name without its folder
    bool userFile = false;  // a script file of the user's, not a script of the library
    std::vector<std::string> leading;  // arguments that came with the script's name
    if (isExecute) {
        // Leading switches belong to Execute; the next word names the script.
        bool literal = false;
        while (first < cl.words.size() && isSwitchWord(cl.words[first])) {
            std::string sw = switchName(cl.words[first]);
            // /e: run as the command shell runs a line the user typed; the
            // reference host runs it the same way, so it has no further effect.
            if (sw == "literal") literal = true;
            else if (sw != "e" && !universalSwitch(sw)) throw LanguageFault("unknown switch /" + sw + " for Execute");
            // /noerr and /quiet are kept for the script call. /ne, /literal and /e are consumed
            // here.
            if (sw != "ne" && sw != "literal" && sw != "e") switches.push_back({sw, ""});
            ++first;
        }
        if (first >= cl.words.size()) throw LanguageFault("Execute needs a script name or file");
        if (literal) {
            // Execute /literal TEXT: the word is a command line, run as a menu
            // item's command runs (its names are globals).
            if (cl.words.size() - first != 1) throw LanguageFault("Execute /literal takes one command line");
            // The first expansion of the word is the command line. It runs in the shell frame, so
            // its names are globals.
            std::vector<std::string> v = expandWord(cl.words[first]);
            bool noerr = switchesHave(switches, "noerr");
            try {
                runNested(v.empty() ? std::string() : v[0]);
                lastOk_ = true;
            } catch (const ScriptError& e) {
                if (!noerr) throw;
                setLastError(e.what());
                origin = Origin{};
            }
            return Flow::Normal;
        }
        const Word& named = cl.words[first++];
        // A name written out (no braces, no logical path) that found a script
        // file keeps it while the sandbox's files and folders are unchanged.
        bool fixed = !named.hasBraces() && named.text.find('%') == std::string_view::npos;
        // A written-out name that found a script file before reuses that file's tree while the
        // sandbox's files are unchanged, and skips both lookups.
        script = fixed && cache.file && filesRevision && cache.filesRevision == filesRevision() ? cache.file : nullptr;
        userFile = script != nullptr;
        std::vector<std::string> v;
        if (!script) {
            v = expandWord(named);
            if (v.empty()) throw ScriptError("Execute: empty script name");
            // A table script is looked for first, by the first element. Only when none is found
            // does the name count as a file path.
            script = scripts_.find(v[0]);
            // A brace word over a command line (`{words}`): its other elements
            // are the first arguments.
            leading.assign(v.begin() + 1, v.end());
        }
        if (!script) {
            const std::string& name = v[0];
            // A script file by path: the file service reads it inside the sandbox.
            const std::string* text = scriptFile ? scriptFile(name) : nullptr;
            if (!text) {
                // With no file service, a name that is not a table script is an unknown command, a
                // LanguageFault. With one, a file that cannot be opened is a ScriptError that
                // /noerr can absorb.
                if (!scriptFile) throw LanguageFault("unknown command '" + name + "'");
                const std::string msg = "Execute: cannot open script '" + name + "'";
                if (!switchesHave(switches, "noerr")) throw ScriptError(msg);
                setLastError(msg);
                origin = Origin{};
                return Flow::Normal;
            }
            base = name;
            auto slash = base.find_last_of("/\\");
            // Messages and coverage use the file name without its folders, after either kind of
            // slash.
            if (slash != std::string::npos) base = base.substr(slash + 1);
            userFile = true;
            try {
                script = textScript(base, *text);
            } catch (const LanguageFault& e) {
                // A syntax error in the user's own file fails this Execute as a ScriptError. Under
                // /noerr the last error gives the file and the line that textScript stored in
                // origin.
                if (!switchesHave(switches, "noerr")) throw ScriptError(e.what());
                setLastError(std::string(e.what()) + " (" + base + " line " + std::to_string(origin.line) + ")");
                origin = Origin{};
                return Flow::Normal;
            }
            // Only fixed names are cached, and only when revisions are available to show later
            // that the files are unchanged.
            if (fixed && filesRevision) {
                cache.file = script;
                cache.filesRevision = filesRevision();
            }
        }
    } else if (!script) {
        // A name the table lists but whose script does not exist yet gets its own message.
        if (plannedScript && plannedScript(*cl.name))
            throw LanguageFault("script '" + *cl.name + "' is not in this library yet");
        throw LanguageFault("unknown command '" + *cl.name + "'");
    }
    Spares<std::vector<Arg>>::Lease lease(spareArgs_);
    std::vector<Arg>& args = lease.get();
    // Elements beyond the first from a braced script name come first, ahead of the remaining
    // words.
    for (const auto& t : leading) {
        Arg a;
        a.value = Value::text(t);
        args.push_back(std::move(a));
    }
    collectScriptArgs(cl.words, first, args, switches);
    bool noerr = switchesHave(switches, "noerr");
    try {
        // An exit that ends all scripts goes back to the caller unchanged, which ends every script
        // up the call chain.
        if (runScript(*script, args) == Flow::ExitAll) return Flow::ExitAll;
        lastOk_ = true;
    } catch (const ScriptError& e) {
        if (!noerr) throw;
        setLastError(e.what());
        origin = Origin{};
    } catch (const LanguageFault& e) {
        // A mistake in the text of the user's own file (not in a library
        // script that it called) fails this Execute like a script error.
        if (!userFile || !origin.located || origin.script != script->name) throw;
        if (!noerr) throw ScriptError(e.what());
        setLastError(std::string(e.what()) + " (" + script->name + " line " + std::to_string(origin.line) + ")");
        origin = Origin{};
    }
    return Flow::Normal;
}

}  // namespace vh
