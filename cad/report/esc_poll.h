#pragma once
// The Esc poll of long passes: the key's state is read at the poll, not from
// queued window events, since commands never give the event loop a turn.

#include <cstdint>

namespace talvo::cad {

class EscPoll {
public:
    virtual ~EscPoll() = default;
    // At the start of a long pass, before its loop.
    virtual void Open() = 0;
    // Between two items: whether Esc is held now.
    virtual bool EscPressed() = 0;
};

class NeverEsc : public EscPoll {
public:
    void Open() override {}
    bool EscPressed() override { return false; }
};

// Answers true from poll `escAtPoll` on (counted from 1 over the object's
// life; 0 never), as a key held down from that moment would.
class ScriptedEscPoll : public EscPoll {
public:
    explicit ScriptedEscPoll(std::int64_t escAtPoll = 0) : escAtPoll_(escAtPoll) {}
    void Open() override { ++opens_; }
    bool EscPressed() override {
        ++polls_;
        return escAtPoll_ > 0 && polls_ >= escAtPoll_;
    }
    std::int64_t polls() const { return polls_; }
    std::int64_t opens() const { return opens_; }

private:
    std::int64_t escAtPoll_;
    std::int64_t polls_ = 0;
    std::int64_t opens_ = 0;
};

}  // namespace talvo::cad
