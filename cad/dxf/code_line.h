#pragma once
// A tag's code line as a save writes it: right-aligned in three columns
// ("  8", " 10", "330"), wider codes as they are, and a line end.

#include <charconv>
#include <cstring>

namespace talvo::cad {

struct CodeLineTable {
    static constexpr int kCount = 1100;
    char text[kCount][6];
    unsigned char len[kCount];
    CodeLineTable();
};
extern const CodeLineTable kCodeLineTable;

// Writes the code line at `at`, which has room for 14 bytes; returns its end.
inline char* WriteCodeLine(char* at, int code) {
    if (code >= 0 && code < CodeLineTable::kCount) {
        std::memcpy(at, kCodeLineTable.text[code], 6);   // room is kept; only len counts
        return at + kCodeLineTable.len[code];
    }
    at = std::to_chars(at, at + 12, code).ptr;
    *at++ = '\n';
    return at;
}

}  // namespace talvo::cad
