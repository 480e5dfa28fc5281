#pragma once

#include "platform/DesktopClipboard.h"
#include "store/Data.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace wk {

// What one capture needs to know of the window, taken when it starts.
struct CaptureRequest {
    QString connectionString;
    QString todaysCategory;
    // Into the shown category (ClipSave) rather than today's clipboard category.
    bool intoShownCategory = false;
    QString dicName;
    QString cateName;
    SplitMode split;
    QString conversionFile;  // empty: no conversion
    // What our own paste put on the clipboard, when its notice is among those handled now.
    std::optional<QString> ownText;
};

struct CaptureOutcome {
    CaptureRequest request;
    bool stored = false;
    std::optional<QString> error;
};

// Jobs run one after another on a thread of their own; the destructor lets the job under
// way finish.
class SerialThread {
public:
    explicit SerialThread(const char* name);
    ~SerialThread();
    SerialThread(const SerialThread&) = delete;
    SerialThread& operator=(const SerialThread&) = delete;
    void Post(std::function<void()> job);

private:
    void Run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// Reads, converts, splits and stores copied texts away from the window's thread, so that
// a huge text, a slow owner or a storm of copies never stalls the window. Each change
// notice has its text read at once on a thread of its own, before the next copy can
// replace it, and stored in turn on another: a slow store never holds back the reading.
// Past a generous number of notices waiting, further ones are answered by one more
// capture of the newest text, so an owner storm cannot pile up work.
class ClipboardCapture final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMostWaiting = 1000;

    // `makeRequest` is asked on the window's thread when a notice comes.
    ClipboardCapture(DesktopClipboard& clipboard, std::function<CaptureRequest()> makeRequest);
    // Copies already read are stored; notices not yet read are let go.
    ~ClipboardCapture() override;

    void Changed();
    // Whether the clipboard holds a text that was neither stored nor recognised as ours:
    // the watch has missed a copy. The text is fetched again only when its owner or the
    // owner's time stamp differs from the last copy read. Skipped while a capture runs.
    void CheckMissed(const QString& connectionString);
    // Notices taken whose outcome has not yet been told.
    int Waiting() const { return waiting_; }

Q_SIGNALS:
    void Captured(const wk::CaptureOutcome& outcome);
    void Checked(bool missed);

private:
    class Reader;
    class Keeper;
    void Finished();

    std::function<CaptureRequest()> makeRequest_;
    std::unique_ptr<Reader> reader_;  // used on the reading thread only
    std::unique_ptr<Keeper> keeper_;  // used on the storing thread only
    int waiting_ = 0;                 // notices taken whose outcome has not come back
    bool merged_ = false;             // notices past the bound, owed one more capture
    bool checking_ = false;
    std::atomic<bool> closing_ = false;
    // Last, and the reading one after the storing one: it stops first, since it hands
    // its copies on to the storing thread.
    SerialThread storeThread_{"wk-clip-store"};
    SerialThread readThread_{"wk-clip-read"};
};

} // namespace wk
