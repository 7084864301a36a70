// Objects reused from call to call (argument vectors, scopes): leased when a
// call starts, emptied and kept for the next call when the lease ends, however
// the call ends.  So a script call allocates none of them once warm.
#pragma once

#include <memory>
#include <vector>

namespace vh {

template <class T>
class Spares {
public:
    class Lease {
    public:
        explicit Lease(Spares& spares) : spares_(spares), item_(spares.take()) {}
        ~Lease() { spares_.give(item_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        T& get() const { return *item_; }

    private:
        Spares& spares_;
        std::unique_ptr<T> item_;
    };

private:
    std::unique_ptr<T> take() {
        if (spare_.empty()) return std::make_unique<T>();
        std::unique_ptr<T> item = std::move(spare_.back());
        spare_.pop_back();
        return item;
    }
    void give(std::unique_ptr<T>& item) {
        item->clear();  // what it held goes now
        if (spare_.size() < kKept) spare_.push_back(std::move(item));
    }
    static constexpr std::size_t kKept = 256;  // as deep as calls usually nest
    std::vector<std::unique_ptr<T>> spare_;
};

}  // namespace vh
