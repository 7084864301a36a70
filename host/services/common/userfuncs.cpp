// User functions: scripts callable in any expression.
#include "workbench.h"

namespace vh {

namespace {

// Both counts are checked to lie within 0 <= lo <= hi <= 64. A fractional count is truncated when
// stored: 1.9 becomes 1.
void registerOne(Interpreter& in, const std::string& name, const std::string& script, double lo, double hi) {
    if (name.empty()) throw ScriptError("RegisterUserFunction: no function name");
    if (script.empty()) throw ScriptError("RegisterUserFunction: no script for " + name);
    if (lo < 0 || hi < lo || hi > 64) throw ScriptError("RegisterUserFunction: bad argument counts for " + name);
    in.registerUserFunction(UserFunction{name, script, static_cast<int>(lo), static_cast<int>(hi)});
}

}  // namespace

void registerUserFunctions(Registry& r, Workbench&) {
    // As a command: RegisterUserFunction NAME SCRIPT LEAST GREATEST.
    r.add(CommandDef{"RegisterUserFunction", 4, 4, {}, [](Interpreter& in, const CommandArgs& c) {
        double lo = 0, hi = 0;
        // In the command form the counts are the third and fourth words, read as numbers. The name
        // and script are taken word for word.
        if (!parseNumber(c.words[2], lo) || !parseNumber(c.words[3], hi))
            throw ScriptError("RegisterUserFunction: argument counts must be numbers");
        registerOne(in, c.words[0], c.words[1], lo, hi);
    }});
    // As a function, with the same arguments.
    r.add(FunctionDef{"RegisterUserFunction", 4, 4, [](Interpreter& in, const std::vector<Value>& a) {
        registerOne(in, argText(a, 0, "RegisterUserFunction"), argText(a, 1, "RegisterUserFunction"),
                    argNumber(a, 2, "RegisterUserFunction"), argNumber(a, 3, "RegisterUserFunction"));
        // The function form returns 1 once the function is registered.
        return Value::number(1);
    }});
}

}  // namespace vh
