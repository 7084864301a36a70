#include "value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vh {

Value Value::number(double v) { Value r; r.re_.push_back(v); return r; }

Value Value::complex(std::complex<double> v) {
    Value r;
    r.re_.push_back(v.real());
    r.im_.push_back(v.imag());
    return r;
}

Value Value::text(std::string s) {
    Value r;
    r.type_ = Type::String;
    r.str_.push_back(std::move(s));
    return r;
}

Value Value::numbers(std::vector<double> v) { Value r; r.re_ = std::move(v); return r; }

Value Value::complexes(std::vector<double> re, std::vector<double> im) {
    Value r;
    r.re_ = std::move(re);
    r.im_ = std::move(im);
    r.im_.resize(r.re_.size(), 0.0);
    return r;
}

Value Value::texts(std::vector<std::string> v) {
    Value r;
    r.type_ = Type::String;
    r.str_ = std::move(v);
    return r;
}

std::string Value::textAt(std::size_t i) const {
    if (isString()) return str_[i];
    if (!im_.empty()) return formatComplex(re_[i], im_[i]);
    return formatNumber(re_[i]);
}

bool Value::numberAt(std::size_t i, double& out) const {
    if (isNumber()) { out = re_[i]; return true; }
    return parseNumber(str_[i], out);
}

Value Value::element(std::size_t i) const {
    Value r;
    r.type_ = type_;
    if (isString()) {
        r.str_.push_back(str_[i]);
    } else {
        r.re_.push_back(re_[i]);
        if (!im_.empty()) r.im_.push_back(im_[i]);
    }
    return r;
}

void Value::setElement(std::size_t i, const Value& v) {
    if (v.isString() != isString()) {
        // Assigning across types converts the whole vector to the new type.
        if (v.isString()) {
            std::vector<std::string> s;
            for (std::size_t k = 0; k < size(); ++k) s.push_back(textAt(k));
            *this = texts(std::move(s));
        } else {
            std::vector<double> n(size(), 0.0);
            for (std::size_t k = 0; k < size(); ++k) numberAt(k, n[k]);
            *this = numbers(std::move(n));
        }
    }
    if (isString()) {
        if (i >= str_.size()) str_.resize(i + 1);
        str_[i] = v.str_.empty() ? std::string() : v.str_[0];
        return;
    }
    if (i >= re_.size()) {
        re_.resize(i + 1, 0.0);
        if (!im_.empty()) im_.resize(i + 1, 0.0);
    }
    re_[i] = v.re_.empty() ? 0.0 : v.re_[0];
    if (v.isComplex() && im_.empty()) im_.assign(re_.size(), 0.0);
    if (!im_.empty()) im_[i] = v.isComplex() ? v.im_[0] : 0.0;
}

void Value::append(const Value& v) {
    if (size() == 0 && v.isString() != isString()) {
        type_ = v.type_;
    }
    if (isString()) {
        for (std::size_t k = 0; k < v.size(); ++k) str_.push_back(v.textAt(k));
        return;
    }
    if (v.isString()) {
        Value conv;
        std::vector<std::string> s;
        for (std::size_t k = 0; k < size(); ++k) s.push_back(textAt(k));
        for (std::size_t k = 0; k < v.size(); ++k) s.push_back(v.str_[k]);
        *this = texts(std::move(s));
        return;
    }
    if (v.isComplex() && im_.empty()) im_.assign(re_.size(), 0.0);
    for (std::size_t k = 0; k < v.size(); ++k) {
        re_.push_back(v.re_[k]);
        if (!im_.empty()) im_.push_back(v.imag(k));
    }
}

std::string formatNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (v == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string formatComplex(double re, double im) {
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
    double value = std::strtod(text.substr(start, i - start).c_str(), nullptr);
    // Engineering suffix, then any letters (units) are ignored.
    std::string rest;
    while (i < n && std::isalpha(static_cast<unsigned char>(text[i]))) {
        rest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
        ++i;
    }
    if (!rest.empty()) {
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
    if (end) *end = i;
    out = value;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace vh
