// Evaluate(TEXT): the value of a constant expression.  The text comes from a
// component's property, which anyone can write, so it is parsed with the
// language's own parser and its tree is walked before anything runs: only
// numbers and the arithmetic operators are allowed.  Nothing in it can read a
// variable, call a function or run a command.
#include "../../lang/errors.h"
#include "../../lang/ops.h"
#include "../../lang/parser.h"
#include "components.h"

namespace vh {

namespace {

bool arithmetic(Op op) {
    return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Pow;
}

// True when the tree is numbers joined by arithmetic operators only.
bool constantTree(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Literal:
            return e.value().isNumber() && e.value().size() == 1;
        case Expr::Kind::Unary:
            return (e.op == Op::Neg || e.op == Op::Plus) && e.args.size() == 1 && constantTree(*e.args[0]);
        case Expr::Kind::Binary:
            return arithmetic(e.op) && e.args.size() == 2 && constantTree(*e.args[0]) && constantTree(*e.args[1]);
        default:
            return false;
    }
}

Value evaluateTree(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Unary:
            return unaryOp(e.op, evaluateTree(*e.args[0]));
        case Expr::Kind::Binary:
            return binaryOp(e.op, evaluateTree(*e.args[0]), evaluateTree(*e.args[1]));
        default:
            return e.value();
    }
}

}  // namespace

Value evaluateConstant(const std::string& text) {
    auto refuse = [&text]() { return ScriptError("Evaluate: '" + text + "' is not a constant expression"); };
    ExprPtr tree;
    try {
        tree = parseExpression(text);
    } catch (const ParseError&) {
        throw refuse();
    }
    if (!tree || !constantTree(*tree)) throw refuse();
    return evaluateTree(*tree);
}

void registerEvaluate(Registry& r) {
    // Evaluate(TEXT): TEXT as a constant expression (see evaluateConstant).
    r.add(FunctionDef{"Evaluate", 1, 1, [](Interpreter&, const std::vector<Value>& a) {
        if (a[0].size() != 1) throw ScriptError("Evaluate: the argument must be one text");
        return evaluateConstant(a[0].textAt(0));
    }});
}

}  // namespace vh
