#pragma once
// A manhole name's eight characters as one number, for hashing and exact
// comparison of names.

#include <cstdint>
#include <cstring>

#include "model/fixed_text.h"

namespace talvo::engine {

inline std::uint64_t NameKey(const model::FixedText<8>& name) {
    std::uint64_t k = 0;
    std::memcpy(&k, name.chars.data(), sizeof k);
    return k;
}

}  // namespace talvo::engine
