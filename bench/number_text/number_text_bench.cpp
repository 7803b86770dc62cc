// Throughput of the helpers that run for every cell of every table and
// report (FormatNumber, the print forms), for every edited value (the
// leading-number reading) and for every log line (the log trimming).
//
//   number_text_bench [iterations]   (default 2000000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cad/report/reporter.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "common/print_form.h"

namespace {

template <typename F>
void Measure(const char* name, long n, F&& body) {
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t sink = 0;
    for (long i = 0; i < n; ++i) sink += body(i);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-28s %10ld calls  %8.1f ns/call  %8.2f M/s  (%zu)\n", name, n, s * 1e9 / n, n / s / 1e6, sink);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvo;
    const long n = argc > 1 ? std::atol(argv[1]) : 2000000;

    std::vector<double> values;
    for (int i = 0; i < 4096; ++i) values.push_back((i * 7919 % 100000) / 37.0 - 1000.0);
    const std::vector<std::string> texts = {" 123.45", "1 234.5e-1", "&H7F", "abc", "-0.0125m", "  42  "};

    Measure("FormatNumber(v, 2)", n, [&](long i) { return common::FormatNumber(values[i & 4095], 2).size(); });
    Measure("FormatStation(v)", n, [&](long i) { return common::FormatStation(values[i & 4095]).size(); });
    Measure("StrForm(single)", n, [&](long i) { return common::StrForm(values[i & 4095]).size(); });
    Measure("ReadLeadingNumber", n, [&](long i) {
        return static_cast<std::size_t>(common::ReadLeadingNumber(texts[static_cast<std::size_t>(i) % texts.size()]) != 0);
    });
    std::string log;
    const std::string line(60, 'x');
    Measure("AppendToLog(60 chars)", n, [&](long) {
        cad::AppendToLog(log, line);
        return log.size();
    });
    return 0;
}
