#pragma once

#include <QString>

#include <vector>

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
    // fcitx5's process as the last CloseIfOpen found it, switched or not: keys typed since
    // pass through it. Empty without fcitx5.
    std::vector<qint64> ServerProcesses() const;
    // Takes our group out of fcitx5 when a typing cut short left it there (fcitx5 or
    // Wakuran killed in the middle, the group saved in fcitx5's profile), and the user's
    // group back when ours is current. For the start of the one Wakuran of the session.
    void RemoveLeftovers();

private:
    QString userGroup_;
    qint64 serverPid_ = -1;
};

} // namespace wk
