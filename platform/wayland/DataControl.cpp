#include "platform/wayland/DataControl.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/x11/Selection.h"

// The generated listener helpers cast their const away.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// A compositor that takes longer than this to answer a round trip counts as gone.
constexpr auto kAnswerCap = 3s;
// An owner gets a second for the first bytes of its text and for each further chunk, so a
// huge text arrives also on a busy machine, but no transfer goes on for ever.
constexpr auto kChunkWait = 1s;
constexpr auto kLongestTransfer = 30s;
constexpr qsizetype kReadChunk = 65536;  // what a pipe holds
// A reader that takes nothing of our text for this long is dropped.
constexpr auto kStalledReader = 30s;

// Stands for the desktop in stamps: data-control does not name the owner.
constexpr WindowId kDesktopOwner = 1;

const char* const kSecretHint = "x-kde-passwordManagerHint";
// What we offer, and ask for in this order; the first two hold UTF-8 by definition, the
// others by habit, except STRING, which is Latin-1.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<qint64>(left, 0, 1 << 30));
}

ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size)
{
    const SigpipeHeldBack heldBack;
    return write(fd, data, size);
}

// An offer of a copy: the types its owner announced.
struct Offer {
    zwlr_data_control_offer_v1* proxy = nullptr;
    std::vector<QByteArray> types;

    ~Offer()
    {
        if (proxy)
            zwlr_data_control_offer_v1_destroy(proxy);
    }
    bool Has(const QByteArray& type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
    bool HasPrefix(const QByteArray& prefix) const
    {
        return std::any_of(types.begin(), types.end(), [&](const QByteArray& t) { return t.startsWith(prefix); });
    }
};

// One connection to the compositor with a data device on its seat, following the regular
// clipboard. Used by one thread at a time.
class Device {
public:
    std::function<void(const Offer&)> onSelection;  // a new copy, during a dispatch
    std::function<void()> onFinished;

    explicit Device(const char* name)
    {
        display_ = wl_display_connect(name);
        if (!display_) {
            const QByteArray shown = name ? QByteArray(name) : qgetenv("WAYLAND_DISPLAY");
            problem_ = shown.isEmpty() ? u"Wayland のデスクトップが見つかりません (WAYLAND_DISPLAY が空です)。"_s
                                       : u"Wayland のデスクトップ %1 に接続できません。"_s.arg(QString::fromLocal8Bit(shown));
            return;
        }
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        if (!Roundtrip())
            return;
        if (!manager_) {
            problem_ = u"このデスクトップはクリップボードの監視（data-control）に対応していません。"_s;
            return;
        }
        if (!seat_) {
            problem_ = u"このデスクトップにはクリップボードを持つ先 (seat) がありません。"_s;
            return;
        }
        device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
        zwlr_data_control_device_v1_add_listener(device_, &kDeviceListener, this);
        // Brings the copy the clipboard holds now.
        Roundtrip();
    }

    ~Device()
    {
        pending_.clear();
        selection_.reset();
        if (device_)
            zwlr_data_control_device_v1_destroy(device_);
        if (manager_)
            zwlr_data_control_manager_v1_destroy(manager_);
        if (seat_)
            wl_seat_destroy(seat_);
        if (registry_)
            wl_registry_destroy(registry_);
        if (display_) {
            wl_display_flush(display_);
            wl_display_disconnect(display_);
        }
    }

    bool Ready() const { return device_ && problem_.isEmpty(); }
    const QString& Problem() const { return problem_; }
    wl_display* Display() const { return display_; }
    zwlr_data_control_manager_v1* Manager() const { return manager_; }
    zwlr_data_control_device_v1* DataDevice() const { return device_; }
    const Offer* Selection() const { return selection_.get(); }
    quint64 Selections() const { return selections_; }

    // Sends what is queued; false once the connection is lost or (`wait` zero) the
    // compositor reads too slowly for now, with `*later` set.
    bool Flush(std::chrono::milliseconds wait, bool* later = nullptr)
    {
        if (!display_)
            return false;
        switch (FlushWithin(display_, wait)) {
        case Flushed::All: return true;
        case Flushed::Lost: Lost(); return false;
        case Flushed::Stalled:
            if (later)
                *later = true;
            else
                problem_ = u"デスクトップがクリップボードの要求を受け取りません。"_s;
            return false;
        }
        return false;
    }

    // Reads and handles what the compositor sent, waiting up to `wait` for it: 1 when
    // something was handled, 0 when nothing came, -1 when the connection is lost.
    int Pump(std::chrono::milliseconds wait)
    {
        if (!display_ || !problem_.isEmpty())
            return -1;
        switch (PumpEvents(display_, wait)) {
        case Pumped::Something: return 1;
        case Pumped::Nothing: return 0;
        case Pumped::Lost: return Lost();
        }
        return -1;
    }

    // Waits until the compositor has handled everything sent before, within a cap.
    bool Roundtrip()
    {
        if (!display_ || !problem_.isEmpty())
            return false;
        wl_callback* callback = wl_display_sync(display_);
        wl_callback_add_listener(callback, &kSyncListener, this);
        const quint64 mine = ++syncsSent_;
        const Clock::time_point deadline = Clock::now() + kAnswerCap;
        while (syncsDone_ < mine) {
            const int left = RemainingMs(deadline);
            const int pumped = Pump(std::chrono::milliseconds(left));
            if (pumped < 0)
                return false;
            if (pumped == 0 && left == 0) {
                problem_ = u"デスクトップが応答しません。"_s;
                return false;
            }
        }
        return true;
    }

    // Marks the connection lost (the compositor went away, or ended it for an error).
    int Lost()
    {
        if (!problem_.isEmpty())
            return -1;
        problem_ = ConnectionLostProblem(display_, u"デスクトップがクリップボードの操作を拒否しました (%1, %2)。"_s);
        return -1;
    }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Device*>(data);
        if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (!self->manager_ && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, std::min<uint32_t>(version, 2)));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};

    static void SyncDone(void* data, wl_callback* callback, uint32_t)
    {
        static_cast<Device*>(data)->syncsDone_++;
        wl_callback_destroy(callback);
    }
    static constexpr wl_callback_listener kSyncListener{&SyncDone};

    static void OfferType(void* data, zwlr_data_control_offer_v1*, const char* type)
    {
        static_cast<Offer*>(data)->types.emplace_back(type);
    }
    static constexpr zwlr_data_control_offer_v1_listener kOfferListener{&OfferType};

    std::unique_ptr<Offer> TakePending(zwlr_data_control_offer_v1* proxy)
    {
        for (auto i = pending_.begin(); i != pending_.end(); ++i) {
            if ((*i)->proxy == proxy) {
                std::unique_ptr<Offer> offer = std::move(*i);
                pending_.erase(i);
                return offer;
            }
        }
        return nullptr;
    }

    static void DataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        auto* self = static_cast<Device*>(data);
        auto offer = std::make_unique<Offer>();
        offer->proxy = proxy;
        zwlr_data_control_offer_v1_add_listener(proxy, &kOfferListener, offer.get());
        self->pending_.push_back(std::move(offer));
    }
    static void NewSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        auto* self = static_cast<Device*>(data);
        self->selections_++;
        self->selection_ = proxy ? self->TakePending(proxy) : nullptr;
        if (self->selection_ && self->onSelection)
            self->onSelection(*self->selection_);
    }
    static void Finished(void* data, zwlr_data_control_device_v1*)
    {
        auto* self = static_cast<Device*>(data);
        self->problem_ = u"デスクトップがクリップボードの監視を終えました。"_s;
        zwlr_data_control_device_v1_destroy(self->device_);
        self->device_ = nullptr;
        if (self->onFinished)
            self->onFinished();
    }
    // The primary selection (the middle button's) is not the clipboard.
    static void NewPrimary(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        if (proxy)
            static_cast<Device*>(data)->TakePending(proxy);
    }
    static constexpr zwlr_data_control_device_v1_listener kDeviceListener{&DataOffer, &NewSelection, &Finished,
                                                                           &NewPrimary};

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    std::vector<std::unique_ptr<Offer>> pending_;  // announced, not yet a selection
    std::unique_ptr<Offer> selection_;
    quint64 selections_ = 0;
    quint64 syncsSent_ = 0;
    quint64 syncsDone_ = 0;
    QString problem_;
};

// Hands one reader our text from the event loop, as fast as it takes it.
class Transfer final : public QObject {
public:
    Transfer(int fd, QByteArray data, QObject* parent)
        : QObject(parent), fd_(fd), data_(std::move(data)), notifier_(fd, QSocketNotifier::Write, this), stall_(this)
    {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Write(); });
        stall_.setSingleShot(true);
        stall_.setInterval(kStalledReader);
        connect(&stall_, &QTimer::timeout, this, [this] { Finish(); });
        stall_.start();
        Write();
    }
    ~Transfer() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    void Write()
    {
        while (fd_ >= 0 && written_ < data_.size()) {
            const ssize_t n = WriteWithoutSigpipe(fd_, data_.constData() + written_, size_t(data_.size() - written_));
            if (n > 0) {
                written_ += n;
                stall_.start();
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                return;  // the notifier calls again once the pipe has room
            } else {
                break;  // the reader went away
            }
        }
        Finish();
    }
    void Finish()
    {
        if (fd_ < 0)
            return;
        notifier_.setEnabled(false);
        stall_.stop();
        close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    QByteArray data_;
    qsizetype written_ = 0;
    QSocketNotifier notifier_;
    QTimer stall_;
};

// Our copy as the compositor offers it.
struct Source {
    zwlr_data_control_source_v1* proxy = nullptr;
    QByteArray utf8;
    QByteArray latin1;
};

std::atomic<quint64> instances{0};

class Reader final : public ClipboardReader {
public:
    explicit Reader(const QByteArray& name) : device_(name.isNull() ? nullptr : name.constData()) {}

    ClipboardContent Read() override
    {
        if (!device_.Roundtrip())
            return {};
        const Offer* offer = device_.Selection();
        if (!offer)
            return {};
        const quint64 seen = device_.Selections();
        ClipboardContent content;
        content.stamp = {kDesktopOwner, QByteArray::number(seen)};
        const char* type = nullptr;
        for (const char* candidate : kTextTypes) {
            if (offer->Has(candidate)) {
                type = candidate;
                break;
            }
        }
        // Some owners spell the charset in capitals.
        if (!type && offer->Has("text/plain;charset=UTF-8"))
            type = "text/plain;charset=UTF-8";
        if (!type)
            return content;
        const std::optional<QByteArray> bytes = Receive(*offer, type);
        if (!bytes || bytes->isEmpty())
            return content;
        content.text = std::strcmp(type, "STRING") == 0 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
        // An owner too slow to say whether its text is secret has it treated as secret.
        if (offer->Has(kSecretHint)) {
            const std::optional<QByteArray> hint = Receive(*offer, kSecretHint);
            content.secret = !hint || x11::IsSecretHint(*hint);
        }
        // The mark may belong to another copy when the clipboard changed meanwhile.
        if (!device_.Roundtrip() || device_.Selections() != seen)
            content.secret = true;
        return content;
    }

    ClipboardStamp Stamp() override
    {
        if (!device_.Roundtrip() || !device_.Selection())
            return {};
        return {kDesktopOwner, QByteArray::number(device_.Selections())};
    }

private:
    // Nothing when the owner did not answer in time or the pipe failed.
    std::optional<QByteArray> Receive(const Offer& offer, const char* type)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return std::nullopt;
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        zwlr_data_control_offer_v1_receive(offer.proxy, type, fds[1]);
        const bool sent = device_.Flush(std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerCap));
        close(fds[1]);  // the request carries a duplicate; the owner's is the only one left
        if (!sent) {
            close(fds[0]);
            return std::nullopt;
        }
        const Clock::time_point last = Clock::now() + kLongestTransfer;
        Clock::time_point deadline = std::min(Clock::now() + kChunkWait, last);
        QByteArray all;
        for (;;) {
            pollfd in{fds[0], POLLIN, 0};
            const int ready = poll(&in, 1, RemainingMs(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const qsizetype before = all.size();
            // Grown by doubling: a text of many megabytes must not be copied over and over.
            if (all.capacity() < before + kReadChunk)
                all.reserve(std::max<qsizetype>(2 * all.capacity(), before + kReadChunk));
            all.resize(before + kReadChunk);
            const ssize_t n = read(fds[0], all.data() + before, size_t(kReadChunk));
            all.resize(before + std::max<ssize_t>(n, 0));
            if (n == 0) {
                close(fds[0]);
                return all;
            }
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
            if (n > 0)
                deadline = std::min(Clock::now() + kChunkWait, last);
        }
        close(fds[0]);
        return std::nullopt;
    }

    Device device_;
};

} // namespace

struct DataControlClipboard::Impl {
    QByteArray name;  // null: $WAYLAND_DISPLAY
    Device device;
    // Every copy we make carries a type of its own that names us, so that its arrival is
    // told apart from others' whatever came between.
    QByteArray ownPrefix;
    quint64 copies = 0;
    std::vector<std::unique_ptr<Source>> sources;
    std::function<void(ClipboardChange)> onChange;
    QObject context;  // of the notices, transfers and notifiers: gone with us
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;

    explicit Impl(const char* display) : name(display), device(display)
    {
        ownPrefix = "application/x-wakuran-copy;id=" + QByteArray::number(QCoreApplication::applicationPid()) + '.' +
                    QByteArray::number(++instances) + '.';
        if (!device.Ready())
            return;
        device.onSelection = [this](const Offer& offer) {
            const bool own = offer.HasPrefix(ownPrefix);
            // Later, from the loop: the callback may set the clipboard or end the watch.
            QMetaObject::invokeMethod(&context, [this, own] {
                if (onChange)
                    onChange(ClipboardChange{own});
            }, Qt::QueuedConnection);
        };
        const int fd = wl_display_get_fd(device.Display());
        readable = new QSocketNotifier(fd, QSocketNotifier::Read, &context);
        QObject::connect(readable, &QSocketNotifier::activated, &context, [this] {
            if (device.Pump(0ms) < 0)
                Stop();
            else
                Flush();
        });
        writable = new QSocketNotifier(fd, QSocketNotifier::Write, &context);
        writable->setEnabled(false);
        QObject::connect(writable, &QSocketNotifier::activated, &context, [this] { Flush(); });
    }

    ~Impl()
    {
        // The transfers close their pipes; the sources go before the connection.
        const QObjectList children = context.children();
        qDeleteAll(children);
        for (const auto& source : sources)
            zwlr_data_control_source_v1_destroy(source->proxy);
    }

    void Stop()
    {
        if (readable)
            readable->setEnabled(false);
        if (writable)
            writable->setEnabled(false);
    }

    // Never waits: what the compositor cannot take yet goes once it can.
    void Flush()
    {
        if (!device.Ready())
            return;
        bool later = false;
        if (device.Flush(0ms, &later))
            writable->setEnabled(false);
        else if (later)
            writable->setEnabled(true);
        else
            Stop();
    }

    static void Send(void* data, zwlr_data_control_source_v1* proxy, const char* type, int32_t fd)
    {
        auto* self = static_cast<Impl*>(data);
        const auto it = std::find_if(self->sources.begin(), self->sources.end(),
                                     [&](const auto& s) { return s->proxy == proxy; });
        if (it == self->sources.end() || std::strncmp(type, self->ownPrefix.constData(), size_t(self->ownPrefix.size())) == 0) {
            close(fd);
            return;
        }
        const bool latin1 = std::strcmp(type, "STRING") == 0;
        new Transfer(fd, latin1 ? (*it)->latin1 : (*it)->utf8, &self->context);
    }
    static void Cancelled(void* data, zwlr_data_control_source_v1* proxy)
    {
        auto* self = static_cast<Impl*>(data);
        zwlr_data_control_source_v1_destroy(proxy);
        std::erase_if(self->sources, [&](const auto& s) { return s->proxy == proxy; });
    }
    static constexpr zwlr_data_control_source_v1_listener kSourceListener{&Send, &Cancelled};
};

DataControlClipboard::DataControlClipboard(const char* display) : d_(std::make_unique<Impl>(display)) {}

DataControlClipboard::~DataControlClipboard() = default;

bool DataControlClipboard::IsReady() const
{
    return d_->device.Ready();
}

QString DataControlClipboard::Problem() const
{
    return d_->device.Problem();
}

void DataControlClipboard::Watch(std::function<void(ClipboardChange)> onChange)
{
    d_->onChange = std::move(onChange);
}

void DataControlClipboard::Unwatch()
{
    d_->onChange = nullptr;
}

void DataControlClipboard::SetText(const QString& text)
{
    if (!d_->device.Ready())
        return;
    auto source = std::make_unique<Source>();
    source->utf8 = text.toUtf8();
    source->latin1 = text.toLatin1();
    source->proxy = zwlr_data_control_manager_v1_create_data_source(d_->device.Manager());
    zwlr_data_control_source_v1_add_listener(source->proxy, &Impl::kSourceListener, d_.get());
    for (const char* type : kTextTypes)
        zwlr_data_control_source_v1_offer(source->proxy, type);
    const QByteArray mark = d_->ownPrefix + QByteArray::number(++d_->copies);
    zwlr_data_control_source_v1_offer(source->proxy, mark.constData());
    zwlr_data_control_device_v1_set_selection(d_->device.DataDevice(), source->proxy);
    d_->sources.push_back(std::move(source));
    d_->Flush();
}

std::unique_ptr<ClipboardReader> DataControlClipboard::OpenReader()
{
    return std::make_unique<Reader>(d_->name);
}

} // namespace wk::wayland
