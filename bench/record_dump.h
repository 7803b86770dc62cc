#pragma once
// Text dumps of records for comparing two builds byte for byte: every float
// in hexadecimal, every text with its odd bytes escaped.

#include <cstdio>
#include <string_view>

namespace talvo::bench {

class Dump {
public:
    explicit Dump(std::FILE* f) : f_(f) {}
    void F(const char* name, double v) { std::fprintf(f_, " %s=%a", name, v); }
    void I(const char* name, long long v) { std::fprintf(f_, " %s=%lld", name, v); }
    void S(const char* name, std::string_view v) {
        std::fprintf(f_, " %s=\"", name);
        for (char c : v) {
            if (c >= 32 && c < 127 && c != '"' && c != '\\')
                std::fputc(c, f_);
            else
                std::fprintf(f_, "\\x%02x", static_cast<unsigned char>(c));
        }
        std::fputc('"', f_);
    }
    void Line(const char* text) { std::fprintf(f_, "%s", text); }
    void End() { std::fputc('\n', f_); }

private:
    std::FILE* f_;
};

}  // namespace talvo::bench
