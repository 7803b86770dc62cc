#pragma once
// Stable storage for the text of every tag of one drawing.
//
// The file read is kept whole; text set later is copied into chunks that
// never move, so a Tag's pointer stays valid for the drawing's life.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::cad {

class StringPool {
public:
    StringPool() = default;
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;
    StringPool(StringPool&&) = default;
    StringPool& operator=(StringPool&&) = default;

    // Takes ownership of a whole file's text; tags may point into it.
    // Returns the text, which its reader may still change in place.
    char* Adopt(std::unique_ptr<char[]> buffer);
    // The same for text already in a string (kept without a copy).
    char* Adopt(std::string text);
    // Copies text into the pool and returns the stable copy.
    std::string_view Keep(std::string_view text);

private:
    char* NewChunk(std::size_t size);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<std::string>> texts_;
    char* cursor_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace talvo::cad
