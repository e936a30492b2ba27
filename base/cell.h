#pragma once
// A value shared between the UI thread and the workers. Loads and stores are single atomic
// operations (plain moves on x86), so a reader sees either the old or the new value, never a
// torn one, and no lock is taken.
#include <atomic>

namespace rivelo {

template <class T> class Cell {
public:
    Cell(T v = T{}) noexcept : v_(v) {}
    Cell(const Cell& o) noexcept : v_(o.load()) {}
    Cell& operator=(const Cell& o) noexcept {
        store(o.load());
        return *this;
    }
    Cell& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> v_;
};

// The one rule for stored values used as table indexes: files may hold anything and we keep it
// as read (a save writes it back unchanged), but an index is always clamped into the table:
// below 0 gives the first entry, beyond the end the last. Every table lookup goes through here.
template <class V> constexpr std::size_t indexIn(V value, std::size_t size) noexcept {
    if (size == 0 || value < V{0}) {
        return 0;
    }
    const auto v = static_cast<unsigned long long>(value);
    return v >= size ? size - 1 : static_cast<std::size_t>(v);
}

} // namespace rivelo
