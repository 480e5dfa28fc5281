#pragma once

#include "platform/DesktopClipboard.h"
#include "platform/fake/FakeSession.h"

#include <QList>

namespace wk {

// A clipboard holding the session's `clipboard` text; its change notices wait in
// `pendingChanges` until delivered, as they wait for the event loop.
class FakeClipboard : public virtual DesktopClipboard, public virtual FakeSession {
public:
    bool clipboardSecret = false;
    // The clipboard's stamp: a new copy gets a new one. Readers run on another thread:
    // change the clipboard only while no capture is under way.
    int clipboardSerial = 0;
    // Called on the reader's thread before each read, so a test can hold a read back.
    std::function<void()> beforeClipboardRead;

    QList<ClipboardChange> pendingChanges;
    void CopyFromOtherProgram(const QString& text);
    void DeliverClipboardChanges();
    bool IsWatchingClipboard() const { return static_cast<bool>(onClipboardChange_); }

    std::unique_ptr<ClipboardReader> OpenClipboardReader() override;
    void SetClipboardText(const QString& text) override;
    void WatchClipboard(std::function<void(ClipboardChange)> onChange) override;
    void UnwatchClipboard() override;

private:
    std::function<void(ClipboardChange)> onClipboardChange_;
};

} // namespace wk
