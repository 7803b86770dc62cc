#pragma once
// Whether a routine wrote a value. Some ways through a design never set
// some values (an existing pipe sets no Manning n, a choice that finds no
// size computes no depth); a result taken again must then leave such a
// value as it stands instead of putting back the value it had when the
// result was made.

#include <bit>
#include <type_traits>
#include <cstdint>

namespace talvo::engine {

template <class T>
class WriteWatch {
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

public:
    // The value holds a marker no routine computes (a quiet NaN of its own)
    // while the watch runs; the routines watched write such a value before
    // they read it.
    explicit WriteWatch(T& value) : value_(value), before_(value) { value_ = std::bit_cast<T>(kMarker); }
    ~WriteWatch() { Settle(); }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // Whether the routine wrote the value; when it did not, it has its
    // value back.
    bool Settle() {
        if (std::bit_cast<Bits>(value_) != kMarker) return true;
        value_ = before_;
        return false;
    }

private:
    static constexpr Bits kMarker = sizeof(T) == 8 ? static_cast<Bits>(0x7FF80000DEADBEEFULL) : static_cast<Bits>(0x7FC0BEEFU);
    T& value_;
    T before_;
};

using CurrentNWatch = WriteWatch<double>;

}  // namespace talvo::engine
