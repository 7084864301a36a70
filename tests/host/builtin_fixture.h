// A registry, workbench and interpreter for evaluating expressions that call
// built-in functions, with helpers to read the results.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lang/errors.h"
#include "lang/interp.h"
#include "services/common/workbench.h"

namespace vhtest {

struct NoScripts : vh::ScriptSource {
    const vh::Script* find(const std::string&) override { return nullptr; }
};

// Keeps the message of each error the interpreter records.
struct Errors : vh::Observer {
    std::vector<std::string> messages;
    void onError(const std::string&, int, const std::string& m) override { messages.push_back(m); }
};

// Runs a command line that must succeed (no error recorded).
inline void runOk(vh::Interpreter& in, const Errors& errors, const std::string& line) {
    std::size_t before = errors.messages.size();
    in.runLine(line);
    ASSERT_EQ(errors.messages.size(), before) << line << ": " << errors.messages.back();
}

// The message of the failure a command line ends with ("" when it succeeds).
inline std::string failureOf(vh::Interpreter& in, const Errors& errors, const std::string& line) {
    std::size_t before = errors.messages.size();
    in.runLine(line);
    return errors.messages.size() == before ? "" : errors.messages.back();
}

// A registry, workbench and interpreter that records its errors: the base of
// the tests that run command lines against one family's built-ins.
class CommandTest : public ::testing::Test {
protected:
    vh::Registry reg;
    vh::Workbench wb;
    NoScripts scripts;
    Errors errors;
    vh::Interpreter in{reg, scripts};

    CommandTest() { in.setObserver(&errors); }
    // The message of the failure a command line ends with ("" when it succeeds).
    std::string failure(const std::string& line) { return failureOf(in, errors, line); }
};

class BuiltinTest : public ::testing::Test {
protected:
    vh::Registry registry;
    vh::Workbench wb;
    NoScripts scripts;
    vh::Interpreter in{registry, scripts};

    vh::Value eval(const std::string& expr) { return in.evaluateText(expr); }

    std::vector<std::string> texts(const std::string& expr) {
        vh::Value v = eval(expr);
        EXPECT_TRUE(v.isString() || v.empty()) << expr << " gave numbers";
        return v.isString() ? v.strs() : std::vector<std::string>{};
    }

    std::vector<double> numbers(const std::string& expr) {
        vh::Value v = eval(expr);
        EXPECT_TRUE(v.isNumber()) << expr << " gave texts";
        return v.isNumber() ? v.reals() : std::vector<double>{};
    }

    double number(const std::string& expr) {
        std::vector<double> v = numbers(expr);
        EXPECT_EQ(v.size(), 1u) << expr;
        return v.empty() ? 0.0 : v[0];
    }

    std::string text(const std::string& expr) {
        std::vector<std::string> v = texts(expr);
        EXPECT_EQ(v.size(), 1u) << expr;
        return v.empty() ? std::string() : v[0];
    }

    // The message of the ScriptError that evaluating expr throws ("" if none).
    std::string errorOf(const std::string& expr) {
        try {
            eval(expr);
        } catch (const vh::ScriptError& e) {
            return e.what();
        }
        return "";
    }

    // Calls each named function with every combination of awkward arguments
    // (empty vectors, NaN, huge numbers, texts that are not numbers, an x
    // vector of the wrong length) that its argument count allows.  Each call
    // must give a value or fail with a ScriptError or HostFault.
    void survivesOddArguments(const std::vector<std::string>& names) {
        in.limits.vectorSize = 10000;
        vh::Value skewed = vh::Value::numbers({1, 2, 3});
        skewed.setX(std::make_shared<const vh::Value>(vh::Value::numbers({0})));
        skewed.setDivisions({0, 7});
        const std::vector<vh::Value> odd = {
            vh::Value(), vh::Value::emptyText(), vh::Value::number(std::nan("")), vh::Value::number(-1),
            vh::Value::number(1e300), vh::Value::text("FALSE"), vh::Value::texts({"a;b", "", "\"c"}),
            vh::Value::complexes({0, -3}, {0, 4}), skewed, vh::Value::number(2),
        };
        for (std::size_t i = 0; i < odd.size(); ++i) in.setGlobal("odd" + std::to_string(i), odd[i]);
        for (const auto& name : names) {
            const vh::FunctionDef* def = registry.function(name);
            ASSERT_NE(def, nullptr) << name;
            int most = def->maxArgs < 0 ? def->minArgs + 2 : def->maxArgs;
            for (int n = def->minArgs; n <= most && n <= 3; ++n) {
                std::size_t combos = 1;
                for (int k = 0; k < n; ++k) combos *= odd.size();
                for (std::size_t c = 0; c < combos; ++c) {
                    std::string expr = name + "(";
                    std::size_t rest = c;
                    for (int k = 0; k < n; ++k) {
                        expr += (k ? ", odd" : "odd") + std::to_string(rest % odd.size());
                        rest /= odd.size();
                    }
                    expr += ")";
                    try {
                        eval(expr);
                    } catch (const vh::ScriptError&) {
                    } catch (const vh::HostFault&) {
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << expr << " threw " << e.what();
                    }
                }
            }
        }
    }

    void setComplex(const std::string& name, std::vector<double> re, std::vector<double> im) {
        in.setGlobal(name, vh::Value::complexes(std::move(re), std::move(im)));
    }
};

}  // namespace vhtest
