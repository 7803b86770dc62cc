#pragma once
// The Esc poll of a test session: never held, unless the test holds it from
// a given poll of the next command on. The polls of each command counted.
#include "cad/report/esc_poll.h"

namespace talvo::app::testing {

class EscAfter : public cad::EscPoll {
public:
    void Open() override {}
    bool EscPressed() override {
        ++polls_;
        if (left_ >= 0 && left_-- == 0) held_ = true;
        return held_;
    }
    // Held from the poll after `polls` more polls on.
    void HoldAfter(long polls) { left_ = polls; }
    // The polls since the last call; Esc released.
    long Release() {
        left_ = -1;
        held_ = false;
        const long polls = polls_;
        polls_ = 0;
        return polls;
    }

private:
    long left_ = -1;
    bool held_ = false;
    long polls_ = 0;
};

}  // namespace talvo::app::testing
