// Parser: script text -> syntax tree.  Parsing is done once per script.
#pragma once

#include <stdexcept>
#include <string>
#include <forward_list>
#include <string_view>
#include <vector>

#include "ast.h"

namespace vh {

struct ParseError : std::runtime_error {
    int line;
    ParseError(int l, const std::string& m) : std::runtime_error(m), line(l) {}
};

// The longest script line the parser takes, and how deep expressions and
// blocks may nest.
constexpr std::size_t kMaxLineLength = 65536;
constexpr int kMaxExpressionNesting = 200;
constexpr std::size_t kMaxBlockNesting = 200;

// Parses a whole script.  Throws ParseError naming the first faulty line.
std::unique_ptr<Script> parseScript(const std::string& name, const std::string& text);

// N for a lower-case name $argN (the digits read as a number, up to 100000;
// $arg0 gives 0, which names no argument), else -1.
int argumentNumber(const std::string& key);

// True when `text` is a script that parses but for an `if`, `for` or `while`
// left open at its end (the command shell then reads on).
bool leavesBlockOpen(const std::string& text);

// Parses one expression (the whole of `text`).  Throws ParseError with line 0.
ExprPtr parseExpression(const std::string& text);
// The same for an expression text handed to Plot, Curve or EvalExpr: a name
// may also hold '#' after its first character (C1#1, U3.Q1#C).
ExprPtr parseExpressionText(const std::string& text);

// Splits a line at the `;` that stand outside quotes, braces, brackets and
// parentheses.  Text after a piece that begins with `*` is a comment and dropped.
std::vector<std::string_view> splitStatements(std::string_view line);
// The same into a vector the caller keeps (its capacity is reused).
void splitStatementsInto(std::string_view line, std::vector<std::string_view>& out);

// Splits a command's words (everything after the command word).  The words
// are views into `text`, or into `owned` where quotes had to be undone; both
// must outlive them.
std::vector<Word> splitWords(std::string_view text, int line, std::forward_list<std::string>& owned);

}  // namespace vh
