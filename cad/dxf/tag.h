#pragma once
// The bottom layer of the drawing store: one DXF group code and its value.
//
// A tag does not own its text: the value lives in the drawing's StringPool
// (the file as read, or text added since). Tags stay small because a large
// drawing holds millions of them.

#include <cstdint>
#include <string_view>

namespace talvo::cad {

struct Tag {
    const char* ptr = "";
    std::uint32_t len = 0;
    std::int32_t code = 0;

    Tag() = default;
    Tag(int c, std::string_view v)
        : ptr(v.data()), len(static_cast<std::uint32_t>(v.size())), code(c) {}

    std::string_view value() const { return {ptr, len}; }
};

// What kind of value a group code carries (the DXF reference's code ranges).
enum class TagKind { String, Double, Int, Handle, Binary };
TagKind KindOfCode(int code);

}  // namespace talvo::cad
