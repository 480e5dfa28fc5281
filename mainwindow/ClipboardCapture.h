#pragma once

#include "platform/DesktopClipboard.h"
#include "store/Data.h"

#include <QObject>
#include <QString>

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
    SerialThread();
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
// a huge text, a slow owner or a storm of copies never stalls the window. Notices that
// come while a capture waits or runs are answered by one more capture, of the newest text.
class ClipboardCapture final : public QObject {
    Q_OBJECT

public:
    // `makeRequest` is asked on the window's thread when a capture starts.
    ClipboardCapture(DesktopClipboard& clipboard, std::function<CaptureRequest()> makeRequest);
    ~ClipboardCapture() override;

    void Changed();
    // Whether the clipboard holds a text that was neither stored nor recognised as ours:
    // the watch has missed a copy. The text is fetched again only when its owner or the
    // owner's time stamp differs from the last copy read. Skipped while a capture runs.
    void CheckMissed(const QString& connectionString);

Q_SIGNALS:
    void Captured(const wk::CaptureOutcome& outcome);
    void Checked(bool missed);

private:
    class Worker;
    void Start(std::function<void()> job);
    void Finished();

    std::function<CaptureRequest()> makeRequest_;
    std::unique_ptr<Worker> worker_;  // used on the thread only
    bool running_ = false;
    bool again_ = false;
    SerialThread thread_;  // last: stops before the worker goes
};

} // namespace wk
