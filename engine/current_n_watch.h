#pragma once
// Whether a design routine set the current Manning n. Some ways through a
// design never set it (an existing pipe, a choice that finds no size); a
// result taken again must then leave n as it stands instead of putting
// back the value n had when the result was made.

#include <bit>
#include <cstdint>

namespace talvo::engine {

class CurrentNWatch {
public:
    // n holds a marker no routine computes while the watch runs; every
    // routine sets n before it reads it.
    explicit CurrentNWatch(double& n) : n_(n), before_(n) { n_ = Marker(); }
    ~CurrentNWatch() { Settle(); }
    CurrentNWatch(const CurrentNWatch&) = delete;
    CurrentNWatch& operator=(const CurrentNWatch&) = delete;

    // Whether the routine set n; when it did not, n has its value back.
    bool Settle() {
        if (!IsMarker(n_)) return true;
        n_ = before_;
        return false;
    }

private:
    static constexpr std::uint64_t kMarkerBits = 0x7FF80000DEADBEEFULL;   // a quiet NaN
    static double Marker() { return std::bit_cast<double>(kMarkerBits); }
    static bool IsMarker(double v) { return std::bit_cast<std::uint64_t>(v) == kMarkerBits; }
    double& n_;
    double before_;
};

}  // namespace talvo::engine
