#include "parser.h"

#include <cctype>

namespace vh {

namespace {

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// ---------------------------------------------------------------- lexer
struct Token {
    enum class Kind { End, Number, String, Ident, Op } kind = Kind::End;
    std::string text;  // identifier, operator, or string contents
    double number = 0;
    std::size_t pos = 0;
    bool spaceBefore = false;
};

class Lexer {
public:
    Lexer(const std::string& src, int line) : s_(src), line_(line) {}

    std::vector<Token> all() {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
            out.push_back(t);
            if (t.kind == Token::Kind::End) break;
        }
        return out;
    }

private:
    Token next() {
        Token t;
        std::size_t before = i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        t.spaceBefore = i_ > before;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        char c = s_[i_];
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            std::size_t start = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (i_ < s_.size() && s_[i_] == '.') {
                ++i_;
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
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
            if (!parseNumber(s_.substr(start, i_ - start), t.number))
                throw ParseError(line_, "bad number '" + s_.substr(start, i_ - start) + "'");
            return t;
        }
        if (isIdentStart(c)) {
            std::size_t start = i_;
            while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
            t.kind = Token::Kind::Ident;
            t.text = s_.substr(start, i_ - start);
            return t;
        }
        if (c == '\'') {
            ++i_;
            std::string v;
            for (;;) {
                if (i_ >= s_.size()) throw ParseError(line_, "unterminated string");
                if (s_[i_] == '\'') {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') { v.push_back('\''); i_ += 2; continue; }
                    ++i_;
                    break;
                }
                v.push_back(s_[i_++]);
            }
            t.kind = Token::Kind::String;
            t.text = v;
            return t;
        }
        static const char* twoChar[] = {"==", "<>", "!=", "<=", ">=", "&&", "||"};
        for (const char* op : twoChar) {
            if (s_.compare(i_, 2, op) == 0) {
                t.kind = Token::Kind::Op;
                t.text = op;
                i_ += 2;
                return t;
            }
        }
        if (std::string("+-*/^&=<>!()[],:\"").find(c) != std::string::npos) {
            t.kind = Token::Kind::Op;
            t.text = std::string(1, c);
            ++i_;
            return t;
        }
        throw ParseError(line_, std::string("unexpected character '") + c + "'");
    }

    const std::string& s_;
    int line_;
    std::size_t i_ = 0;
};

// ---------------------------------------------------------------- expressions
class ExprParser {
public:
    ExprParser(const std::string& src, int line) : line_(line) {
        toks_ = Lexer(src, line).all();
    }

    ExprPtr parse() { return orExpr(); }

    const Token& peek() const { return toks_[p_]; }
    bool atEnd() const { return toks_[p_].kind == Token::Kind::End; }
    bool isOp(const char* op) const { return peek().kind == Token::Kind::Op && peek().text == op; }
    bool isWord(const char* w) const { return peek().kind == Token::Kind::Ident && iequals(peek().text, w); }
    void advance() { if (!atEnd()) ++p_; }
    void expectOp(const char* op) {
        if (!isOp(op)) throw ParseError(line_, std::string("expected '") + op + "'" + near());
        advance();
    }
    std::string near() const {
        if (atEnd()) return " at end of line";
        return " near '" + (peek().kind == Token::Kind::Number ? formatNumber(peek().number) : peek().text) + "'";
    }
    std::string identifier() {
        if (peek().kind != Token::Kind::Ident) throw ParseError(line_, "expected a name" + near());
        std::string s = peek().text;
        advance();
        return s;
    }

private:
    static ExprPtr binary(const std::string& op, ExprPtr a, ExprPtr b) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->name = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    ExprPtr orExpr() {
        ExprPtr l = andExpr();
        while (isOp("||") || isWord("or")) {
            advance();
            l = binary("||", std::move(l), andExpr());
        }
        return l;
    }
    ExprPtr andExpr() {
        ExprPtr l = cmpExpr();
        while (isOp("&&") || isWord("and")) {
            advance();
            l = binary("&&", std::move(l), cmpExpr());
        }
        return l;
    }
    ExprPtr cmpExpr() {
        ExprPtr l = catExpr();
        for (;;) {
            std::string op;
            if (isOp("=") || isOp("==")) op = "==";
            else if (isOp("<>") || isOp("!=")) op = "!=";
            else if (isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) op = peek().text;
            else break;
            advance();
            l = binary(op, std::move(l), catExpr());
        }
        return l;
    }
    ExprPtr catExpr() {
        ExprPtr l = addExpr();
        while (isOp("&")) {
            advance();
            l = binary("&", std::move(l), addExpr());
        }
        return l;
    }
    ExprPtr addExpr() {
        ExprPtr l = mulExpr();
        while (isOp("+") || isOp("-")) {
            std::string op = peek().text;
            advance();
            l = binary(op, std::move(l), mulExpr());
        }
        return l;
    }
    ExprPtr mulExpr() {
        ExprPtr l = unary();
        while (isOp("*") || isOp("/")) {
            std::string op = peek().text;
            advance();
            l = binary(op, std::move(l), unary());
        }
        return l;
    }
    ExprPtr unary() {
        if (isOp("-") || isOp("+") || isOp("!") || isWord("not")) {
            std::string op = isWord("not") ? "!" : peek().text;
            advance();
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->name = op;
            e->args.push_back(unary());
            return e;
        }
        return power();
    }
    ExprPtr power() {
        ExprPtr base = postfix();
        if (isOp("^")) {
            advance();
            return binary("^", std::move(base), unary());
        }
        return base;
    }
    ExprPtr postfix() {
        ExprPtr e = primary();
        while (isOp("[")) {
            advance();
            auto ix = std::make_unique<Expr>();
            ix->kind = Expr::Kind::Index;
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
            e->value = Value::number(t.number);
            advance();
            return e;
        }
        if (t.kind == Token::Kind::String) {
            e->kind = Expr::Kind::Literal;
            e->value = Value::text(t.text);
            advance();
            return e;
        }
        if (isOp("(") || isOp("\"")) {
            std::string close = isOp("(") ? ")" : "\"";
            advance();
            ExprPtr inner = orExpr();
            expectOp(close.c_str());
            return inner;
        }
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
        if (isOp(":")) {
            advance();
            e->kind = Expr::Kind::GroupVec;
            e->name = identifier();
            return e;
        }
        if (t.kind == Token::Kind::Ident) {
            std::string name = t.text;
            advance();
            if (iequals(name, "global") && isOp(":") && !peek().spaceBefore) {
                advance();
                e->kind = Expr::Kind::Global;
                e->name = identifier();
                return e;
            }
            if (isOp("(")) {
                advance();
                e->kind = Expr::Kind::Call;
                e->name = name;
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
            e->kind = Expr::Kind::Var;
            e->name = name;
            return e;
        }
        throw ParseError(line_, "expected a value" + near());
    }

    std::vector<Token> toks_;
    std::size_t p_ = 0;
    int line_;
};

// Finds `word` (case-insensitive, as a whole token) at depth 0 outside quotes.
std::size_t findKeyword(const std::string& s, const std::string& word, std::size_t from = 0) {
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
            iequals(s.substr(i, word.size()), word) &&
            (i + word.size() == s.size() || !isIdentChar(s[i + word.size()])))
            return i;
    }
    return std::string::npos;
}

ExprPtr parseExpr(const std::string& text, int line) {
    std::string t = trim(text);
    if (t.empty()) throw ParseError(line, "expected an expression");
    ExprParser p(t, line);
    ExprPtr e = p.parse();
    if (!p.atEnd()) throw ParseError(line, "unexpected text" + p.near());
    return e;
}

// ---------------------------------------------------------------- statements
struct Frame {
    Stmt* stmt;      // the If, For or While being filled
    Block* current;  // where statements go
};

std::string firstWord(const std::string& s, std::size_t& end) {
    std::size_t i = 0;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '/' && s[i] != '(' && s[i] != '=' &&
           s[i] != '\'' && s[i] != '"' && s[i] != '{')
        ++i;
    end = i;
    return s.substr(0, i);
}

// Takes leading switches (/word) off s.
std::vector<std::string> takeSwitches(std::string& s) {
    std::vector<std::string> sw;
    for (;;) {
        s = trim(s);
        if (s.size() < 2 || s[0] != '/' || !std::isalpha(static_cast<unsigned char>(s[1]))) break;
        std::size_t i = 1;
        while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
        sw.push_back(lower(s.substr(1, i - 1)));
        s = s.substr(i);
    }
    return sw;
}

}  // namespace

bool Word::hasBraces() const {
    for (const auto& p : parts)
        if (p.kind == WordPart::Kind::Brace) return true;
    return false;
}

std::vector<std::string> splitStatements(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    bool sq = false, dq = false;
    for (char c : line) {
        if (sq) { cur.push_back(c); if (c == '\'') sq = false; continue; }
        if (dq) { cur.push_back(c); if (c == '"') dq = false; continue; }
        if (c == '\'') sq = true;
        else if (c == '"') dq = true;
        else if (c == '(' || c == '[' || c == '{') ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        else if (c == ';' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
            continue;
        }
        cur.push_back(c);
    }
    out.push_back(trim(cur));
    std::vector<std::string> kept;
    for (auto& s : out) {
        if (!s.empty() && s[0] == '*') break;  // a comment runs to the end of the line
        if (!s.empty()) kept.push_back(s);
    }
    return kept;
}

std::vector<Word> splitWords(const std::string& text, int line) {
    std::vector<Word> words;
    std::size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= n) break;
        std::size_t start = i;
        int depth = 0;
        bool sq = false, dq = false;
        for (; i < n; ++i) {
            char c = text[i];
            if (sq) { if (c == '\'') sq = false; continue; }
            if (dq) { if (c == '"') dq = false; continue; }
            if (c == '\'') { sq = true; continue; }
            if (c == '"') { dq = true; continue; }
            if (c == '(' || c == '[' || c == '{') ++depth;
            else if (c == ')' || c == ']' || c == '}') { if (depth > 0) --depth; }
            else if ((c == ' ' || c == '\t') && depth == 0) break;
        }
        if (sq || dq) throw ParseError(line, "unterminated quote in '" + text.substr(start) + "'");
        Word w;
        w.raw = text.substr(start, i - start);
        const std::string& r = w.raw;
        auto unquote = [&](char q, std::string& out) -> bool {
            if (r.size() < 2 || r.front() != q || r.back() != q) return false;
            std::string v;
            for (std::size_t k = 1; k + 1 < r.size(); ++k) {
                if (r[k] == q) {
                    if (k + 2 < r.size() && r[k + 1] == q) { v.push_back(q); ++k; continue; }
                    return false;  // the quote closes before the end: not one quoted word
                }
                v.push_back(r[k]);
            }
            out = v;
            return true;
        };
        if (unquote('\'', w.text)) {
            w.kind = Word::Kind::SingleQuoted;
        } else if (unquote('"', w.text)) {
            w.kind = Word::Kind::DoubleQuoted;
        } else {
            w.kind = Word::Kind::Plain;
            w.text = r;
            // Braces: {expr} parts, outside quotes.
            std::size_t k = 0;
            std::string lit;
            bool q = false;
            while (k < r.size()) {
                char c = r[k];
                if (c == '\'') q = !q;
                if (c == '{' && !q) {
                    int d = 1;
                    std::size_t j = k + 1;
                    bool qq = false;
                    for (; j < r.size(); ++j) {
                        if (r[j] == '\'') qq = !qq;
                        if (qq) continue;
                        if (r[j] == '{') ++d;
                        else if (r[j] == '}' && --d == 0) break;
                    }
                    if (j >= r.size()) throw ParseError(line, "unterminated brace in '" + r + "'");
                    if (!lit.empty()) {
                        WordPart p;
                        p.text = lit;
                        w.parts.push_back(std::move(p));
                        lit.clear();
                    }
                    WordPart p;
                    p.kind = WordPart::Kind::Brace;
                    p.text = r.substr(k + 1, j - k - 1);
                    p.expr = parseExpr(p.text, line);
                    w.parts.push_back(std::move(p));
                    k = j + 1;
                    continue;
                }
                lit.push_back(c);
                ++k;
            }
            if (!lit.empty() && !w.parts.empty()) {
                WordPart p;
                p.text = lit;
                w.parts.push_back(std::move(p));
            }
        }
        words.push_back(std::move(w));
    }
    return words;
}

ExprPtr parseExpression(const std::string& text) { return parseExpr(text, 0); }

std::unique_ptr<Script> parseScript(const std::string& name, const std::string& text) {
    auto script = std::make_unique<Script>();
    script->name = name;
    std::vector<Frame> stack;
    Block* current = &script->body;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = trim(line);
        if (t.empty() || t[0] == '*') continue;
        for (const std::string& st : splitStatements(t)) {
            std::size_t end = 0;
            std::string kw = lower(firstWord(st, end));
            std::string rest = trim(st.substr(end));
            auto stmt = std::make_unique<Stmt>();
            stmt->line = lineNo;
            if (kw == "let") {
                stmt->kind = Stmt::Kind::Let;
                stmt->switches = takeSwitches(rest);
                std::size_t eq = std::string::npos;
                {
                    int depth = 0;
                    bool sq = false;
                    for (std::size_t k = 0; k < rest.size(); ++k) {
                        char c = rest[k];
                        if (sq) { if (c == '\'') sq = false; continue; }
                        if (c == '\'') sq = true;
                        else if (c == '[') ++depth;
                        else if (c == ']') --depth;
                        else if (c == '=' && depth == 0) { eq = k; break; }
                    }
                }
                if (eq == std::string::npos) throw ParseError(lineNo, "let without '='");
                std::string lhs = trim(rest.substr(0, eq));
                std::string rhs = rest.substr(eq + 1);
                if (lhs.empty()) throw ParseError(lineNo, "bad let target: no name before '='");
                ExprParser lp(lhs, lineNo);
                ExprPtr target = lp.parse();
                if (!lp.atEnd()) throw ParseError(lineNo, "bad let target '" + lhs + "'");
                if (target->kind == Expr::Kind::Index) {
                    stmt->index = std::move(target->args[1]);
                    target = std::move(target->args[0]);
                }
                if (target->kind == Expr::Kind::Var) {
                    stmt->target = target->name;
                } else if (target->kind == Expr::Kind::Global) {
                    stmt->target = target->name;
                    stmt->isGlobal = true;
                } else {
                    throw ParseError(lineNo, "bad let target '" + lhs + "'");
                }
                stmt->value = parseExpr(rhs, lineNo);
                current->push_back(std::move(stmt));
            } else if (kw == "unlet") {
                stmt->kind = Stmt::Kind::Unlet;
                stmt->switches = takeSwitches(rest);
                for (auto& w : splitWords(rest, lineNo)) stmt->names.push_back(w.text);
                if (stmt->names.empty()) throw ParseError(lineNo, "unlet without a name");
                current->push_back(std::move(stmt));
            } else if (kw == "if" || kw == "elseif") {
                std::string cond = rest;
                std::size_t th = findKeyword(cond, "then");
                if (th != std::string::npos) {
                    if (!trim(cond.substr(th + 4)).empty())
                        throw ParseError(lineNo, "text after 'then'");
                    cond = cond.substr(0, th);
                }
                ExprPtr c = parseExpr(cond, lineNo);
                if (kw == "if") {
                    stmt->kind = Stmt::Kind::If;
                    stmt->conditions.push_back(std::move(c));
                    stmt->blocks.emplace_back();
                    Stmt* raw = stmt.get();
                    current->push_back(std::move(stmt));
                    stack.push_back({raw, current});
                    current = &raw->blocks.back();
                } else {
                    if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::If || stack.back().stmt->hasElse)
                        throw ParseError(lineNo, "elseif without if");
                    Stmt* s = stack.back().stmt;
                    s->conditions.push_back(std::move(c));
                    s->blocks.emplace_back();
                    current = &s->blocks.back();
                }
            } else if (kw == "else") {
                if (!rest.empty()) throw ParseError(lineNo, "text after 'else'");
                if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::If || stack.back().stmt->hasElse)
                    throw ParseError(lineNo, "else without if");
                stack.back().stmt->hasElse = true;
                current = &stack.back().stmt->elseBlock;
            } else if (kw == "endif") {
                if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::If)
                    throw ParseError(lineNo, "endif without if");
                current = stack.back().current;
                stack.pop_back();
            } else if (kw == "for") {
                stmt->kind = Stmt::Kind::For;
                std::size_t eq = rest.find('=');
                if (eq == std::string::npos) throw ParseError(lineNo, "for without '='");
                std::size_t to = findKeyword(rest, "to", eq);
                if (to == std::string::npos) throw ParseError(lineNo, "for without 'to'");
                std::size_t step = findKeyword(rest, "step", to);
                stmt->target = trim(rest.substr(0, eq));
                if (stmt->target.empty() || !isIdentStart(stmt->target[0]))
                    throw ParseError(lineNo, "bad loop variable '" + stmt->target + "'");
                stmt->from = parseExpr(rest.substr(eq + 1, to - eq - 1), lineNo);
                if (step == std::string::npos) {
                    stmt->to = parseExpr(rest.substr(to + 2), lineNo);
                } else {
                    stmt->to = parseExpr(rest.substr(to + 2, step - to - 2), lineNo);
                    stmt->step = parseExpr(rest.substr(step + 4), lineNo);
                }
                Stmt* raw = stmt.get();
                current->push_back(std::move(stmt));
                stack.push_back({raw, current});
                current = &raw->body;
            } else if (kw == "next") {
                if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::For)
                    throw ParseError(lineNo, "next without for");
                if (!rest.empty() && !iequals(rest, stack.back().stmt->target))
                    throw ParseError(lineNo, "next " + rest + " does not match for " + stack.back().stmt->target);
                current = stack.back().current;
                stack.pop_back();
            } else if (kw == "while") {
                stmt->kind = Stmt::Kind::While;
                stmt->value = parseExpr(rest, lineNo);
                Stmt* raw = stmt.get();
                current->push_back(std::move(stmt));
                stack.push_back({raw, current});
                current = &raw->body;
            } else if (kw == "endwhile") {
                if (stack.empty() || stack.back().stmt->kind != Stmt::Kind::While)
                    throw ParseError(lineNo, "endwhile without while");
                current = stack.back().current;
                stack.pop_back();
            } else if (kw == "exit") {
                stmt->kind = Stmt::Kind::Exit;
                std::string k = lower(rest);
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
                current->push_back(std::move(stmt));
            } else if (kw == "arguments") {
                stmt->kind = Stmt::Kind::Arguments;
                for (auto& w : splitWords(rest, lineNo)) {
                    Param p;
                    std::string nm = w.raw;
                    if (!nm.empty() && nm[0] == '@') { p.byRef = true; nm = nm.substr(1); }
                    if (nm.empty() || !isIdentStart(nm[0])) throw ParseError(lineNo, "bad parameter '" + w.raw + "'");
                    for (char c : nm)
                        if (!isIdentChar(c)) throw ParseError(lineNo, "bad parameter '" + w.raw + "'");
                    p.name = nm;
                    stmt->params.push_back(p);
                }
                current->push_back(std::move(stmt));
            } else {
                if (kw.empty()) throw ParseError(lineNo, "expected a command near '" + st + "'");
                stmt->kind = Stmt::Kind::Command;
                stmt->command.name = st.substr(0, end);
                stmt->command.words = splitWords(st.substr(end), lineNo);
                current->push_back(std::move(stmt));
            }
        }
    }
    if (!stack.empty()) {
        const char* what = stack.back().stmt->kind == Stmt::Kind::If ? "if without endif"
                           : stack.back().stmt->kind == Stmt::Kind::For ? "for without next"
                                                                         : "while without endwhile";
        throw ParseError(stack.back().stmt->line, what);
    }
    script->lines = lineNo;
    return script;
}

}  // namespace vh
