/*
 * Holds one clipboard text in memory: a copy replaces the text, raises the serial and, while
 * someone is watching, queues a change notice that waits until DeliverClipboardChanges hands it
 * over. Readers look at the fake's own fields, so one opened earlier sees later copies too.
 */
#include "platform/fake/FakeClipboard.h"

using namespace Qt::StringLiterals;

namespace wk {

void FakeClipboard::CopyFromOtherProgram(const QString& text)
{
    clipboard = text;
    clipboardSecret = false;
    ++clipboardSerial;
    if (onClipboardChange_)
        pendingChanges.append(ClipboardChange{false});
}

void FakeClipboard::DeliverClipboardChanges()
{
    // The queue is emptied first, so a notice queued by the callback waits for the next delivery.
    // The callback is tested again for each notice because it may unwatch.
    const QList<ClipboardChange> changes = std::exchange(pendingChanges, {});
    for (const ClipboardChange& change : changes)
        if (onClipboardChange_)
            onClipboardChange_(change);
}

namespace {

class FakeClipboardReader final : public ClipboardReader {
public:
    explicit FakeClipboardReader(const FakeClipboard& fake) : fake_(fake) {}
    ClipboardContent Read() override
    {
        if (fake_.beforeClipboardRead)
            fake_.beforeClipboardRead();
        return {fake_.clipboard, fake_.clipboardSecret, Stamp()};
    }
    ClipboardStamp Stamp() override
    {
        return {1, QByteArray::number(fake_.clipboardSerial)};
    }

private:
    // A reference, not a copy: the fake must outlive its readers.
    const FakeClipboard& fake_;
};

} // namespace

std::unique_ptr<ClipboardReader> FakeClipboard::OpenClipboardReader()
{
    return std::make_unique<FakeClipboardReader>(*this);
}

void FakeClipboard::SetClipboardText(const QString& text)
{
    calls << u"SetClipboardText "_s + text;
    clipboard = text;
    ++clipboardSerial;
    if (onClipboardChange_)
        pendingChanges.append(ClipboardChange{true});
}

void FakeClipboard::WatchClipboard(std::function<void(ClipboardChange)> onChange)
{
    calls << u"WatchClipboard"_s;
    onClipboardChange_ = std::move(onChange);
}

void FakeClipboard::UnwatchClipboard()
{
    calls << u"UnwatchClipboard"_s;
    onClipboardChange_ = nullptr;
    // Notices queued for the old watcher must not reach the next one.
    pendingChanges.clear();
}

} // namespace wk
