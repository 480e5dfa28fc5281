#pragma once

#include "platform/x11/XConnection.h"

#include <QString>

#include <chrono>

namespace wk::x11 {

struct ClipboardRead {
    QString text;
    bool secret = false;
    XId owner = 0;
    QByteArray time;  // the owner's TIMESTAMP, empty when it did not say
};
// The text and the password manager's secret mark, both from one owner: when the owner
// changed while they were read, or did not say in time whether the text is secret, the
// text counts as secret, since its mark may have come from someone else.
ClipboardRead ReadClipboardWithMark(XConnection& x, std::chrono::milliseconds timeout);

// The owner and its TIMESTAMP, without the text. A mute owner costs at most `timeout`.
ClipboardRead ReadClipboardStamp(XConnection& x, std::chrono::milliseconds timeout);

// Whether a password manager's hint ("x-kde-passwordManagerHint") marks a copy as secret.
bool IsSecretHint(const QByteArray& hint);

} // namespace wk::x11
