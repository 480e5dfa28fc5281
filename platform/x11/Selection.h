#pragma once

#include "platform/x11/XConnection.h"

#include <QString>

#include <chrono>

namespace wk::x11 {

// Counts the clipboard's changes as the X server announces them on this connection, so that
// a copy can be recognised again without asking its owner (which may not say when it
// took the clipboard). Without the XFixes extension nothing is counted.
class ClipboardNotices {
public:
    // Asks for the notices on `x`; false when the server cannot give them.
    bool Watch(XConnection& x);
    // Counts the notices queued so far; call after a round trip, so that every change the
    // server made before it is among them.
    void Take(XConnection& x);
    // The number of changes seen, as a stamp's time; empty when not watching.
    QByteArray Generation() const;

private:
    int eventBase_ = -1;
    quint64 changes_ = 0;
};

struct ClipboardRead {
    QString text;
    bool secret = false;
    XId owner = 0;
    QByteArray time;  // the changes counted so far, else the owner's TIMESTAMP; empty when unknown
};
// The text and the password manager's secret mark, both from one owner: when the owner
// changed while they were read, or did not say in time whether the text is secret, the
// text counts as secret, since its mark may have come from someone else.
ClipboardRead ReadClipboardWithMark(XConnection& x, std::chrono::milliseconds timeout,
                                    ClipboardNotices* notices = nullptr);

// The owner and when it took the clipboard, without the text: one round trip where the
// notices are counted, else the owner is asked (a mute one costs at most `timeout`).
ClipboardRead ReadClipboardStamp(XConnection& x, std::chrono::milliseconds timeout,
                                 ClipboardNotices* notices = nullptr);

// Whether a password manager's hint ("x-kde-passwordManagerHint") marks a copy as secret.
bool IsSecretHint(const QByteArray& hint);

} // namespace wk::x11
