// The language's value: a vector of numbers (real or complex) or of strings,
// optionally carrying an x (reference) vector, units and divisions.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vh {

class Value {
public:
    enum class Type { Number, String };

    Value() = default;
    static Value number(double v);
    static Value complex(std::complex<double> v);
    static Value text(std::string s);
    static Value numbers(std::vector<double> v);
    static Value complexes(std::vector<double> re, std::vector<double> im);
    static Value texts(std::vector<std::string> v);
    static Value emptyText() { Value v; v.type_ = Type::String; return v; }

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::String; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isComplex() const { return type_ == Type::Number && !im_.empty(); }
    std::size_t size() const { return isString() ? str_.size() : re_.size(); }
    bool empty() const { return size() == 0; }

    // Element access; callers check bounds.
    double real(std::size_t i) const { return re_[i]; }
    double imag(std::size_t i) const { return im_.empty() ? 0.0 : im_[i]; }
    const std::string& str(std::size_t i) const { return str_[i]; }
    // Element i as text: strings as they are, numbers formatted.
    std::string textAt(std::size_t i) const;
    // Element i as a number: numbers as they are, strings read like Val.
    // Returns false when a string element is not a number.
    bool numberAt(std::size_t i, double& out) const;

    const std::vector<double>& reals() const { return re_; }
    const std::vector<double>& imags() const { return im_; }
    const std::vector<std::string>& strs() const { return str_; }
    std::vector<double>& reals() { return re_; }
    std::vector<double>& imags() { return im_; }
    std::vector<std::string>& strs() { return str_; }

    Value element(std::size_t i) const;
    void setElement(std::size_t i, const Value& v);  // grows the vector when needed
    void append(const Value& v);

    // Attributes carried along with the data.
    std::shared_ptr<const Value> x;       // reference (x) vector, or null
    std::string units;                    // units or physical type
    std::vector<std::size_t> divisions;   // start index of each division

private:
    Type type_ = Type::Number;
    std::vector<double> re_;
    std::vector<double> im_;  // empty when real, else the same size as re_
    std::vector<std::string> str_;
};

// How numbers print in Echo, in braces and when joined to strings.
std::string formatNumber(double v);
std::string formatComplex(double re, double im);
// Reads a number the way Val does: optional sign, digits, decimal point,
// exponent, and an engineering suffix (f p n u m k meg g t).  Surrounding
// blanks are allowed; anything else makes it fail.
bool parseNumber(const std::string& text, double& out);
// Reads the number at the start of a text (after blanks) with its suffix and
// unit letters, whatever follows; `end` gets where it stopped.  False when the
// text does not start with a number.
bool parseLeadingNumber(const std::string& text, double& out, std::size_t* end = nullptr);

// Case-insensitive comparison and folding of ASCII strings.
std::string lower(std::string s);
bool iequals(const std::string& a, const std::string& b);

}  // namespace vh
