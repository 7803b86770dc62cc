#pragma once
// The log of the profile window's edits: every text goes on to the panel's
// log, and what an edit logs is also kept, so that the window shows it in
// its own message line instead of only behind itself.

#include <string>
#include <string_view>
#include <vector>

#include "cad/report/reporter.h"

namespace talvo::profile::editor {

class EditMessages : public cad::Reporter {
public:
    explicit EditMessages(cad::Reporter& panel) : panel_(panel) {}

    void LogMessage(std::string_view text) override {
        panel_.LogMessage(text);
        if (keeping_) kept_.emplace_back(text);
    }
    void SetStatus(std::string_view text) override { panel_.SetStatus(text); }
    std::string Status() const override { return panel_.Status(); }
    void SetPercentText(std::string_view text) override { panel_.SetPercentText(text); }
    void SetProgress(int value) override { panel_.SetProgress(value); }

    // From Keep() to Take(), logged texts are kept as well.
    void Keep() {
        keeping_ = true;
        kept_.clear();
    }
    std::vector<std::string> Take() {
        keeping_ = false;
        return std::move(kept_);
    }

private:
    cad::Reporter& panel_;
    bool keeping_ = false;
    std::vector<std::string> kept_;
};

}  // namespace talvo::profile::editor
