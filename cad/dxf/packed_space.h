#pragma once
// The space flag of a packed record (cad/dxf/packed_record.h), read from its
// shape: a pass over the whole drawing asks it of every record.

#include <optional>
#include <string_view>

namespace talvo::cad {

// Whether a group 67 stands before the XData and, when the shape holds its
// value, that value as FindPackedValue gives it (read without walking the
// blob's values).
struct PackedSpace {
    bool present = false;
    std::optional<std::string_view> fixed;
};
PackedSpace PackedSpaceOf(std::string_view blob);

}  // namespace talvo::cad
