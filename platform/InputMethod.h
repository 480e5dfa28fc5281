#pragma once

#include <QString>

namespace wk {

// The running input-method framework, as far as it can be switched from outside.
// fcitx5 answers on the session bus: while Wakuran types, it is switched to a group of its
// own that holds only the user's keyboard layout, whichever input context it last saw
// focused (a target's toolkit reports its focus only with its first key). Without fcitx5
// (or without a session bus) every call does nothing.
class InputMethod {
public:
    // Switches a composing input method off for every window; true when it did, so Reopen()
    // belongs.
    bool CloseIfOpen();
    // Back to the user's group, each context in the state and mode it had.
    void Reopen();
    // Close and reopen an open input method, dropping what it was composing.
    void Reset();

private:
    QString userGroup_;
};

} // namespace wk
