#pragma once

#include "platform/Desktop.h"

#include <QHash>
#include <QStringList>

namespace wk {

// A desktop that answers from its fields and records every call in `calls`, one line
// each (for example "BringToFront 7", "PressKey Return", "Type 7 ab\r"), so the tests of
// the windows can check what reached the desktop and in which order.
class FakeDesktop final : public Desktop {
public:
    struct Window {
        WindowId id = 0;
        QString className;
        QString title;
        bool visible = true;
        bool closes = true;  // accepts a close request
    };

    // Answers
    InstanceLock lock = InstanceLock::Acquired;
    QList<InstanceLock> lockAnswers;  // answered first, one per call, before `lock`
    QList<Window> windows;
    std::optional<WindowInfo> foreground;
    WindowId focused = 0;          // the focus after BringToFront of a known window
    bool activationWorks = true;
    int escapeAfter = -1;          // Escape is down after this many typed characters; -1 never
    bool escapeDown = false;
    bool modifiersHeld = false;    // the user holds Ctrl: nothing is typed or pressed
    QString clipboard;
    bool clipboardSecret = false;
    // The clipboard's stamp: a new copy gets a new one. Readers run on another thread:
    // change the clipboard only while no capture is under way.
    int clipboardSerial = 0;
    // Called on the reader's thread before each read, so a test can hold a read back.
    std::function<void()> beforeClipboardRead;
    QPoint pointer;
    QHash<int, QString> folders;
    bool trashWorks = true;
    std::optional<FileVersion> version = FileVersion{4, 4, 0, 1};

    // Records
    QStringList calls;
    QString typed;                 // every typed character, Return as "\r" and Tab as "\t"
    QList<QList<TypedChar>> typings;
    QHash<const QWidget*, QString> windowClasses;
    QHash<const QWidget*, int> opacities;
    QHash<const QWidget*, bool> onTop;

    // Clipboard notices wait here until delivered, as they wait for the event loop.
    QList<ClipboardChange> pendingChanges;
    void CopyFromOtherProgram(const QString& text);
    void DeliverClipboardChanges();
    bool IsWatchingClipboard() const { return static_cast<bool>(onClipboardChange_); }

    InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) override;
    WindowId FindTopLevelWindow(const QString& className, const QString& title) override;
    bool IsWindowVisible(WindowId window) override;
    bool CloseWindow(WindowId window, std::chrono::milliseconds wait) override;
    bool BringToFront(WindowId window, std::chrono::milliseconds wait) override;
    std::optional<WindowInfo> ForegroundWindow() override;
    QString WindowTitle(WindowId window) override;
    WindowId FocusedWindow() override;
    TypingResult Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape) override;
    bool PressKey(SpecialKey key) override;
    bool IsEscapeDown() override;
    void ResetInputMethod() override;
    std::unique_ptr<ClipboardReader> OpenClipboardReader() override;
    void SetClipboardText(const QString& text) override;
    void WatchClipboard(std::function<void(ClipboardChange)> onChange) override;
    void UnwatchClipboard() override;
    void SetWindowClass(QWidget& window, const QString& className) override;
    void SetWindowOpacity(QWidget& window, int alpha) override;
    void SetStayOnTop(QWidget& window, bool onTop) override;
    QPoint PointerPosition() override;
    QString SpecialFolder(int csidl) override;
    bool MoveFolderToTrash(const QString& path) override;
    void PlaySound(const QString& fileName) override;
    bool OpenHelp(const QString& fileName) override;
    std::optional<FileVersion> ProgramFileVersion() override;

private:
    Window* Find(WindowId id);
    std::function<void(ClipboardChange)> onClipboardChange_;
};

} // namespace wk
