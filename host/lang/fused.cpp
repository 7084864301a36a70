// Arithmetic over whole vectors in one pass.  `w = v*2 + u/3` reads v and u
// once and writes w once, a block of elements at a time, instead of making a
// new vector for each operator.  The elements come out exactly as operator by
// operator (the same operations in the same order on each element).
#include "interp.h"
#include "ops.h"

namespace vh {

namespace {

constexpr std::size_t kBlock = 256;  // elements per block: every level's buffer stays in the L1 cache
constexpr int kMaxOps = 16;

struct Leaf {
    const double* data;
    bool scalar;
};

struct Fused {
    Leaf leaves[kMaxOps + 1];
    int count = 0;

    // Evaluates node `e` over elements [start, start+len) into out; `next`
    // walks the leaves in the order they were collected.
    void block(const Expr& e, std::size_t start, std::size_t len, double* out, int& next) const {
        const double* p[2];
        bool scalar[2];
        double tmp[kBlock];
        for (int side = 0; side < 2; ++side) {
            const Expr& x = *e.args[static_cast<std::size_t>(side)];
            if (x.kind == Expr::Kind::Binary) {
                double* into = side == 0 ? out : tmp;
                block(x, start, len, into, next);
                p[side] = into;
                scalar[side] = false;
            } else {
                const Leaf& l = leaves[next++];
                p[side] = l.scalar ? l.data : l.data + start;
                scalar[side] = l.scalar;
            }
        }
        realArith(e.op, out, p[0], p[1], len, scalar[0], scalar[1]);
    }
};

}  // namespace

bool Interpreter::collectFused(const Expr& e, void* into, std::size_t& n) {
    Fused& f = *static_cast<Fused*>(into);
    for (const auto& a : e.args) {
        const Expr& x = *a;
        if (x.kind == Expr::Kind::Binary) {
            if (!collectFused(x, into, n)) return false;
            continue;
        }
        const Value* v = direct(x);
        if (!v || !v->isNumber() || v->isComplex() || v->hasAttributes() || v->empty()) return false;
        std::size_t size = v->size();
        if (size > 1) {
            if (n > 1 && size != n) return false;
            n = size;
        }
        f.leaves[f.count++] = Leaf{v->realData(), size == 1};
    }
    return true;
}

bool Interpreter::evaluateFused(const Expr& e, Value& out, Value* target) {
    if (e.arithOps < 2 || e.arithOps > kMaxOps) return false;
    if (e.fuseWait) {
        --e.fuseWait;
        return false;
    }
    Fused f;
    std::size_t n = 1;
    if (!collectFused(e, &f, n) || n < 2) {
        // Most such expressions work on numbers: try again now and then only
        // (the result is the same either way, only slower or faster).
        e.fuseWait = 63;
        return false;
    }
    // The value the result replaces is dropped first (nothing can fail from
    // here on), so that its memory serves the result.
    if (target && target->ownsStore()) {
        bool operand = false;
        for (int i = 0; i < f.count; ++i) operand = operand || f.leaves[i].data == target->realData();
        if (!operand) *target = Value();
    }
    std::vector<double> r;
    r.reserve(n);
    double buf[kBlock];
    for (std::size_t start = 0; start < n; start += kBlock) {
        std::size_t len = std::min(kBlock, n - start);
        int next = 0;
        f.block(e, start, len, buf, next);
        r.insert(r.end(), buf, buf + len);
    }
    out = Value::numbers(std::move(r));
    return true;
}

}  // namespace vh
