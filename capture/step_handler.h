#pragma once
// The naming command's error handler around one step: a missing block is
// defined and a missing layer added before the step is repeated, the CAD's
// "skip" error skips the step, and anything else ends the command after its
// message box. The repeats are bounded, so a step that keeps failing ends
// the command with a clear message instead of running for ever.

#include <functional>
#include <string>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/report/prompter.h"

namespace talvo::capture {

// Thrown once the handler has shown its message box: the command ends.
struct CommandEnd {};

inline constexpr std::uint32_t kErrSkipStep = 0x8020004C;

class StepHandler {
public:
    static constexpr int kMaxAttempts = 3;

    StepHandler(cad::CadDoc& doc, cad::Prompter& prompter, std::function<void()> defineMissingBlock)
        : doc_(doc), prompter_(prompter), defineMissingBlock_(std::move(defineMissingBlock)) {}

    template <class F>
    void Run(F&& step) {
        for (int attempt = 1;; ++attempt) {
            try {
                step();
                return;
            } catch (const cad::CadError& e) {
                if (!Mend(e, attempt)) return;
            }
        }
    }

private:
    // True when the step is to be repeated, false when it is skipped; throws
    // CommandEnd when the command ends.
    bool Mend(const cad::CadError& e, int attempt);

    cad::CadDoc& doc_;
    cad::Prompter& prompter_;
    std::function<void()> defineMissingBlock_;
};

}  // namespace talvo::capture
