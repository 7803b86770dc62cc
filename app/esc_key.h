#pragma once
// Reads whether the Esc key is held at this moment, straight from the X
// server's key map: commands never give the event loop a turn, so key events
// queued for the window cannot be seen while one runs.

namespace talvo::app {

class EscKeyReader {
public:
    EscKeyReader();
    ~EscKeyReader();
    EscKeyReader(const EscKeyReader&) = delete;
    EscKeyReader& operator=(const EscKeyReader&) = delete;

    // False when no X display is reachable (the offscreen platform, Wayland
    // without XWayland): then Esc is never seen.
    bool Available() const { return display_ != nullptr; }
    bool EscHeld();

private:
    void* display_ = nullptr;   // Display*
    unsigned escCode_ = 0;      // key code of Esc on that display
};

}  // namespace talvo::app
