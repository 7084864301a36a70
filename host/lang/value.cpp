/*
 * Implements Value, a vector of numbers, complex numbers or texts with optional attributes, held
 * in one of three forms: a single number inline (Num), a text of at most 15 characters in an
 * inline string built in place (Text), or a heap Store of re, im and str vectors (Heap). Stores
 * and attributes are shared between copies, and own() and ownAttributes() copy them before any
 * write, so that a change never shows through another Value. An inline value may also carry a
 * store_ built by materialize() for reading; every change to the inline element drops it. Number
 * formatting, number parsing with engineering suffixes, and byte-wise case helpers complete the
 * file.
 */
#include "value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <charconv>

namespace vh {

namespace {
// Texts up to this length fit the string's own buffer: held inline, they cost no allocation.
constexpr std::size_t kInlineText = 15;
}  // namespace

Value Value::complex(std::complex<double> v) { return complexes({v.real()}, {v.imag()}); }

void Value::setInlineText(std::string s) {
    // The inline string is alive only while rep_ is Text; otherwise it must be constructed in
    // place before use.
    if (rep_ == Rep::Text) {
        text_ = std::move(s);
    } else {
        new (&text_) std::string(std::move(s));
        rep_ = Rep::Text;
    }
    // Any store built by materialize() would now hold the old element.
    store_.reset();
}

Value Value::text(std::string s) {
    Value r;
    r.type_ = Type::String;
    // "hello" (5 characters) stays inline; a 20-character text goes to a heap store.
    if (s.size() <= kInlineText) {
        r.setInlineText(std::move(s));
    } else {
        r.rep_ = Rep::Heap;
        r.store_ = std::make_shared<Store>();
        r.store_->str.push_back(std::move(s));
    }
    return r;
}

Value Value::numbers(std::vector<double> v) {
    if (v.size() == 1) return number(v[0]);
    Value r;
    // No numbers gives a default Value with no elements.
    if (v.empty()) return r;
    r.rep_ = Rep::Heap;
    r.store_ = std::make_shared<Store>();
    r.store_->re = std::move(v);
    return r;
}

Value Value::complexPairs(const std::vector<double>& parts) {
    std::vector<double> re, im;
    re.reserve(parts.size() / 2);
    im.reserve(parts.size() / 2);
    // Reads the parts as re, im pairs; with 5 parts it makes 2 complexes and drops the last part.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        re.push_back(parts[i]);
        im.push_back(parts[i + 1]);
    }
    return complexes(std::move(re), std::move(im));
}

Value Value::complexes(std::vector<double> re, std::vector<double> im) {
    Value r;
    r.rep_ = Rep::Heap;
    r.store_ = std::make_shared<Store>();
    r.store_->re = std::move(re);
    r.store_->im = std::move(im);
    // Pads im with zeros, or cuts it, to the length of re.
    r.store_->im.resize(r.store_->re.size(), 0.0);
    return r;
}

Value Value::texts(std::vector<std::string> v) {
    if (v.size() == 1) return text(std::move(v[0]));
    Value r;
    r.type_ = Type::String;
    if (v.empty()) return r;
    r.rep_ = Rep::Heap;
    r.store_ = std::make_shared<Store>();
    r.store_->str = std::move(v);
    return r;
}

void Value::materialize() const {
    // Only builds a store mirroring the inline element; rep_ is left unchanged, so the inline
    // element remains the one that is written.
    if (rep_ == Rep::Heap || store_) return;
    auto s = std::make_shared<Store>();
    if (rep_ == Rep::Num) s->re.push_back(num_);
    else if (rep_ == Rep::Text) s->str.push_back(text_);
    store_ = std::move(s);
}

Value::Store& Value::own() {
    // An inline element moves into a new store; the inline string is destroyed by hand because
    // rep_ no longer marks it as alive.
    if (rep_ != Rep::Heap) {
        auto s = std::make_shared<Store>();
        if (rep_ == Rep::Num) s->re.push_back(num_);
        if (rep_ == Rep::Text) {
            s->str.push_back(std::move(text_));
            text_.~basic_string();
        }
        store_ = std::move(s);
        rep_ = Rep::Heap;
    } else if (store_.use_count() > 1) {
        store_ = std::make_shared<Store>(*store_);
    }
    return *store_;
}

std::string Value::textAt(std::size_t i) const {
    if (isString()) return str(i);
    // A complex element prints as "(1-2j)"; see formatComplex.
    if (isComplex()) return formatComplex(store_->re[i], store_->im[i]);
    return formatNumber(real(i));
}

void Value::appendTextAt(std::size_t i, std::string& out) const {
    if (isString()) out += str(i);
    else if (isComplex()) out += formatComplex(store_->re[i], store_->im[i]);
    else appendNumber(real(i), out);
}

bool Value::numberAt(std::size_t i, double& out) const {
    if (isNumber()) { out = real(i); return true; }
    // A text must parse whole; on failure `out` is left as it was.
    return parseNumber(str(i), out);
}

Value Value::element(std::size_t i) const {
    if (isString()) return text(str(i));
    if (isComplex()) return complexes({store_->re[i]}, {store_->im[i]});
    return number(real(i));
}

void Value::setElement(std::size_t i, const Value& v) {
    if (v.isString() != isString()) {
        // Assigning across types converts the whole vector to the new type.
        Value conv;
        if (v.isString()) {
            std::vector<std::string> s;
            for (std::size_t k = 0; k < size(); ++k) s.push_back(textAt(k));
            conv = texts(std::move(s));
        } else {
            std::vector<double> n(size(), 0.0);
            for (std::size_t k = 0; k < size(); ++k) numberAt(k, n[k]);
            conv = numbers(std::move(n));
        }
        conv.attrs_ = std::move(attrs_);
        *this = std::move(conv);
    }
    // The inline shortcut covers only index 0 of a value with at most one element; a text over 15
    // characters or a complex element goes on to the heap store.
    if (i == 0 && size() <= 1 && rep_ != Rep::Heap) {
        // One element held inline stays inline.
        if (isString() && (v.empty() || v.str(0).size() <= kInlineText)) {
            setInlineText(v.empty() ? std::string() : v.str(0));
            return;
        }
        if (isNumber() && !v.isComplex()) {
            rep_ = Rep::Num;
            num_ = v.empty() ? 0.0 : v.real(0);
            store_.reset();
            return;
        }
    }
    Store& s = own();
    if (isString()) {
        if (i >= s.str.size()) s.str.resize(i + 1);
        s.str[i] = v.empty() ? std::string() : v.str(0);
        return;
    }
    // Writing past the end grows the vector with zeros (or empty texts): with size 2, setting
    // index 4 makes elements 2 and 3 zero.
    if (i >= s.re.size()) {
        s.re.resize(i + 1, 0.0);
        if (!s.im.empty()) s.im.resize(i + 1, 0.0);
    }
    s.re[i] = v.empty() ? 0.0 : v.real(0);
    // A complex written into a real vector first gives every element an imaginary part of 0.
    if (v.isComplex() && s.im.empty()) s.im.assign(s.re.size(), 0.0);
    if (!s.im.empty()) s.im[i] = v.isComplex() ? v.imag(0) : 0.0;
}

void Value::append(const Value& v) {
    // An empty value takes the type of what is appended, so its first append decides the type.
    if (size() == 0 && v.isString() != isString()) type_ = v.type_;
    if (v.empty()) return;
    if (size() == 0 && !v.attrs_) {
        // Appending to nothing: share the other's elements.
        std::shared_ptr<Attributes> mine = std::move(attrs_);
        *this = v;
        attrs_ = std::move(mine);
        return;
    }
    if (isString()) {
        Store& s = own();
        // Numbers appended to a text vector are formatted with textAt.
        for (std::size_t k = 0; k < v.size(); ++k) s.str.push_back(v.textAt(k));
        return;
    }
    // Numbers followed by texts turn the whole vector into texts.
    if (v.isString()) {
        std::vector<std::string> s;
        for (std::size_t k = 0; k < size(); ++k) s.push_back(textAt(k));
        for (std::size_t k = 0; k < v.size(); ++k) s.push_back(v.str(k));
        Value conv = texts(std::move(s));
        conv.attrs_ = std::move(attrs_);
        *this = std::move(conv);
        return;
    }
    Store& s = own();
    if (v.isComplex() && s.im.empty()) s.im.assign(s.re.size(), 0.0);
    for (std::size_t k = 0; k < v.size(); ++k) {
        s.re.push_back(v.real(k));
        if (!s.im.empty()) s.im.push_back(v.imag(k));
    }
}

void Value::appendToText(const Value& v) {
    // Appends the first element of v, as text, onto the first text element. "abc" plus "def" stays
    // inline, since the result has no more than 15 characters.
    if (rep_ == Rep::Text) {
        // The materialized store would no longer match the text after this append.
        store_.reset();
        if (v.isString() && text_.size() + v.str(0).size() <= kInlineText) {
            text_ += v.str(0);
            return;
        }
    }
    Store& s = own();
    v.appendTextAt(0, s.str[0]);
}

namespace {
// Shared empty defaults, returned by reference when a value has no attributes, so the accessors
// allocate nothing.
const std::shared_ptr<const Value> kNoX;
const std::string kNoUnits;
const std::vector<std::size_t> kNoDivisions;
}  // namespace

const std::shared_ptr<const Value>& Value::x() const { return attrs_ ? attrs_->x : kNoX; }
const std::string& Value::units() const { return attrs_ ? attrs_->units : kNoUnits; }
const std::string& Value::physType() const { return attrs_ ? attrs_->physType : kNoUnits; }
const std::vector<std::size_t>& Value::divisions() const { return attrs_ ? attrs_->divisions : kNoDivisions; }

Value::Attributes& Value::ownAttributes() {
    if (!attrs_) attrs_ = std::make_shared<Attributes>();
    else if (attrs_.use_count() > 1) attrs_ = std::make_shared<Attributes>(*attrs_);
    return *attrs_;
}

void Value::setX(std::shared_ptr<const Value> x) {
    // Clearing an attribute on a value without attributes allocates nothing.
    if (!x && !attrs_) return;
    ownAttributes().x = std::move(x);
}

void Value::setUnits(std::string units) {
    if (units.empty() && !attrs_) return;
    ownAttributes().units = std::move(units);
}

void Value::setPhysType(std::string type) {
    if (type.empty() && !attrs_) return;
    ownAttributes().physType = std::move(type);
}

void Value::setDivisions(std::vector<std::size_t> divisions) {
    if (divisions.empty() && !attrs_) return;
    ownAttributes().divisions = std::move(divisions);
}

void appendNumber(double v, std::string& out) {
    // NaN, infinities and both zeros are written directly; -0.0 prints as "0".
    if (std::isnan(v)) { out += "NaN"; return; }
    if (std::isinf(v)) { out += v > 0 ? "Inf" : "-Inf"; return; }
    if (v == 0) { out += '0'; return; }
    char buf[64];
    std::to_chars_result r;
    // 42.0 prints as "42". Non-whole numbers and whole numbers of magnitude 1e10 or more use 10
    // significant digits: 0.1 gives "0.1", and 1e10 gives "1e+10".
    if (v == std::trunc(v) && std::fabs(v) < 1e10) {
        // Whole numbers print as %.10g prints them, without its cost.
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    } else {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    }
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

std::string formatNumber(double v) {
    std::string s;
    appendNumber(v, s);
    return s;
}

std::string formatComplex(double re, double im) {
    // A zero imaginary part prints as a plain real: (3, 0) gives "3", and (1, -2) gives "(1-2j)".
    if (im == 0) return formatNumber(re);
    std::string s = "(" + formatNumber(re) + (im < 0 ? "-" : "+") + formatNumber(std::fabs(im)) + "j)";
    return s;
}

bool parseNumber(const std::string& text, double& out) {
    std::size_t end = 0;
    double value = 0;
    if (!parseLeadingNumber(text, value, &end)) return false;
    while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end != text.size()) return false;
    out = value;
    return true;
}

bool parseLeadingNumber(const std::string& text, double& out, std::size_t* end) {
    // Leading spaces and a sign are allowed, and the mantissa needs at least one digit. An
    // exponent is taken only when a digit follows its letter, so in "2e" the e is read as a unit
    // letter and the result is 2.
    std::size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    // strtod sees only the span that was checked, so trailing letters cannot affect it.
    double value = std::strtod(text.substr(start, i - start).c_str(), nullptr);
    // Engineering suffix, then any letters (units) are ignored.
    std::string rest;
    while (i < n && std::isalpha(static_cast<unsigned char>(text[i]))) {
        rest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
        ++i;
    }
    if (!rest.empty()) {
        // "meg" is tested before the single letters because it also begins with m: "1meg" gives
        // 1e6, while "1mV" gives 1e-3. Unknown letters leave the value unchanged.
        if (rest.compare(0, 3, "meg") == 0) value *= 1e6;
        else switch (rest[0]) {
            case 'f': value *= 1e-15; break;
            case 'p': value *= 1e-12; break;
            case 'n': value *= 1e-9; break;
            case 'u': value *= 1e-6; break;
            case 'm': value *= 1e-3; break;
            case 'k': value *= 1e3; break;
            case 'g': value *= 1e9; break;
            case 't': value *= 1e12; break;
            default: break;
        }
    }
    // `end` points past any suffix letters as well.
    if (end) *end = i;
    out = value;
    return true;
}

std::string lower(std::string s) {
    // Lower-cases byte by byte with std::tolower.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares byte by byte, ignoring case; texts of different lengths never match.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace vh
