// The value type: one element held inline, vectors shared until written,
// attributes shared the same way, and the operators that write in place.
#include <gtest/gtest.h>

#include "lang/ops.h"
#include "lang/value.h"

using namespace vh;

namespace {
using Numbers = std::vector<double>;
using Texts = std::vector<std::string>;
}  // namespace

TEST(Values, CopiesAreIndependentOnceWritten) {
    // One of each way a value can be held: inline number, inline text, a
    // text too long for inline, vectors of numbers, texts and complexes.
    const Value cases[] = {
        Value::number(1.5),
        Value::text("short"),
        Value::text(std::string(40, 'x')),
        Value::numbers({1, 2, 3}),
        Value::texts({"a", "b"}),
        Value::complexes({1, 2}, {3, 4}),
    };
    for (const Value& original : cases) {
        Value copy = original;
        Value kept = original;
        if (copy.isString()) {
            copy.strs()[0] = "changed";
            copy.strs().push_back("more");
        } else {
            copy.reals()[0] = 99;
            copy.reals().push_back(7);
            if (copy.isComplex()) copy.imags().push_back(0);
        }
        EXPECT_EQ(kept.size(), original.size());
        for (std::size_t i = 0; i < original.size(); ++i) EXPECT_EQ(kept.textAt(i), original.textAt(i));
        EXPECT_EQ(copy.size(), original.size() + 1);
        EXPECT_NE(copy.textAt(0), original.textAt(0));
    }
}

TEST(Values, ConstVectorViewsAgreeWithElements) {
    Value n = Value::number(2);
    const Value& cn = n;
    EXPECT_EQ(cn.reals(), (Numbers{2}));
    EXPECT_TRUE(cn.imags().empty());
    EXPECT_TRUE(n.isPlainNumber());  // still held inline after the view
    Value t = Value::text("abc");
    const Value& ct = t;
    EXPECT_EQ(ct.strs(), (Texts{"abc"}));
    // Writing the inline element afterwards is seen by the next view.
    t.setElement(0, Value::text("xyz"));
    EXPECT_EQ(ct.strs(), (Texts{"xyz"}));
    n.setNumber(5);
    EXPECT_EQ(cn.reals(), (Numbers{5}));
    // Growing past one element moves the value to a store.
    n.setElement(2, Value::number(1));
    EXPECT_EQ(n.reals(), (Numbers{5, 0, 1}));
}

TEST(Values, AppendingTextGrowsInPlaceAndKeepsCopies) {
    Value s = Value::text("ab");
    Value before = s;
    for (int i = 0; i < 30; ++i) s.appendToText(Value::text("x"));
    Value mid = s;
    s.appendToText(Value::number(2.5));
    s.appendToText(s);  // a value appended to itself doubles
    EXPECT_EQ(before.str(0), "ab");
    EXPECT_EQ(mid.str(0), "ab" + std::string(30, 'x'));
    std::string once = "ab" + std::string(30, 'x') + "2.5";
    EXPECT_EQ(s.str(0), once + once);
}

TEST(Values, AttributesAreSharedAndCopiedOnWrite) {
    Value v = Value::numbers({1, 2, 3});
    v.setUnits("V");
    v.setDivisions({0, 2});
    Value w = v;
    w.setUnits("A");
    EXPECT_EQ(v.units(), "V");
    EXPECT_EQ(w.units(), "A");
    EXPECT_EQ(w.divisions(), v.divisions());
    Value none = Value::numbers({1, 2});
    EXPECT_FALSE(none.hasAttributes());
    EXPECT_EQ(none.units(), "");
    EXPECT_FALSE(none.x());
}

TEST(Values, PhysicalTypeIsAnAttributeLikeUnits) {
    Value v = Value::numbers({0, 1, 1});
    EXPECT_EQ(v.physType(), "");
    v.setPhysType("");
    EXPECT_FALSE(v.hasAttributes());  // clearing what is not there makes no block
    v.setPhysType("Logic");
    Value w = v;
    w.setPhysType("");
    w.setUnits("V");
    EXPECT_EQ(v.physType(), "Logic");
    EXPECT_EQ(v.units(), "");
    EXPECT_EQ(w.physType(), "");
    Value shared;
    shared.shareAttributes(v);
    EXPECT_EQ(shared.physType(), "Logic");
    // Copies hold the same elements until one is written.
    Value copy = v;
    EXPECT_TRUE(copy.sharesElements(v));
    copy.reals()[0] = 5;
    EXPECT_FALSE(copy.sharesElements(v));
    EXPECT_FALSE(Value::number(1).sharesElements(Value::number(1)));
}

TEST(Values, NumbersFormatAsTenSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {-0.0, "0"},          {42, "42"},        {-7, "-7"},
        {9999999999, "9999999999"}, {12345678901, "1.23456789e+10"}, {0.1, "0.1"},
        {1e-5, "1e-05"},    {2.0 / 3, "0.6666666667"}, {1e300, "1e+300"},
    };
    for (auto [v, want] : cases) EXPECT_EQ(formatNumber(v), want) << v;
}

TEST(Values, IntermediateResultsTakeTheResultInPlaceWithTheSameAttributes) {
    // binaryOp on an intermediate (moved) value must give what the copying form gives.
    Value x = Value::numbers({10, 20, 30});
    Value a = Value::numbers({1, 2, 3});
    a.setX(std::make_shared<const Value>(x));
    a.setUnits("V");
    Value b = Value::numbers({4, 5, 6});
    for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Pow}) {
        for (const Value* rhs : std::initializer_list<const Value*>{&b, nullptr}) {
            Value right = rhs ? *rhs : Value::number(2);
            Value expected = binaryOp(op, a, right);
            Value moved = a;
            moved.reals();  // a store of its own: the in-place path is taken
            Value got = binaryOp(op, std::move(moved), right);
            EXPECT_EQ(got.reals(), expected.reals()) << opText(op);
            EXPECT_EQ(got.units(), expected.units()) << opText(op);
            EXPECT_EQ(got.x(), expected.x()) << opText(op);
        }
    }
    // A shared intermediate is not written: the other holder keeps its elements.
    Value shared = Value::numbers({1, 2});
    Value other = shared;
    Value r = binaryOp(Op::Mul, std::move(shared), Value::number(10));
    EXPECT_EQ(r.reals(), (Numbers{10, 20}));
    EXPECT_EQ(other.reals(), (Numbers{1, 2}));
}
