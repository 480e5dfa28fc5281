/*
 * Plays a desktop in memory, answering from fields that can be set beforehand and noting many of
 * the requests in `calls` in the order they came. Windows are looked up by id in `windows`;
 * BringToFront changes `foreground` but not `focused`, which Type compares with its target before
 * typing. Typed characters and pressed keys gather in `typed`, a paste taking its text from
 * `clipboard`. Clipboard changes queue notices while there is a watcher, and
 * DeliverClipboardChanges hands them over.
 */
#include "platform/fake/FakeDesktop.h"

using namespace Qt::StringLiterals;

namespace wk {

namespace {

QString Id(WindowId id)
{
    return QString::number(id);
}

QString KeyName(SpecialKey key)
{
    switch (key) {
    case SpecialKey::Return: return u"Return"_s;
    case SpecialKey::Tab: return u"Tab"_s;
    case SpecialKey::Paste: return u"Paste"_s;
    }
    return QString();
}

} // namespace

FakeDesktop::Window* FakeDesktop::Find(WindowId id)
{
    // The pointer leads into the list itself, so it holds only until `windows` is changed.
    for (Window& w : windows)
        if (w.id == id)
            return &w;
    return nullptr;
}

void FakeDesktop::CopyFromOtherProgram(const QString& text)
{
    clipboard = text;
    clipboardSecret = false;
    ++clipboardSerial;
    // Without a watcher nothing is queued, so someone who starts watching later does not hear of
    // this copy. The false tells it apart from SetClipboardText, which queues true.
    if (onClipboardChange_)
        pendingChanges.append(ClipboardChange{false});
}

void FakeDesktop::DeliverClipboardChanges()
{
    // Taken out before the calls, so a notice queued by the callback is left for the next delivery
    // and does not change the list being walked.
    const QList<ClipboardChange> changes = std::exchange(pendingChanges, {});
    for (const ClipboardChange& change : changes)
        if (onClipboardChange_)
            onClipboardChange_(change);
}

InstanceLock FakeDesktop::LockSingleInstance(const QString& name, std::chrono::milliseconds)
{
    calls << u"LockSingleInstance "_s + name;
    // Queued answers are used up first: with one HeldElsewhere queued and `lock` at Acquired, the
    // first call gets HeldElsewhere and the second Acquired. The wait is ignored, so a test loses
    // no time.
    return lockAnswers.isEmpty() ? lock : lockAnswers.takeFirst();
}

WindowId FakeDesktop::FindTopLevelWindow(const QString& className, const QString& title)
{
    calls << u"FindTopLevelWindow "_s + className + u' ' + title;
    // A null argument matches every window, while an empty string that is not null matches only an
    // empty class or title. The first match in list order wins.
    for (const Window& w : windows)
        if ((className.isNull() || w.className == className) && (title.isNull() || w.title == title))
            return w.id;
    return 0;
}

bool FakeDesktop::IsWindowVisible(WindowId window)
{
    const Window* w = Find(window);
    return w && w->visible;
}

bool FakeDesktop::CloseWindow(WindowId window, std::chrono::milliseconds)
{
    calls << u"CloseWindow "_s + Id(window);
    const Window* w = Find(window);
    // A window already gone counts as closed; only one that is there and refuses gives false.
    if (!w)
        return true;
    if (!w->closes)
        return false;
    windows.removeIf([window](const Window& x) { return x.id == window; });
    return true;
}

bool FakeDesktop::BringToFront(WindowId window, std::chrono::milliseconds)
{
    calls << u"BringToFront "_s + Id(window);
    const Window* w = Find(window);
    if (!w || !activationWorks)
        return false;
    foreground = WindowInfo{w->id, w->className, w->title};
    return true;
}

std::optional<WindowInfo> FakeDesktop::ForegroundWindow()
{
    return foreground;
}

QString FakeDesktop::WindowTitle(WindowId window)
{
    const Window* w = Find(window);
    return w ? w->title : QString();
}

WindowId FakeDesktop::FocusedWindow()
{
    return focused;
}

TypingResult FakeDesktop::Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape)
{
    QString text;
    for (const TypedChar& c : chars)
        text += QString::fromUcs4(&c.ch, 1);
    // Recorded before the checks, so a refused typing still shows here and in `typings`, though
    // nothing reaches `typed`.
    calls << u"Type "_s + Id(focus) + u' ' + text;
    typings.append(chars);
    TypingResult result;
    // Focus 0 is refused even when `focused` is 0 as well: no window is no target.
    if (!focus || focus != focused) {
        result.stop = TypingResult::Stop::FocusLost;
        return result;
    }
    if (modifiersHeld) {
        result.stop = TypingResult::Stop::ModifiersHeld;
        return result;
    }
    for (const TypedChar& c : chars) {
        typed += QString::fromUcs4(&c.ch, 1);
        ++result.sent;
        // The count runs over the whole of `typed`, earlier calls included, in UTF-16 units. With
        // escapeAfter 2 and nothing typed yet, "abc" stops after "ab" with `sent` at 2 when
        // stopOnEscape is set.
        if (escapeAfter >= 0 && typed.size() >= escapeAfter)
            escapeDown = true;
        // Tested after the character has gone out, so with Escape already down one character is
        // still typed.
        if (stopOnEscape && escapeDown) {
            result.stop = TypingResult::Stop::Escape;
            break;
        }
    }
    return result;
}

bool FakeDesktop::PressKey(SpecialKey key)
{
    calls << u"PressKey "_s + KeyName(key);
    if (modifiersHeld)
        return false;
    if (key == SpecialKey::Return)
        typed += u'\r';
    else if (key == SpecialKey::Tab)
        typed += u'\t';
    else
        typed += clipboard;
    return true;
}

bool FakeDesktop::IsEscapeDown()
{
    return escapeDown;
}

void FakeDesktop::ResetInputMethod()
{
    calls << u"ResetInputMethod"_s;
}

namespace {

class FakeClipboardReader final : public ClipboardReader {
public:
    explicit FakeClipboardReader(const FakeDesktop& desktop) : desktop_(desktop) {}
    ClipboardContent Read() override
    {
        if (desktop_.beforeClipboardRead)
            desktop_.beforeClipboardRead();
        return {desktop_.clipboard, desktop_.clipboardSecret, Stamp()};
    }
    ClipboardStamp Stamp() override
    {
        return {1, QByteArray::number(desktop_.clipboardSerial)};
    }

private:
    // The reader keeps no state of its own and must not outlive the desktop.
    const FakeDesktop& desktop_;
};

} // namespace

std::unique_ptr<ClipboardReader> FakeDesktop::OpenClipboardReader()
{
    return std::make_unique<FakeClipboardReader>(*this);
}

void FakeDesktop::SetClipboardText(const QString& text)
{
    calls << u"SetClipboardText "_s + text;
    clipboard = text;
    ++clipboardSerial;
    if (onClipboardChange_)
        pendingChanges.append(ClipboardChange{true});
}

void FakeDesktop::WatchClipboard(std::function<void(ClipboardChange)> onChange)
{
    calls << u"WatchClipboard"_s;
    onClipboardChange_ = std::move(onChange);
}

void FakeDesktop::UnwatchClipboard()
{
    calls << u"UnwatchClipboard"_s;
    onClipboardChange_ = nullptr;
    pendingChanges.clear();
}

void FakeDesktop::SetWindowClass(QWidget& window, const QString& className)
{
    windowClasses.insert(&window, className);
}

void FakeDesktop::SetWindowOpacity(QWidget& window, int alpha)
{
    opacities.insert(&window, alpha);
}

void FakeDesktop::SetStayOnTop(QWidget& window, bool top)
{
    calls << u"SetStayOnTop "_s + (top ? u"1"_s : u"0"_s);
    onTop.insert(&window, top);
}

QPoint FakeDesktop::PointerPosition()
{
    return pointer;
}

QString FakeDesktop::SpecialFolder(int csidl)
{
    return folders.value(csidl);
}

bool FakeDesktop::MoveFolderToTrash(const QString& path)
{
    calls << u"MoveFolderToTrash "_s + path;
    return trashWorks;
}

void FakeDesktop::PlaySound(const QString& fileName)
{
    calls << u"PlaySound "_s + fileName;
}

bool FakeDesktop::OpenHelp(const QString& fileName)
{
    calls << u"OpenHelp "_s + fileName;
    return true;
}

std::optional<FileVersion> FakeDesktop::ProgramFileVersion()
{
    return version;
}

} // namespace wk
