#pragma once
// Fixed-length text fields of the shared records. A field always holds
// exactly N characters: an assignment stores the text left-aligned, cut to N
// and padded with blanks; a field never assigned holds N NUL characters.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace talvo::model {

template <std::size_t N>
struct FixedText {
    std::array<char, N> chars{};   // NUL-filled until first assigned

    FixedText() = default;
    FixedText(std::string_view text) { Assign(text); }
    FixedText(const char* text) { Assign(text); }
    FixedText& operator=(std::string_view text) { Assign(text); return *this; }
    FixedText& operator=(const char* text) { Assign(text); return *this; }

    void Assign(std::string_view text) {
        const std::size_t n = std::min(N, text.size());
        std::copy_n(text.data(), n, chars.begin());
        std::fill(chars.begin() + static_cast<std::ptrdiff_t>(n), chars.end(), ' ');
    }
    // All N characters, trailing blanks and NULs included.
    std::string_view View() const { return {chars.data(), N}; }
    std::string Str() const { return std::string(View()); }
    // All N characters, a field never assigned read as blanks: the text as it
    // goes into a drawing, where a NUL has no place.
    std::string Blanked() const {
        std::string s = Str();
        std::replace(s.begin(), s.end(), '\0', ' ');
        return s;
    }
    // Without trailing blanks, as readers compare names.
    std::string_view Trimmed() const {
        std::string_view v = View();
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        return v;
    }
    // Without trailing blanks or NULs: the text as written out to a drawing
    // or a layer list (a field read from a file may end in NULs).
    std::string_view Content() const {
        std::string_view v = View();
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
        return v;
    }
    // Never assigned (all NUL).
    bool IsBlankTemplate() const {
        return std::all_of(chars.begin(), chars.end(), [](char c) { return c == '\0'; });
    }
    static constexpr std::size_t size() { return N; }

    friend bool operator==(const FixedText&, const FixedText&) = default;
};

}  // namespace talvo::model
