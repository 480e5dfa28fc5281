#include "mainwindow/ClipboardCapture.h"

#include "widgets/Messages.h"
#include "settings/ConversionTable.h"
#include "store/DataModule.h"

using namespace Qt::StringLiterals;

namespace wk {

SerialThread::SerialThread() : thread_([this] { Run(); }) {}

SerialThread::~SerialThread()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialThread::Post(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialThread::Run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

// Lives on the capture thread: its own clipboard reader and its own database connection.
class ClipboardCapture::Worker {
public:
    explicit Worker(DesktopClipboard& clipboard)
        : reader_(clipboard.OpenClipboardReader()), dm_([this] { return connectionString_; }) {}
    ~Worker() { dm_.CloseAll(); }

    CaptureOutcome Capture(const CaptureRequest& request)
    {
        CaptureOutcome outcome;
        outcome.request = request;
        outcome.error = RunCatching([&] { outcome.stored = Store(request); });
        return outcome;
    }

    bool Missed(const QString& connectionString)
    {
        bool missed = false;
        RunCatching([&] {
            const ClipboardStamp stamp = reader_->Stamp();
            if (stamp.Known() && stamp == lastStamp_)
                return;
            const ClipboardContent content = reader_->Read();
            lastStamp_ = content.stamp;
            connectionString_ = connectionString;
            missed = !content.text.isEmpty() && !content.secret && content.text != LoadClipbdMemo(dm_);
        });
        return missed;
    }

private:
    bool Store(const CaptureRequest& request)
    {
        // The text and its secret mark come from one owner: a password manager's secret
        // never goes into the history or the memo.
        const ClipboardContent content = reader_->Read();
        lastStamp_ = content.stamp;
        const QString& text = content.text;
        if (text.isEmpty() || content.secret)
            return false;
        connectionString_ = request.connectionString;
        if (text == LoadClipbdMemo(dm_))
            return false;
        // Our own paste is not registered; a copy made elsewhere before the paste's notice
        // was handled is someone else's text and is.
        if (request.ownText && text == *request.ownText) {
            SaveClipbdMemo(dm_, text);
            return false;
        }

        TStrTxtRec rec;
        const QString& today = request.todaysCategory;
        if (request.intoShownCategory && !request.dicName.isEmpty() && !request.cateName.isEmpty()) {
            rec.DicCD = FindDicCD(dm_, request.dicName);
            rec.CateCD = FindCateCD(dm_, rec.DicCD, request.cateName);
        } else {
            rec.DicCD = u"1"_s;
            if (CateNameIsNew(dm_, rec.DicCD, today)) {
                rec.CateCD = NextCateCD(dm_, rec.DicCD);
                InsertCate(dm_, {rec.DicCD, rec.CateCD, today, today, false});
            } else {
                rec.CateCD = FindCateCD(dm_, rec.DicCD, today);
            }
        }
        rec.SeqNo = NextSeqNoNumber(dm_, rec.DicCD, rec.CateCD);
        rec.StrTxt = request.conversionFile.isEmpty() ? text : ApplyConversionTable(text, request.conversionFile);
        InsertStrTxt(dm_, rec, request.split);
        SaveClipbdMemo(dm_, text);
        return true;
    }

    std::unique_ptr<ClipboardReader> reader_;
    QString connectionString_;
    TDataModule1 dm_;
    ClipboardStamp lastStamp_;
};

ClipboardCapture::ClipboardCapture(DesktopClipboard& clipboard, std::function<CaptureRequest()> makeRequest)
    : makeRequest_(std::move(makeRequest)), worker_(std::make_unique<Worker>(clipboard))
{
}

ClipboardCapture::~ClipboardCapture() = default;

void ClipboardCapture::Changed()
{
    if (running_) {
        again_ = true;
        return;
    }
    const CaptureRequest request = makeRequest_();
    Start([this, request] {
        const CaptureOutcome outcome = worker_->Capture(request);
        QMetaObject::invokeMethod(this, [this, outcome] {
            Finished();
            Q_EMIT Captured(outcome);
        }, Qt::QueuedConnection);
    });
}

void ClipboardCapture::CheckMissed(const QString& connectionString)
{
    if (running_)
        return;
    Start([this, connectionString] {
        const bool missed = worker_->Missed(connectionString);
        QMetaObject::invokeMethod(this, [this, missed] {
            Finished();
            Q_EMIT Checked(missed);
        }, Qt::QueuedConnection);
    });
}

void ClipboardCapture::Start(std::function<void()> job)
{
    running_ = true;
    thread_.Post(std::move(job));
}

void ClipboardCapture::Finished()
{
    running_ = false;
    if (std::exchange(again_, false))
        Changed();
}

} // namespace wk
