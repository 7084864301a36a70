/*
 * Turns script text into a tree of statements and expressions. A lexer cuts expression text into
 * tokens, and a recursive-descent parser builds Expr nodes by operator precedence. parseScript
 * splits the source into lines and ';'-separated statements and dispatches on a leading keyword.
 * It keeps a stack of open if, for and while blocks to know which block each statement joins.
 * Command arguments go through splitWords, which removes quotes and parses {expr} parts.
 * Thread-local buffers for tokens and words are reused from one call to the next, and expression
 * and block nesting are both bounded.
 */
#include "parser.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_map>
#include <cstring>

namespace vh {

namespace {

// Names start with a letter, '_' or '$', so "$arg1" lexes as one identifier; the cast to unsigned
// char keeps negative chars away from isalpha.
bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
// After the first character, digits and '.' are allowed too, so "U3.Q1" is one name; findKeyword
// and the parameter check in parseScript use the same set for word boundaries.
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}

// Strips only spaces and tabs at both ends; an all-blank view comes back empty.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// ASCII case-insensitive equality; views of different length never match.
bool iequalsView(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Operators as small codes: one or two characters packed into an int.
constexpr int opCode(const char* s) { return s[1] ? (s[0] | (s[1] << 8)) : s[0]; }

// ---------------------------------------------------------------- lexer
struct Token {
    // End is the default, so the token returned at the end of input needs no further setup.
    enum class Kind { End, Number, String, Ident, Op } kind = Kind::End;
    std::string text;  // identifier or string contents
    // For Op tokens, the opCode of the operator text: one character is its own code, two pack the
    // second into bits 8 to 15, so "<=" is '<' | ('=' << 8) and differs from "<".
    int op = 0;        // operator code
    double number = 0;
    std::size_t pos = 0;
    // Whether blanks came just before the token; primary uses it so "global:x" is a global only
    // when no space precedes the ':'.
    bool spaceBefore = false;
};

// Cuts one expression text into tokens, keeping the read offset i_ across calls; the line number
// is used only in error messages.
class Lexer {
public:
    Lexer(std::string_view src, int line, bool hashNames = false) : s_(src), line_(line), hashNames_(hashNames) {}

    // Appends tokens up to and including End, so the parser can always peek at the current token
    // without checking the size.
    void all(std::vector<Token>& out) {
        for (;;) {
            out.push_back(next());
            if (out.back().kind == Token::Kind::End) break;
        }
    }

private:
    // Skips blanks, then picks the kind by the first character: number, name, quoted string,
    // two-character operator, one-character operator; anything else throws.
    Token next() {
        Token t;
        std::size_t before = i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        t.spaceBefore = i_ > before;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        char c = s_[i_];
        // A number starts with a digit or with '.' followed by a digit, so ".5" is a number but a
        // lone '.' is not.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            std::size_t start = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (i_ < s_.size() && s_[i_] == '.') {
                ++i_;
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
            // The exponent is taken only when a digit follows 'e' and its optional sign; in "2e"
            // or "2e+" the 'e' is left for the letter loop below.
            if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
                std::size_t j = i_ + 1;
                if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
                if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
                    while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
                    i_ = j;
                }
            }
            // An engineering suffix (and any unit letters) belongs to the number.
            while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) ++i_;
            t.kind = Token::Kind::Number;
            // The whole span, trailing letters included, goes to parseNumber; a span it rejects
            // becomes a parse error naming that text.
            std::string num(s_.substr(start, i_ - start));
            if (!parseNumber(num, t.number)) throw ParseError(line_, "bad number '" + num + "'");
            return t;
        }
        // Names run over letters, digits, '_', '$' and '.'; '#' is accepted only when the lexer
        // was built with hashNames.
        if (isIdentStart(c)) {
            std::size_t start = i_;
            // In an expression text a name may also hold '#' after its first
            // character (the simulation's names: C1#1, U3.Q1#C, D#0).
            while (i_ < s_.size() && (isIdentChar(s_[i_]) || (hashNames_ && s_[i_] == '#'))) ++i_;
            t.kind = Token::Kind::Ident;
            t.text.assign(s_.substr(start, i_ - start));
            return t;
        }
        // A single-quoted string; a doubled quote inside stands for one quote, so 'it''s' gives
        // it's, built piece by piece between quotes.
        if (c == '\'') {
            ++i_;
            for (;;) {
                std::size_t q = s_.find('\'', i_);
                if (q == std::string_view::npos) throw ParseError(line_, "unterminated string");
                t.text.append(s_.substr(i_, q - i_));
                if (q + 1 < s_.size() && s_[q + 1] == '\'') {
                    t.text.push_back('\'');
                    i_ = q + 2;
                    continue;
                }
                i_ = q + 1;
                break;
            }
            t.kind = Token::Kind::String;
            return t;
        }
        // Two-character operators are tried first so "<=" is not read as '<' then '='; "<>" and
        // "!=" both lex, and the parser maps both to Ne.
        if (i_ + 1 < s_.size()) {
            static const char* twoChar[] = {"==", "<>", "!=", "<=", ">=", "&&", "||"};
            for (const char* op : twoChar) {
                if (s_[i_] == op[0] && s_[i_ + 1] == op[1]) {
                    t.kind = Token::Kind::Op;
                    t.op = opCode(op);
                    i_ += 2;
                    return t;
                }
            }
        }
        // One-character operators use the character itself as code; '"' is among them because
        // primary accepts "..." as grouping, like parentheses.
        if (std::strchr("+-*/^&=<>!()[],:\"", c) != nullptr) {
            t.kind = Token::Kind::Op;
            t.op = c;
            ++i_;
            return t;
        }
        throw ParseError(line_, std::string("unexpected character '") + c + "'");
    }

    // A view, so the text must outlive the lexer; only tokens own copies.
    std::string_view s_;
    int line_;
    bool hashNames_;
    std::size_t i_ = 0;
};

// ---------------------------------------------------------------- expressions
class ExprParser {
public:
    // Takes the pool buffer at the current depth and raises the depth; the destructor lowers it,
    // so parsers must end in reverse order of creation or two would share a buffer.
    ExprParser(std::string_view src, int line, bool hashNames = false) : toks_(buffer()), line_(line) {
        // The buffer may still hold an earlier expression's tokens at this depth; clearing keeps
        // its capacity.
        toks_.clear();
        Lexer(src, line, hashNames).all(toks_);
    }
    ~ExprParser() { --depth(); }

    ExprPtr parse() { return orExpr(); }

    // Indexing never runs past the list: it always ends with End, and advance stops there.
    const Token& peek() const { return toks_[p_]; }
    bool atEnd() const { return toks_[p_].kind == Token::Kind::End; }
    bool isOp(const char* op) const { return peek().kind == Token::Kind::Op && peek().op == opCode(op); }
    // Rebuilds an operator's text from its code for messages: the low byte, then the high byte
    // when the code holds two characters.
    std::string opText() const {
        std::string t(1, static_cast<char>(peek().op & 0xff));
        if (peek().op > 0xff) t.push_back(static_cast<char>(peek().op >> 8));
        return t;
    }
    // Word operators such as "or", "and" and "not" are identifiers matched case-insensitively, so
    // OR and Or work too.
    bool isWord(const char* w) const { return peek().kind == Token::Kind::Ident && iequals(peek().text, w); }
    void advance() { if (!atEnd()) ++p_; }
    void expectOp(const char* op) {
        if (!isOp(op)) throw ParseError(line_, std::string("expected '") + op + "'" + near());
        advance();
    }
    std::string near() const {
        if (atEnd()) return " at end of line";
        const Token& t = peek();
        return " near '" +
               (t.kind == Token::Kind::Number ? formatNumber(t.number) : t.kind == Token::Kind::Op ? opText() : t.text) + "'";
    }
    std::string identifier() {
        if (peek().kind != Token::Kind::Ident) throw ParseError(line_, "expected a name" + near());
        std::string s = peek().text;
        advance();
        return s;
    }

private:
    // Builds a two-operand node. For + - * / ^ it sets arithOps to the number of arithmetic
    // operators in the subtree when every leaf is a plain-number literal or a Var with argIndex 0;
    // otherwise it leaves it unset. Example: a+1 gets 1, then (a+1)*b gets 1+1+0 = 2, while a+'x'
    // is not counted.
    static ExprPtr binary(Op op, ExprPtr a, ExprPtr b) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->args.reserve(2);
        e->op = op;
        if (e->op >= Op::Add && e->op <= Op::Pow) {
            // Operands: literal numbers, variables, or arithmetic of the same kind.
            auto ops = [](const Expr& x) {
                if ((x.kind == Expr::Kind::Literal && x.value().isPlainNumber()) ||
                    (x.kind == Expr::Kind::Var && x.argIndex == 0))
                    return 0;
                return x.kind == Expr::Kind::Binary && x.arithOps > 0 ? x.arithOps : -1;
            };
            int na = ops(*a), nb = ops(*b);
            // The bound keeps 1 + na + nb within the byte; longer chains simply stop being
            // counted.
            if (na >= 0 && nb >= 0 && na + nb < 255) e->arithOps = static_cast<std::uint8_t>(1 + na + nb);
        }
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // Nesting (parentheses, brackets, calls, unary chains) is bounded, so that
    // no expression can exhaust the stack of the parser or the interpreter.
    struct Nest {
        ExprParser& p;
        // Counts one level on entry and throws once the count passes kMaxExpressionNesting; the
        // destructor undoes it, also while an exception unwinds.
        explicit Nest(ExprParser& parser) : p(parser) {
            if (++p.nesting_ > kMaxExpressionNesting)
                throw ParseError(p.line_, "expression nested deeper than " + std::to_string(kMaxExpressionNesting) + " levels");
        }
        ~Nest() { --p.nesting_; }
    };

    // Lowest precedence; every parenthesis, bracket, argument and index re-enters here, so nesting
    // is counted here. Operators group to the left: a or b or c is (a or b) or c.
    ExprPtr orExpr() {
        Nest nest(*this);
        ExprPtr l = andExpr();
        while (isOp("||") || isWord("or")) {
            advance();
            l = binary(Op::Or, std::move(l), andExpr());
        }
        return l;
    }
    ExprPtr andExpr() {
        ExprPtr l = cmpExpr();
        while (isOp("&&") || isWord("and")) {
            advance();
            l = binary(Op::And, std::move(l), cmpExpr());
        }
        return l;
    }
    // Comparisons chain left to right, so a < b < c is (a < b) < c; '=' and '==' both give Eq.
    ExprPtr cmpExpr() {
        ExprPtr l = catExpr();
        for (;;) {
            Op op;
            if (isOp("=") || isOp("==")) op = Op::Eq;
            else if (isOp("<>") || isOp("!=")) op = Op::Ne;
            else if (isOp("<")) op = Op::Lt;
            else if (isOp(">")) op = Op::Gt;
            else if (isOp("<=")) op = Op::Le;
            else if (isOp(">=")) op = Op::Ge;
            else break;
            advance();
            l = binary(op, std::move(l), catExpr());
        }
        return l;
    }
    // '&' binds looser than + and -, so 'n' & i + 1 joins the sum to the text.
    ExprPtr catExpr() {
        ExprPtr l = addExpr();
        while (isOp("&")) {
            advance();
            l = binary(Op::Cat, std::move(l), addExpr());
        }
        return l;
    }
    ExprPtr addExpr() {
        ExprPtr l = mulExpr();
        while (isOp("+") || isOp("-")) {
            Op op = isOp("+") ? Op::Add : Op::Sub;
            advance();
            l = binary(op, std::move(l), mulExpr());
        }
        return l;
    }
    ExprPtr mulExpr() {
        ExprPtr l = unary();
        while (isOp("*") || isOp("/")) {
            Op op = isOp("*") ? Op::Mul : Op::Div;
            advance();
            l = binary(op, std::move(l), unary());
        }
        return l;
    }
    // Prefix -, +, ! and not apply to another unary, so - - x nests, each level counting toward
    // the bound. The operand goes through power, so -2^2 is -(2^2).
    ExprPtr unary() {
        if (isOp("-") || isOp("+") || isOp("!") || isWord("not")) {
            Nest nest(*this);
            Op op = isOp("-") ? Op::Neg : isOp("+") ? Op::Plus : Op::Not;
            advance();
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->op = op;
            e->args.push_back(unary());
            return e;
        }
        return power();
    }
    // The exponent is parsed by unary, which reaches power again, so ^ groups to the right: 2^3^2
    // is 2^(3^2), and 2^-1 is accepted.
    ExprPtr power() {
        ExprPtr base = postfix();
        if (isOp("^")) {
            advance();
            return binary(Op::Pow, std::move(base), unary());
        }
        return base;
    }
    // Any number of [index] suffixes apply left to right, so v[1][2] indexes the result of v[1];
    // each index is a full expression.
    ExprPtr postfix() {
        ExprPtr e = primary();
        while (isOp("[")) {
            advance();
            auto ix = std::make_unique<Expr>();
            ix->kind = Expr::Kind::Index;
            ix->args.reserve(2);
            ix->args.push_back(std::move(e));
            ix->args.push_back(orExpr());
            expectOp("]");
            e = std::move(ix);
        }
        return e;
    }
    ExprPtr primary() {
        const Token& t = peek();
        auto e = std::make_unique<Expr>();
        if (t.kind == Token::Kind::Number) {
            e->kind = Expr::Kind::Literal;
            e->literal = std::make_unique<const Value>(Value::number(t.number));
            advance();
            return e;
        }
        if (t.kind == Token::Kind::String) {
            e->kind = Expr::Kind::Literal;
            e->literal = std::make_unique<const Value>(Value::text(t.text));
            advance();
            return e;
        }
        // A parenthesised or "..." expression returns its inner node, so grouping adds no node of
        // its own.
        if (isOp("(") || isOp("\"")) {
            std::string close = isOp("(") ? ")" : "\"";
            advance();
            ExprPtr inner = orExpr();
            expectOp(close.c_str());
            return inner;
        }
        // A bracketed list, possibly empty, becomes a vector literal of its elements.
        if (isOp("[")) {
            advance();
            e->kind = Expr::Kind::VecLit;
            if (!isOp("]")) {
                for (;;) {
                    e->args.push_back(orExpr());
                    if (isOp(",")) { advance(); continue; }
                    break;
                }
            }
            expectOp("]");
            return e;
        }
        // ':name' is a group vector reference, its name kept as written.
        if (isOp(":")) {
            advance();
            e->kind = Expr::Kind::GroupVec;
            e->name = intern(identifier());
            return e;
        }
        if (t.kind == Token::Kind::Ident) {
            std::string name = t.text;
            advance();
            // "global:" must be followed by the ':' directly; in "global :x" the word is an
            // ordinary variable and the ':' is left unparsed.
            if (iequals(name, "global") && isOp(":") && !peek().spaceBefore) {
                advance();
                e->kind = Expr::Kind::Global;
                e->name = intern(identifier());
                return e;
            }
            if (isOp("(")) {
                advance();
                e->kind = Expr::Kind::Call;
                e->name = intern(name);
                if (!isOp(")")) {
                    for (;;) {
                        e->args.push_back(orExpr());
                        if (isOp(",")) { advance(); continue; }
                        break;
                    }
                }
                expectOp(")");
                return e;
            }
            // A name alone is a variable: key is the lower-cased name, name the spelling as
            // written, and argIndex the number from argumentNumber, or 0 when it returns -1
            // ("$arg3" gives 3, "x" gives 0).
            e->kind = Expr::Kind::Var;
            e->key = intern(lower(name));
            e->argIndex = std::max(0, argumentNumber(*e->key));
            e->name = intern(name);
            return e;
        }
        throw ParseError(line_, "expected a value" + near());
    }

    // Token buffers are reused from one expression to the next; a braced
    // expression inside a word being parsed takes the next buffer down.
    static int& depth() {
        // Counts the parsers alive on this thread, which is also the index of the next free
        // buffer.
        thread_local int d = 0;
        return d;
    }
    static std::vector<Token>& buffer() {
        // A deque: growing it keeps the buffers of outer parsers in place.
        thread_local std::deque<std::vector<Token>> pool;
        // The buffer for this parser is the one at the old depth; the pool grows only when a
        // deeper parser than any before appears.
        int d = depth()++;
        if (static_cast<std::size_t>(d) >= pool.size()) pool.resize(static_cast<std::size_t>(d) + 1);
        return pool[static_cast<std::size_t>(d)];
    }

    // A reference into the pool, not an owned vector, so the tokens stay until the next parser at
    // this depth clears them.
    std::vector<Token>& toks_;
    std::size_t p_ = 0;
    int line_;
    int nesting_ = 0;
};

// Finds `word` (case-insensitive, as a whole token) at depth 0 outside quotes.
std::size_t findKeyword(std::string_view s, std::string_view word, std::size_t from = 0) {
    // Depth counts (), [] and {} from `from` on, so a keyword inside them is skipped, as is
    // single-quoted text. A match needs a name boundary on both sides: "then" is found in "x>1
    // then" but not in "thenx" or "a.then".
    int depth = 0;
    bool sq = false;
    for (std::size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        if (sq) { if (c == '\'') sq = false; continue; }
        if (c == '\'') { sq = true; continue; }
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') --depth;
        if (depth != 0) continue;
        if ((i == 0 || !isIdentChar(s[i - 1])) && s.size() - i >= word.size() &&
            iequalsView(s.substr(i, word.size()), word) &&
            (i + word.size() == s.size() || !isIdentChar(s[i + word.size()])))
            return i;
    }
    return std::string::npos;
}

// Parses the whole text as one expression: surrounding blanks are dropped, empty text is an error,
// and tokens left after a full expression, as in "1 2", are an error naming the first.
ExprPtr parseExpr(std::string_view text, int line, bool hashNames = false) {
    std::string_view t = trim(text);
    if (t.empty()) throw ParseError(line, "expected an expression");
    ExprParser p(t, line, hashNames);
    ExprPtr e = p.parse();
    if (!p.atEnd()) throw ParseError(line, "unexpected text" + p.near());
    return e;
}

// ---------------------------------------------------------------- statements
struct Frame {
    // The statement whose block is open, checked by the closing word.
    Stmt* stmt;      // the If, For or While being filled
    // The block to return to when this one closes.
    Block* current;  // where statements go
};

// Opens a block; blocks nest at most kMaxBlockNesting deep, so that running
// or freeing a script cannot exhaust the stack.
void openBlock(std::vector<Frame>& stack, Stmt* stmt, Block* current, int line) {
    // Checked before pushing, so a stack already holding kMaxBlockNesting frames refuses one more.
    if (stack.size() >= kMaxBlockNesting)
        throw ParseError(line, "blocks nested deeper than " + std::to_string(kMaxBlockNesting) + " levels");
    stack.push_back({stmt, current});
}

// The faults of a block left open at the end of a script.
constexpr const char* kIfOpen = "if without endif";
// leavesBlockOpen also compares error texts against these, so they must stay distinct from every
// other message.
constexpr const char* kForOpen = "for without next";
constexpr const char* kWhileOpen = "while without endwhile";

// The keywords that begin statements; None for a command word.
enum class Keyword { None, Let, Unlet, If, ElseIf, Else, EndIf, For, Next, While, EndWhile, Exit, Arguments };

// Case-insensitive lookup of a statement keyword; the length test skips the table for words
// shorter than "if" or longer than "arguments".
Keyword keywordOf(std::string_view word) {
    static const std::pair<std::string_view, Keyword> keywords[] = {
        {"let", Keyword::Let},     {"unlet", Keyword::Unlet},       {"if", Keyword::If},     {"elseif", Keyword::ElseIf},
        {"else", Keyword::Else},   {"endif", Keyword::EndIf},       {"for", Keyword::For},   {"next", Keyword::Next},
        {"while", Keyword::While}, {"endwhile", Keyword::EndWhile}, {"exit", Keyword::Exit}, {"arguments", Keyword::Arguments}};
    if (word.size() < 2 || word.size() > 9) return Keyword::None;
    for (const auto& [text, kw] : keywords)
        if (text.size() == word.size() && iequalsView(text, word)) return kw;
    return Keyword::None;
}

// The leading run up to a blank or one of / ( = ' " {; end gets its length. "let/x a=1" gives
// "let" and "if(x)" gives "if", the rest starting at the stop character.
std::string_view firstWord(std::string_view s, std::size_t& end) {
    std::size_t i = 0;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '/' && s[i] != '(' && s[i] != '=' &&
           s[i] != '\'' && s[i] != '"' && s[i] != '{')
        ++i;
    end = i;
    return s.substr(0, i);
}

// Takes leading switches (/word) off s.
std::vector<std::string> takeSwitches(std::string_view& s) {
    std::vector<std::string> sw;
    for (;;) {
        s = trim(s);
        // A switch is '/' and a letter, then letters or digits; each is lower-cased and removed:
        // "/Global /n2 x" gives ["global", "n2"] and leaves "x". A '/' not followed by a letter
        // ends the switches.
        if (s.size() < 2 || s[0] != '/' || !std::isalpha(static_cast<unsigned char>(s[1]))) break;
        std::size_t i = 1;
        while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
        sw.push_back(lower(std::string(s.substr(1, i - 1))));
        s = s.substr(i);
    }
    return sw;
}

}  // namespace

const std::vector<WordPart>& Word::parts() const {
    // A word without braces has no part list, so one shared empty vector is returned.
    static const std::vector<WordPart> none;
    return braced ? *braced : none;
}

std::vector<std::string_view> splitStatements(std::string_view line) {
    std::vector<std::string_view> out;
    splitStatementsInto(line, out);
    return out;
}

void splitStatementsInto(std::string_view line, std::vector<std::string_view>& out) {
    // Splits at ';' outside quotes and brackets; pieces are trimmed and empty ones dropped. A
    // piece starting with '*' is a comment and drops everything after it: "a; *note; b" gives only
    // "a". The output's capacity is reused.
    out.clear();
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\'' || c == '"') {
            std::size_t close = line.find(c, i + 1);
            if (close == std::string_view::npos) break;  // an open quote runs to the end
            i = close;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ';' && depth == 0) {
            std::string_view piece = trim(line.substr(start, i - start));
            if (!piece.empty() && piece[0] == '*') return;  // a comment runs to the end of the line
            if (!piece.empty()) out.push_back(piece);
            start = i + 1;
        }
    }
    std::string_view piece = trim(line.substr(start));
    if (!piece.empty() && piece[0] != '*') out.push_back(piece);
}

// `global:{expr}`, a global whose name is the value of expr (let and unlet):
// true, with the expression's text in inner.
bool computedGlobal(std::string_view text, std::string_view& inner) {
    // Needs at least "global:{" plus the closing '}', 9 characters: "global:{n}" gives inner "n",
    // and "global:{}" gives an empty inner that callers reject.
    if (text.size() < 9 || !iequalsView(text.substr(0, 8), "global:{") || text.back() != '}') return false;
    inner = text.substr(8, text.size() - 9);
    return true;
}

// Splits text into blank-separated words, keeping quoted runs and brackets whole; an unclosed
// quote throws. Whole-quoted words are unquoted and plain words get their {expr} parts parsed.
// Text that needed doubled quotes undone is stored in owned; other texts are views into text, so
// both must outlive the words.
std::vector<Word> splitWords(std::string_view text, int line, std::forward_list<std::string>& owned) {
    // Words are gathered in a buffer kept from call to call, then moved into
    // a vector of the exact size that the tree keeps.
    thread_local std::vector<Word> gathered;
    // Empties the buffer on every exit, exceptions included, so no words left from one call reach
    // the next.
    struct Clear {
        std::vector<Word>& v;
        ~Clear() { v.clear(); }
    } clear{gathered};
    std::vector<Word>& words = gathered;
    words.clear();
    std::size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= n) break;
        std::size_t start = i;
        int depth = 0;
        // Scans to the word's end: a blank at depth 0 ends it, and a quoted run is skipped to its
        // closing quote whatever it holds.
        for (; i < n; ++i) {
            char c = text[i];
            if (c == '\'' || c == '"') {
                std::size_t close = text.find(c, i + 1);
                if (close == std::string_view::npos)
                    throw ParseError(line, "unterminated quote in '" + std::string(text.substr(start)) + "'");
                i = close;
                continue;
            }
            if (c == '(' || c == '[' || c == '{') ++depth;
            else if (c == ')' || c == ']' || c == '}') { if (depth > 0) --depth; }
            else if ((c == ' ' || c == '\t') && depth == 0) break;
        }
        std::string_view r = text.substr(start, i - start);
        Word w;
        // A whole word in one kind of quotes: the quotes removed, doubled quotes undone.
        auto unquote = [&](char q) -> bool {
            // Only a word that begins and ends with q counts; "'a'b'" fails the doubled-quote
            // check below and is then tried as the other kind or kept plain.
            if (r.size() < 2 || r.front() != q || r.back() != q) return false;
            std::string_view inner = r.substr(1, r.size() - 2);
            std::size_t first = inner.find(q);
            if (first == std::string_view::npos) {
                w.text = inner;  // nothing to undo: a view into the source
                return true;
            }
            std::string v;
            v.reserve(inner.size());
            std::size_t k = 0;
            while (k < inner.size()) {
                std::size_t next = inner.find(q, k);
                if (next == std::string_view::npos) {
                    v.append(inner.substr(k));
                    break;
                }
                v.append(inner.substr(k, next - k));
                if (next + 1 >= inner.size() || inner[next + 1] != q) return false;  // closes before the end
                v.push_back(q);
                // Skips both quotes of a pair: inner it''s gives it's.
                k = next + 2;
            }
            // push_front on a forward_list moves no existing element, so views taken by earlier
            // words still point at their strings.
            owned.push_front(std::move(v));
            w.text = owned.front();
            return true;
        };
        if (unquote('\'')) {
            w.kind = Word::Kind::SingleQuoted;
        } else if (unquote('"')) {
            w.kind = Word::Kind::DoubleQuoted;
        } else {
            w.kind = Word::Kind::Plain;
            w.text = r;
            // Braces: {expr} parts, outside quotes.
            std::vector<WordPart> parts;
            // lit marks the start of literal text not yet stored; q tracks single quotes so a '{'
            // inside '...' stays literal.
            std::size_t k = 0, lit = 0;
            bool q = false;
            while (k < r.size()) {
                char c = r[k];
                if (c == '\'') q = !q;
                if (c == '{' && !q) {
                    // Finds the matching '}', counting inner braces and skipping single-quoted
                    // runs, so "{f('}')}" ends at its last brace; an unmatched brace throws.
                    int d = 1;
                    std::size_t j = k + 1;
                    bool qq = false;
                    for (; j < r.size(); ++j) {
                        if (r[j] == '\'') qq = !qq;
                        if (qq) continue;
                        if (r[j] == '{') ++d;
                        else if (r[j] == '}' && --d == 0) break;
                    }
                    if (j >= r.size()) throw ParseError(line, "unterminated brace in '" + std::string(w.text) + "'");
                    if (k > lit) {
                        WordPart p;
                        p.text.assign(r.substr(lit, k - lit));
                        parts.push_back(std::move(p));
                    }
                    WordPart p;
                    p.kind = WordPart::Kind::Brace;
                    p.text.assign(r.substr(k + 1, j - k - 1));
                    // The brace's text is parsed now, without hashNames, so its errors are
                    // reported on this line.
                    p.expr = parseExpr(p.text, line);
                    parts.push_back(std::move(p));
                    k = j + 1;
                    lit = k;
                    continue;
                }
                ++k;
            }
            // A trailing literal is stored only when some brace was found; a word without braces
            // keeps parts empty and braced unset. "a{i}b" gives literal "a", brace "i", literal
            // "b".
            if (lit < r.size() && !parts.empty()) {
                WordPart p;
                p.text.assign(r.substr(lit));
                parts.push_back(std::move(p));
            }
            if (!parts.empty()) w.braced = std::make_unique<std::vector<WordPart>>(std::move(parts));
        }
        words.push_back(std::move(w));
    }
    // Moving into a new vector sized to the word count leaves the buffer's capacity for the next
    // call.
    return std::vector<Word>(std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
}

ExprPtr parseExpression(const std::string& text) { return parseExpr(text, 0); }

// Like parseExpression but with hashNames, so names may contain '#'.
ExprPtr parseExpressionText(const std::string& text) { return parseExpr(text, 0, true); }

int argumentNumber(const std::string& key) {
    // Returns N for "$arg" followed only by digits, e.g. "$arg12" gives 12; "$arg", "$arg1x" and
    // values past 100000 give -1, and the check inside the loop keeps n from overflowing on long
    // digit runs.
    if (key.size() <= 4 || key.compare(0, 4, "$arg") != 0) return -1;
    int n = 0;
    for (std::size_t i = 4; i < key.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) return -1;
        n = n * 10 + (key[i] - '0');
        if (n > 100000) return -1;
    }
    return n;
}

bool leavesBlockOpen(const std::string& text) {
    // Reports whether parsing fails with one of the three errors thrown for a block still open at
    // the end; success, or an earlier error of another kind, gives false. The match is on what(),
    // so it depends on that text being exactly the constant thrown.
    try {
        parseScript("", text);
    } catch (const ParseError& e) {
        std::string m = e.what();
        return m == kIfOpen || m == kForOpen || m == kWhileOpen;
    }
    return false;
}

// Reads the script line by line, splitting each into statements and adding them to current, the
// block being filled. Statements that open a block push a frame saving the outer block and point
// current into their own; closing words check the top frame's kind and restore its block.
std::unique_ptr<Script> parseScript(const std::string& name, const std::string& text) {
    auto script = std::make_unique<Script>();
    script->name = name;
    std::vector<Frame> stack;
    Block* current = &script->body;
    int lineNo = 0;
    std::size_t pos = 0;
    // The text is copied into the script before views are taken, so statement and word views point
    // into storage the Script owns.
    script->source = text;
    std::string_view all(script->source);
    std::vector<std::string_view> pieces;
    // The block statements being filled, by kind.
    std::string_view lineText;  // the line being parsed
    std::string_view statement;  // the statement being parsed, a view into lineText
    // Adds a statement to the current block, with the column it begins at.
    auto push = [&](auto stmt) {
        // The column is the statement's offset in the untrimmed line plus one: in "  a; let x=1"
        // the let is at offset 5, so column 6. Offsets beyond what 16 bits hold become 0.
        std::size_t col = static_cast<std::size_t>(statement.data() - lineText.data()) + 1;
        stmt->column = static_cast<std::uint16_t>(col > 65535 ? 0 : col);
        current->push_back(std::move(stmt));
    };
    // The innermost frame as an IfStmt when it is one; elseif, else and endif apply only to the
    // innermost block.
    auto openIf = [&]() -> IfStmt* {
        return !stack.empty() && stack.back().stmt->kind == Stmt::Kind::If ? static_cast<IfStmt*>(stack.back().stmt) : nullptr;
    };
    while (pos < all.size()) {
        std::size_t nl = all.find('\n', pos);
        // Lines end at '\n', and a trailing '\r' is dropped so CRLF text parses the same. lineNo
        // counts every line, blank ones included.
        std::string_view line = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? all.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineLength)
            throw ParseError(lineNo, "line of " + std::to_string(line.size()) + " characters is over the limit of " +
                                         std::to_string(kMaxLineLength));
        std::string_view t = trim(line);
        // Blank lines and lines starting with '*' are skipped.
        if (t.empty() || t[0] == '*') continue;
        lineText = line;
        splitStatementsInto(t, pieces);
        for (std::string_view st : pieces) {
            statement = st;
            std::size_t end = 0;
            std::string_view first = firstWord(st, end);
            // The statement's keyword, or "" for a command word.
            Keyword kw = keywordOf(first);
            // For a keyword this is the text after it; for a command it starts at the stop
            // character found by firstWord.
            std::string_view rest = trim(st.substr(end));
            if (kw == Keyword::Let) {
                auto stmt = std::make_unique<LetStmt>(lineNo);
                stmt->switches = takeSwitches(rest);
                // Finds the first '=' at depth 0 outside single quotes, counting only [] and {};
                // "let v[a=b] = 1" splits at the second '='.
                std::size_t eq = std::string::npos;
                {
                    int depth = 0;
                    bool sq = false;
                    for (std::size_t k = 0; k < rest.size(); ++k) {
                        char c = rest[k];
                        if (sq) { if (c == '\'') sq = false; continue; }
                        if (c == '\'') sq = true;
                        else if (c == '[' || c == '{') ++depth;
                        else if (c == ']' || c == '}') --depth;
                        else if (c == '=' && depth == 0) { eq = k; break; }
                    }
                }
                if (eq == std::string::npos) throw ParseError(lineNo, "let without '='");
                std::string_view lhs = trim(rest.substr(0, eq));
                std::string_view rhs = rest.substr(eq + 1);
                if (lhs.empty()) throw ParseError(lineNo, "bad let target: no name before '='");
                // The name is known only at run time: target keeps the whole left side
                // lower-cased, and nameExpr holds the braced expression.
                if (std::string_view inner; computedGlobal(lhs, inner)) {
                    // let global:{expr} = ...: the name is known when the line runs.
                    if (trim(inner).empty()) throw ParseError(lineNo, "bad let target '" + std::string(lhs) + "'");
                    stmt->nameExpr = parseExpr(inner, lineNo);
                    stmt->isGlobal = true;
                    stmt->target = intern(lower(std::string(lhs)));
                    stmt->targetKey = stmt->target;
                    stmt->value = parseExpr(rhs, lineNo);
                    push(std::move(stmt));
                    continue;
                }
                // The left side is parsed as an expression and must be a variable, global:name or
                // :name, with at most one outer index, and a :name may not be indexed. Calls,
                // literals and v[1][2] are refused.
                ExprParser lp(lhs, lineNo);
                ExprPtr target = lp.parse();
                if (!lp.atEnd()) throw ParseError(lineNo, "bad let target '" + std::string(lhs) + "'");
                if (target->kind == Expr::Kind::Index) {
                    stmt->index = std::move(target->args[1]);
                    target = std::move(target->args[0]);
                }
                if (target->kind == Expr::Kind::Var) {
                    stmt->target = target->name;
                } else if (target->kind == Expr::Kind::Global) {
                    stmt->target = target->name;
                    stmt->isGlobal = true;
                } else if (target->kind == Expr::Kind::GroupVec && !stmt->index) {
                    stmt->target = target->name;
                    stmt->isGroupVec = true;
                } else {
                    throw ParseError(lineNo, "bad let target '" + std::string(lhs) + "'");
                }
                stmt->targetKey = intern(lower(*stmt->target));
                stmt->value = parseExpr(rhs, lineNo);
                const Expr& v = *stmt->value;
                // Set only for let s = s & x where s is a plain, unindexed, non-argument variable
                // and x a literal or variable: let s = s & 'a' qualifies, let s = 'a' & s does
                // not.
                stmt->appendsToTarget = !stmt->isGlobal && !stmt->isGroupVec && !stmt->index && v.kind == Expr::Kind::Binary &&
                                        v.op == Op::Cat && v.args[0]->kind == Expr::Kind::Var &&
                                        v.args[0]->key == stmt->targetKey && v.args[0]->argIndex == 0 &&
                                        (v.args[1]->kind == Expr::Kind::Literal || v.args[1]->kind == Expr::Kind::Var);
                // Set when the right side is all arithmetic on plain numbers and non-argument
                // variables (arithOps from binary), with no switches and a plain variable target:
                // let y = x*2+1 qualifies, let y = f(x)+1 does not.
                stmt->numberArith = stmt->switches.empty() && !stmt->isGlobal && !stmt->isGroupVec && !stmt->index && v.arithOps > 0;
                push(std::move(stmt));
            } else if (kw == Keyword::Unlet) {
                // names keeps each word's text; nameExprs runs parallel, holding the parsed
                // expression for a plain global:{expr} word and null otherwise, so both stay the
                // same length.
                auto stmt = std::make_unique<UnletStmt>(lineNo);
                stmt->switches = takeSwitches(rest);
                for (auto& w : splitWords(rest, lineNo, script->owned)) {
                    stmt->names.emplace_back(w.text);
                    std::string_view inner;
                    if (w.kind == Word::Kind::Plain && computedGlobal(w.text, inner)) {
                        if (trim(inner).empty()) throw ParseError(lineNo, "bad unlet name '" + std::string(w.text) + "'");
                        stmt->nameExprs.push_back(parseExpr(inner, lineNo));
                    } else {
                        stmt->nameExprs.push_back(nullptr);
                    }
                }
                if (stmt->names.empty()) throw ParseError(lineNo, "unlet without a name");
                push(std::move(stmt));
            } else if (kw == Keyword::If || kw == Keyword::ElseIf) {
                std::string_view cond = rest;
                // "then" is optional but must end the statement: "if x > 1 then" and "if x > 1"
                // parse, "if x then y" is an error.
                std::size_t th = findKeyword(cond, "then");
                if (th != std::string::npos) {
                    if (!trim(cond.substr(th + 4)).empty())
                        throw ParseError(lineNo, "text after 'then'");
                    cond = cond.substr(0, th);
                }
                ExprPtr c = parseExpr(cond, lineNo);
                if (kw == Keyword::If) {
                    auto stmt = std::make_unique<IfStmt>(lineNo);
                    stmt->conditions.push_back(std::move(c));
                    // The first block pairs with the first condition; each elseif appends one of
                    // each, keeping conditions and blocks the same length.
                    stmt->blocks.emplace_back();
                    IfStmt* raw = stmt.get();
                    push(std::move(stmt));
                    openBlock(stack, raw, current, lineNo);
                    current = &raw->blocks.back();
                } else {
                    IfStmt* s = openIf();
                    // Refused when the innermost open block is not an if, or when its else has
                    // already begun.
                    if (!s || s->hasElse) throw ParseError(lineNo, "elseif without if");
                    s->conditions.push_back(std::move(c));
                    s->blocks.emplace_back();
                    current = &s->blocks.back();
                }
            } else if (kw == Keyword::Else) {
                if (!rest.empty()) throw ParseError(lineNo, "text after 'else'");
                IfStmt* s = openIf();
                if (!s || s->hasElse) throw ParseError(lineNo, "else without if");
                s->hasElse = true;
                // Statements now go to the else block until endif; the frame still holds the block
                // around the if.
                current = &s->elseBlock;
            } else if (kw == Keyword::EndIf) {
                if (!openIf()) throw ParseError(lineNo, "endif without if");
                // Whichever branch was being filled, endif returns to the block saved when the if
                // opened.
                current = stack.back().current;
                stack.pop_back();
            } else if (kw == Keyword::For) {
                auto stmt = std::make_unique<ForStmt>(lineNo);
                // The first '=' ends the loop variable; "to" is searched after it and "step" after
                // "to", as whole words at depth 0. "for i = 1 to 10 step 2" gives target "i", from
                // "1", to "10", step "2"; without step, to runs to the end.
                std::size_t eq = rest.find('=');
                if (eq == std::string::npos) throw ParseError(lineNo, "for without '='");
                std::size_t to = findKeyword(rest, "to", eq);
                if (to == std::string::npos) throw ParseError(lineNo, "for without 'to'");
                std::size_t step = findKeyword(rest, "step", to);
                std::string_view target = trim(rest.substr(0, eq));
                // Only the first character is checked as a name start.
                if (target.empty() || !isIdentStart(target[0]))
                    throw ParseError(lineNo, "bad loop variable '" + std::string(target) + "'");
                stmt->target = intern(target);
                stmt->targetKey = intern(lower(std::string(target)));
                stmt->from = parseExpr(rest.substr(eq + 1, to - eq - 1), lineNo);
                if (step == std::string::npos) {
                    stmt->to = parseExpr(rest.substr(to + 2), lineNo);
                } else {
                    stmt->to = parseExpr(rest.substr(to + 2, step - to - 2), lineNo);
                    stmt->step = parseExpr(rest.substr(step + 4), lineNo);
                }
                ForStmt* raw = stmt.get();
                push(std::move(stmt));
                openBlock(stack, raw, current, lineNo);
                current = &raw->body;
            } else if (kw == Keyword::Next) {
                if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::For)
                    throw ParseError(lineNo, "next without for");
                const ForStmt& f = *static_cast<const ForStmt*>(stack.back().stmt);
                // next may name its variable, compared case-insensitively with the for's; a bare
                // next closes the innermost for.
                if (!rest.empty() && !iequalsView(rest, *f.target))
                    throw ParseError(lineNo, "next " + std::string(rest) + " does not match for " + *f.target);
                current = stack.back().current;
                stack.pop_back();
            } else if (kw == Keyword::While) {
                auto stmt = std::make_unique<WhileStmt>(lineNo);
                stmt->condition = parseExpr(rest, lineNo);
                WhileStmt* raw = stmt.get();
                push(std::move(stmt));
                openBlock(stack, raw, current, lineNo);
                current = &raw->body;
            } else if (kw == Keyword::EndWhile) {
                if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::While)
                    throw ParseError(lineNo, "endwhile without while");
                current = stack.back().current;
                stack.pop_back();
            } else if (kw == Keyword::Exit) {
                auto stmt = std::make_unique<ExitStmt>(lineNo);
                // The argument is lower-cased, so EXIT FOR works; for and while need such a loop
                // open anywhere on the stack, not only innermost, while script and all are
                // accepted anywhere.
                std::string k = lower(std::string(rest));
                if (k == "for") stmt->exitKind = Stmt::ExitKind::For;
                else if (k == "while") stmt->exitKind = Stmt::ExitKind::While;
                else if (k == "script") stmt->exitKind = Stmt::ExitKind::Script;
                else if (k == "all") stmt->exitKind = Stmt::ExitKind::All;
                else throw ParseError(lineNo, "exit needs for, while, script or all");
                if (k == "for" || k == "while") {
                    bool inside = false;
                    for (auto& f : stack)
                        if (f.stmt->kind == (k == "for" ? Stmt::Kind::For : Stmt::Kind::While)) inside = true;
                    if (!inside) throw ParseError(lineNo, "exit " + k + " outside a " + k + " loop");
                }
                push(std::move(stmt));
            } else if (kw == Keyword::Arguments) {
                auto stmt = std::make_unique<ArgumentsStmt>(lineNo);
                for (auto& w : splitWords(rest, lineNo, script->owned)) {
                    Param p;
                    std::string nm(w.text);
                    // A plain word starting with '@' marks a by-reference parameter; what remains
                    // must be a name start followed by name characters, and quoted words are
                    // refused.
                    if (w.kind == Word::Kind::Plain && !nm.empty() && nm[0] == '@') { p.byRef = true; nm = nm.substr(1); }
                    if (w.kind != Word::Kind::Plain || nm.empty() || !isIdentStart(nm[0]))
                        throw ParseError(lineNo, "bad parameter '" + std::string(w.text) + "'");
                    for (char c : nm)
                        if (!isIdentChar(c)) throw ParseError(lineNo, "bad parameter '" + std::string(w.text) + "'");
                    p.name = intern(nm);
                    p.key = intern(lower(nm));
                    stmt->params.push_back(p);
                }
                push(std::move(stmt));
            } else {
                // A statement starting with a stop character, such as "=x" or "(a)", has no
                // command word.
                if (first.empty()) throw ParseError(lineNo, "expected a command near '" + std::string(st) + "'");
                auto stmt = std::make_unique<CommandStmt>(lineNo);
                // The name is the first word as written, and the words begin at the stop
                // character, so "echo/n x" gives words "/n" and "x".
                stmt->command.name = intern(st.substr(0, end));
                stmt->command.words = splitWords(st.substr(end), lineNo, script->owned);
                push(std::move(stmt));
            }
        }
    }
    // Only the innermost open block is reported, at the line where it opened.
    if (!stack.empty()) {
        const char* what = stack.back().stmt->kind == Stmt::Kind::If ? kIfOpen
                           : stack.back().stmt->kind == Stmt::Kind::For ? kForOpen
                                                                         : kWhileOpen;
        throw ParseError(stack.back().stmt->line, what);
    }
    // Counts every line read, blank and comment lines included.
    script->lines = lineNo;
    return script;
}

}  // namespace vh
