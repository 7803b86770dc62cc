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
    // Whether the next large chunk is made and its front faulted in.
    bool SpareReady() const;
    // Moves the next large chunk to the chunks in use; `size` is set to its size.
    char* TakeSpare(std::size_t& size);

    // A chunk mapped on its own, of whole huge pages (see MakeSpare).
    struct LargeChunk {
        void* p;
        std::size_t size;
        ~LargeChunk();
    };
    static std::unique_ptr<LargeChunk> MakeLargeChunk(std::size_t size);
    // Makes the next large chunk, of `size`, and has it faulted in ahead
    // (none when the system gives no room).
    void MakeSpare(std::size_t size);
    // Large chunks grow with the pool, to a quarter of what it holds.
    static std::size_t LargeChunkSize(std::size_t kept);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<LargeChunk>> large_;
    std::unique_ptr<LargeChunk> spare_;   // the next large chunk, being faulted in
    std::vector<std::unique_ptr<std::string>> texts_;
    char* cursor_ = nullptr;
    std::size_t left_ = 0;
    std::size_t kept_ = 0;   // bytes in chunks so far
};

}  // namespace talvo::cad
