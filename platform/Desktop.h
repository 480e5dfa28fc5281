#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace wk {

// A top-level window of any program, as the X server numbers it; 0 is no window.
using WindowId = quint64;

struct WindowInfo {
    WindowId id = 0;
    QString className;  // the class half of WM_CLASS
    QString title;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

enum class InstanceLock {
    Acquired,      // this process holds the lock until it ends
    HeldElsewhere, // another process of this user holds it
    Unavailable,   // no lock could be made; carry on without the instance test
};

// One character to type and the pause after it. Tab and CR go out as the Tab and
// Return keys; a character outside the BMP is one entry, not two.
struct TypedChar {
    char32_t ch = 0;
    std::chrono::milliseconds pause{0};
    friend bool operator==(const TypedChar&, const TypedChar&) = default;
};

struct TypingResult {
    enum class Stop {
        Completed,
        Escape,        // the Escape key was down after a character
        FocusLost,     // the focus left the window's top-level window, or it vanished; nothing more was sent
        ModifiersHeld, // a modifier stayed down longer than a second; nothing more was sent
        NoKeyboard,    // no display, or no key could carry the characters
    };
    int sent = 0;     // characters delivered
    int skipped = 0;  // characters that no key can produce (lone surrogates, most controls)
    Stop stop = Stop::Completed;
    friend bool operator==(const TypingResult&, const TypingResult&) = default;
};

enum class SpecialKey { Return, Tab, Paste /* Ctrl+V */ };

// Why the clipboard changed: our own write arrives too, but never while SetClipboardText runs.
struct ClipboardChange {
    bool ownWrite = false;
};

// Which copy the clipboard holds: its owner and the time the owner took the clipboard.
// Two equal known stamps are taken for the same copy, so its text is not fetched again;
// an owner that gives a new copy the time of its last is not told apart (its change
// notice still is).
struct ClipboardStamp {
    WindowId owner = 0;
    QByteArray time;  // as the owner gives it; empty when it did not say
    bool Known() const { return owner != 0 && !time.isEmpty(); }
    friend bool operator==(const ClipboardStamp&, const ClipboardStamp&) = default;
};

struct ClipboardContent {
    QString text;
    bool secret = false;  // marked secret by a password manager: never stored
    ClipboardStamp stamp;
};

// Reads the clipboard away from the windows' thread, so that a huge text or a slow owner
// never stalls them. Made on the windows' thread, then used on one other thread only.
class ClipboardReader {
public:
    virtual ~ClipboardReader() = default;
    // The text with the password manager's secret mark, both from one owner; a text whose
    // owner changed while it was read counts as secret. Empty when there is no text or the
    // owner does not answer within a second.
    virtual ClipboardContent Read() = 0;
    // Asks only who holds the clipboard since when: cheap whatever the size of the text.
    virtual ClipboardStamp Stamp() = 0;
};

// The four numbers of the version record embedded in the program file.
using FileVersion = std::array<quint16, 4>;

// Everything the program asks of the desktop. One real implementation talks to the X server;
// the fake records calls for the tests of the windows. Waits are capped at one second.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Per-user lock `name`; wait up to `wait` for a closing holder to let go.
    virtual InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) = 0;

    // A top-level window whose class and title equal these; a null string matches any.
    virtual WindowId FindTopLevelWindow(const QString& className, const QString& title) = 0;
    // Shown or minimized; false for a withdrawn (hidden to tray) or missing window.
    virtual bool IsWindowVisible(WindowId window) = 0;
    // Asks the window to close as its own close button would; true once it is gone within `wait`.
    virtual bool CloseWindow(WindowId window, std::chrono::milliseconds wait) = 0;
    // Asks for the window to become active (un-minimizing it); true when it is active within
    // `wait`. Returns once the focus has come to rest inside it (or at `wait`), so that
    // FocusedWindow gives the window the keys will go to. False when the window is gone:
    // send nothing to it then.
    virtual bool BringToFront(WindowId window, std::chrono::milliseconds wait) = 0;
    // The active window, or nothing when none is active or it is a dock, the desktop or
    // one of this process's windows.
    virtual std::optional<WindowInfo> ForegroundWindow() = 0;
    virtual QString WindowTitle(WindowId window) = 0;
    // The window that holds the keyboard focus, 0 when none.
    virtual WindowId FocusedWindow() = 0;

    // Types into `focus` while the keyboard focus stays inside its top-level window (it may
    // move between that window's children); 0 sends nothing.
    // With `stopOnEscape` the typing ends after the character during which Escape was down.
    // An active input method is closed for the typing and reopened afterwards.
    virtual TypingResult Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape) = 0;
    // False when nothing was sent (a modifier held down, no such key).
    virtual bool PressKey(SpecialKey key) = 0;
    virtual bool IsEscapeDown() = 0;
    // Closes and reopens an active input method, dropping what it was composing.
    virtual void ResetInputMethod() = 0;

    virtual std::unique_ptr<ClipboardReader> OpenClipboardReader() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    virtual void WatchClipboard(std::function<void(ClipboardChange)> onChange) = 0;
    virtual void UnwatchClipboard() = 0;

    // Gives the window its WM_CLASS; call before it is first shown.
    virtual void SetWindowClass(QWidget& window, const QString& className) = 0;
    // 0 transparent to 255 opaque.
    virtual void SetWindowOpacity(QWidget& window, int alpha) = 0;
    // Keeps the native window (and its WM_CLASS) and its shown or hidden state, and holds
    // across hiding and showing. QWidget::windowFlags() does not reflect it.
    virtual void SetStayOnTop(QWidget& window, bool onTop) = 0;
    virtual QPoint PointerPosition() = 0;

    // The folders of store/DataFolder.h, by their traditional numbers.
    virtual QString SpecialFolder(int csidl) = 0;
    // False, with the folder left in place, when there is no trash for its file system.
    virtual bool MoveFolderToTrash(const QString& path) = 0;
    // Returns at once. A bare name is looked for beside the program; a missing file beeps.
    virtual void PlaySound(const QString& fileName) = 0;
    // A bare name is looked for beside the program; false when no viewer took it.
    virtual bool OpenHelp(const QString& fileName) = 0;
    virtual std::optional<FileVersion> ProgramFileVersion() = 0;
};

} // namespace wk
