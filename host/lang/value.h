// The language's value: a vector of numbers (real or complex) or of strings,
// optionally carrying an x (reference) vector, units, a physical type and
// divisions.
//
// How it is held, so that the common cases cost no heap allocation and no copy:
// - one real number, or one text short enough for the string's own buffer,
//   is held inline;
// - anything else lives in a store shared between copies of the value and
//   copied only when one of them is written (copy on write);
// - the attributes (x vector, units, physical type, divisions) live in a block
//   of their own, shared the same way, and absent for the values that have none.
// Values are not shared between threads.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vh {

// The inline text lives in a union that only the value's own code enters when
// it holds one; GCC cannot see that and warns at some optimisation levels.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

class Value {
public:
    enum class Type : std::uint8_t { Number, String };

    Value() noexcept {}
    Value(const Value& o) : type_(o.type_), rep_(o.rep_), num_(o.num_), store_(o.store_), attrs_(o.attrs_) {
        if (rep_ == Rep::Text) new (&text_) std::string(o.text_);
    }
    Value(Value&& o) noexcept
        : type_(o.type_), rep_(o.rep_), num_(o.num_), store_(std::move(o.store_)), attrs_(std::move(o.attrs_)) {
        if (rep_ == Rep::Text) new (&text_) std::string(std::move(o.text_));
    }
    Value& operator=(const Value& o) {
        if (this != &o) {
            Value copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            this->~Value();
            new (this) Value(std::move(o));
        }
        return *this;
    }
    ~Value() {
        if (rep_ == Rep::Text) text_.~basic_string();
    }

    static Value number(double v) {
        Value r;
        r.rep_ = Rep::Num;
        r.num_ = v;
        return r;
    }
    static Value complex(std::complex<double> v);
    static Value text(std::string s);
    static Value numbers(std::vector<double> v);
    static Value complexes(std::vector<double> re, std::vector<double> im);
    // Complex numbers from alternating real and imaginary parts (an odd last
    // part is left out: callers check the count).
    static Value complexPairs(const std::vector<double>& parts);
    static Value texts(std::vector<std::string> v);
    static Value emptyText() { Value v; v.type_ = Type::String; return v; }

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::String; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isComplex() const { return rep_ == Rep::Heap && type_ == Type::Number && !store_->im.empty(); }
    std::size_t size() const {
        switch (rep_) {
            case Rep::Empty: return 0;
            case Rep::Num: case Rep::Text: return 1;
            case Rep::Heap: break;
        }
        return isString() ? store_->str.size() : store_->re.size();
    }
    bool empty() const { return size() == 0; }
    // One real number without attributes: what arithmetic on scalars takes inline.
    bool isPlainNumber() const { return rep_ == Rep::Num && !attrs_; }
    // The elements are in a store that no other value shares.
    bool ownsStore() const { return rep_ == Rep::Heap && store_.use_count() == 1; }

    // Becomes one real number without attributes.
    [[gnu::always_inline]] void setNumber(double v) {
        if (rep_ != Rep::Num) {
            *this = number(v);
            return;
        }
        num_ = v;
        type_ = Type::Number;
        if (store_) store_.reset();
        if (attrs_) attrs_.reset();
    }

    // Element access; callers check bounds.
    double real(std::size_t i) const { return rep_ == Rep::Num ? num_ : store_->re[i]; }
    double imag(std::size_t i) const { return rep_ == Rep::Heap && !store_->im.empty() ? store_->im[i] : 0.0; }
    const std::string& str(std::size_t i) const { return rep_ == Rep::Text ? text_ : store_->str[i]; }
    // The real parts in order, without a copy (null when there are none).
    const double* realData() const { return rep_ == Rep::Num ? &num_ : rep_ == Rep::Heap ? store_->re.data() : nullptr; }
    // Element i as text: strings as they are, numbers formatted.
    std::string textAt(std::size_t i) const;
    // Appends element i as text to `out`.
    void appendTextAt(std::size_t i, std::string& out) const;
    // Element i as a number: numbers as they are, strings read like Val.
    // Returns false when a string element is not a number.
    bool numberAt(std::size_t i, double& out) const;

    // The elements as vectors.  The const forms never change what the value
    // holds; the others give the value a store of its own first.
    const std::vector<double>& reals() const { materialize(); return store_->re; }
    const std::vector<double>& imags() const { materialize(); return store_->im; }
    const std::vector<std::string>& strs() const { materialize(); return store_->str; }
    std::vector<double>& reals() { return own().re; }
    std::vector<double>& imags() { return own().im; }
    std::vector<std::string>& strs() { return own().str; }

    Value element(std::size_t i) const;
    void setElement(std::size_t i, const Value& v);  // grows the vector when needed
    void append(const Value& v);
    // Appends text to a value that holds one text (`let s = s & t` in place).
    void appendToText(const Value& v);

    // Attributes carried along with the data.
    const std::shared_ptr<const Value>& x() const;  // reference (x) vector, or null
    const std::string& units() const;                // "V", "Secs"...; "" for none
    // A physical type that the units cannot tell ("Logic" for a digital
    // vector); "" when the type follows from the units.
    const std::string& physType() const;
    const std::vector<std::size_t>& divisions() const;  // start index of each division
    void setX(std::shared_ptr<const Value> x);
    void setUnits(std::string units);
    void setPhysType(std::string type);
    void setDivisions(std::vector<std::size_t> divisions);
    bool hasAttributes() const { return attrs_ != nullptr; }
    // Both hold their elements in the one shared store (one is a copy of the
    // other, neither written since); false for elements held inline.
    bool sharesElements(const Value& o) const { return rep_ == Rep::Heap && o.rep_ == Rep::Heap && store_ == o.store_; }
    // Takes all the attributes of another value (shared, not copied).
    void shareAttributes(const Value& from) { attrs_ = from.attrs_; }
    void clearAttributes() { attrs_.reset(); }

private:
    enum class Rep : std::uint8_t { Empty, Num, Text, Heap };
    struct Store {
        std::vector<double> re;
        std::vector<double> im;  // empty when real, else the same size as re
        std::vector<std::string> str;
    };
    struct Attributes {
        std::shared_ptr<const Value> x;
        std::string units;
        std::string physType;
        std::vector<std::size_t> divisions;
    };
    // Gives an inline element a copy in a store, for the const vector
    // accessors; the element stays inline and is what the value holds.
    void materialize() const;
    // Makes the store the one place the elements are, and the value's own.
    Store& own();
    Attributes& ownAttributes();
    // Holds one text inline.
    void setInlineText(std::string s);

    Type type_ = Type::Number;
    Rep rep_ = Rep::Empty;
    double num_ = 0;
    union {
        std::string text_;  // when rep_ is Text
    };
    // The elements when rep_ is Heap; for an inline element, null or a copy
    // made for the const vector accessors.
    mutable std::shared_ptr<Store> store_;
    std::shared_ptr<Attributes> attrs_;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// How numbers print in Echo, in braces and when joined to strings.
std::string formatNumber(double v);
void appendNumber(double v, std::string& out);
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
