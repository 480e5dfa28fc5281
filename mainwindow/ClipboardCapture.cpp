#include "mainwindow/ClipboardCapture.h"

#include "widgets/Messages.h"
#include "settings/ConversionTable.h"
#include "store/DataModule.h"

#include <pthread.h>

using namespace Qt::StringLiterals;

namespace wk {

SerialThread::SerialThread(const char* name) : thread_([this, name] {
    // Named, so that a look at the process tells which one is busy.
    pthread_setname_np(pthread_self(), name);
    Run();
}) {}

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

// Lives on the reading thread: its own clipboard reader.
class ClipboardCapture::Reader {
public:
    explicit Reader(DesktopClipboard& clipboard) : reader_(clipboard.OpenClipboardReader()) {}

    ClipboardContent Read()
    {
        ClipboardContent content = reader_->Read();
        lastStamp_ = content.stamp;
        return content;
    }

    // The clipboard's text when it may differ from the last one read; nothing when the
    // owner and its stamp are those of that read, or nobody holds the clipboard.
    std::optional<ClipboardContent> ReadIfChanged()
    {
        const ClipboardStamp stamp = reader_->Stamp();
        if (stamp.owner == 0 || (stamp.Known() && stamp == lastStamp_))
            return std::nullopt;
        return Read();
    }

private:
    std::unique_ptr<ClipboardReader> reader_;
    ClipboardStamp lastStamp_;
};

// Lives on the storing thread: its own database connection.
class ClipboardCapture::Keeper {
public:
    Keeper() : dm_([this] { return connectionString_; }) {}
    ~Keeper() { dm_.CloseAll(); }

    CaptureOutcome Capture(const CaptureRequest& request, const ClipboardContent& content)
    {
        CaptureOutcome outcome;
        outcome.request = request;
        outcome.error = RunCatching([&] { outcome.stored = Store(request, content); });
        return outcome;
    }

    bool Missed(const QString& connectionString, const ClipboardContent& content)
    {
        bool missed = false;
        RunCatching([&] {
            connectionString_ = connectionString;
            missed = !content.text.isEmpty() && !content.secret && content.text != LoadClipbdMemo(dm_);
        });
        return missed;
    }

private:
    bool Store(const CaptureRequest& request, const ClipboardContent& content)
    {
        // The text and its secret mark come from one owner: a password manager's secret
        // never goes into the history or the memo.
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

    QString connectionString_;
    TDataModule1 dm_;
};

ClipboardCapture::ClipboardCapture(DesktopClipboard& clipboard, std::function<CaptureRequest()> makeRequest)
    : makeRequest_(std::move(makeRequest)), reader_(std::make_unique<Reader>(clipboard)),
      keeper_(std::make_unique<Keeper>())
{
}

ClipboardCapture::~ClipboardCapture()
{
    closing_ = true;
}

void ClipboardCapture::Changed()
{
    if (waiting_ >= kMostWaiting) {
        merged_ = true;
        return;
    }
    ++waiting_;
    const CaptureRequest request = makeRequest_();
    readThread_.Post([this, request] {
        if (closing_)
            return;
        ClipboardContent content;
        const std::optional<QString> error = RunCatching([&] { content = reader_->Read(); });
        storeThread_.Post([this, request, content, error] {
            CaptureOutcome outcome = error ? CaptureOutcome{request, false, error} : keeper_->Capture(request, content);
            QMetaObject::invokeMethod(this, [this, outcome] {
                Finished();
                Q_EMIT Captured(outcome);
            }, Qt::QueuedConnection);
        });
    });
}

void ClipboardCapture::CheckMissed(const QString& connectionString)
{
    if (waiting_ > 0 || checking_)
        return;
    checking_ = true;
    readThread_.Post([this, connectionString] {
        std::optional<ClipboardContent> content;
        RunCatching([&] { content = reader_->ReadIfChanged(); });
        auto tell = [this](bool missed) {
            QMetaObject::invokeMethod(this, [this, missed] {
                checking_ = false;
                Q_EMIT Checked(missed);
            }, Qt::QueuedConnection);
        };
        if (!content) {
            tell(false);
            return;
        }
        // Compared on the storing thread: the memo there is the last copy stored.
        storeThread_.Post([this, connectionString, content, tell] { tell(keeper_->Missed(connectionString, *content)); });
    });
}

void ClipboardCapture::Finished()
{
    --waiting_;
    if (merged_ && waiting_ < kMostWaiting) {
        merged_ = false;
        Changed();
    }
}

} // namespace wk
