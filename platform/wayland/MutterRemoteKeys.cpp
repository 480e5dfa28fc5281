#include "platform/wayland/MutterRemoteKeys.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk::wayland {

namespace {

constexpr int kTimeoutMs = 1500;
// From Ctrl+V until the window has fetched the text; a busy GTK window takes its time.
constexpr auto kPasteCap = std::chrono::seconds(5);
constexpr auto kReadCap = std::chrono::seconds(1);
// How long a new clipboard text waits for the compositor to take its own copy.
constexpr auto kKeeperCap = std::chrono::milliseconds(500);
// How long a Ctrl+V waits for a copy just made to reach the desktop's clipboard.
constexpr auto kOwnerCap = std::chrono::seconds(1);
// Bounds of the wait for a window to insert a text it fetched.
constexpr std::chrono::steady_clock::duration kInsertMin = std::chrono::milliseconds(20);
constexpr std::chrono::steady_clock::duration kInsertMax = std::chrono::milliseconds(500);
const QString kService = u"org.gnome.Mutter.RemoteDesktop"_s;
const QString kSessionInterface = u"org.gnome.Mutter.RemoteDesktop.Session"_s;
const QStringList kTextTypes = {u"text/plain;charset=utf-8"_s, u"text/plain"_s, u"UTF8_STRING"_s, u"STRING"_s,
                                u"TEXT"_s};

// evdev codes, as the remote input takes them.
constexpr quint32 kLeftControl = 29;
constexpr quint32 kV = 47;
constexpr quint32 kTabCode = 15;
constexpr quint32 kEnter = 28;

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// What the clipboard offers while we own it, handed out when a window asks; shared with
// the thread that answers the compositor.
struct ClipboardOffer {
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray text;
    int served = 0;           // texts handed out so far
    int generation = 0;       // which text is offered: one more with each
    int fetched = 0;          // how often this generation's text was handed out
    bool keeperSeen = false;  // the compositor takes a copy of each new text
    std::chrono::steady_clock::time_point asked;  // when the last one was asked for
    bool sessionOwns = false;  // the clipboard is ours (the compositor says so)
    int ownerChanges = 0;      // changes of the clipboard's owner, ours included
};

class SelectionServer final : public QObject {
    Q_OBJECT
public:
    SelectionServer(QDBusConnection bus, QString session, ClipboardOffer& offer)
        : bus_(std::move(bus)), session_(std::move(session)), offer_(offer)
    {
    }

public Q_SLOTS:
    void Transfer(const QString&, uint serial)
    {
        QByteArray text;
        int generation = 0;
        {
            std::lock_guard lock(offer_.mutex);
            text = offer_.text;
            generation = offer_.generation;
            offer_.asked = std::chrono::steady_clock::now();
        }
        QDBusMessage ask = QDBusMessage::createMethodCall(kService, session_, kSessionInterface, u"SelectionWrite"_s);
        ask.setArguments({serial});
        const QDBusMessage reply = bus_.call(ask, QDBus::Block, kTimeoutMs);
        bool written = false;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            written = fd.isValid() && WriteAll(fd.fileDescriptor(), text);
        }
        QDBusMessage done = QDBusMessage::createMethodCall(kService, session_, kSessionInterface,
                                                           u"SelectionWriteDone"_s);
        done.setArguments({serial, written});
        bus_.call(done, QDBus::Block, kTimeoutMs);
        {
            std::lock_guard lock(offer_.mutex);
            if (written) {
                ++offer_.served;
                // A request for a text replaced meanwhile is no one's fetch of this one.
                if (generation == offer_.generation)
                    ++offer_.fetched;
            }
        }
        offer_.changed.notify_all();
    }

    // Returns once the calls queued before it are answered.
    void Settle() {}

    void OwnerChanged(const QVariantMap& options)
    {
        {
            std::lock_guard lock(offer_.mutex);
            offer_.sessionOwns = options.value(u"session-is-owner"_s).toBool();
            ++offer_.ownerChanges;
        }
        offer_.changed.notify_all();
    }

private:
    QDBusConnection bus_;
    QString session_;
    ClipboardOffer& offer_;
};

struct MutterRemoteKeys::Impl {
    QString problem;
    int changesAtLastUse = 0;  // the owner changes seen when we last typed or pasted
    QString connectionName;
    std::optional<QDBusConnection> bus;
    QString session;
    ClipboardOffer offer;
    QThread answering;
    SelectionServer* server = nullptr;

    QDBusMessage Call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, session, kSessionInterface, method);
        message.setArguments(arguments);
        return bus->call(message, QDBus::Block, kTimeoutMs);
    }

    void NoteUse()
    {
        QMetaObject::invokeMethod(server, &SelectionServer::Settle, Qt::BlockingQueuedConnection);
        std::lock_guard lock(offer.mutex);
        changesAtLastUse = offer.ownerChanges;
    }

    // A copy just made on Xwayland (Wakuran's own, on this thread) becomes the desktop's
    // clipboard only once its owner has told the compositor what it holds: until then a
    // Ctrl+V pastes the clipboard from before. The owner answers from the event loop.
    void WaitForNewCopy()
    {
        const bool ownThread = QCoreApplication::instance()
                               && QThread::currentThread() == QCoreApplication::instance()->thread();
        const auto deadline = std::chrono::steady_clock::now() + kOwnerCap;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::unique_lock lock(offer.mutex);
                if (offer.ownerChanges != changesAtLastUse && !offer.sessionOwns)
                    return;
                if (!ownThread) {
                    offer.changed.wait_for(lock, std::chrono::milliseconds(10));
                    continue;
                }
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool Key(quint32 code, bool down)
    {
        return Call(u"NotifyKeyboardKeycode"_s, {code, down}).type() == QDBusMessage::ReplyMessage;
    }

    bool Tap(quint32 code, quint32 modifier)
    {
        bool ok = true;
        if (modifier)
            ok = Key(modifier, true);
        ok = ok && Key(code, true);
        ok = Key(code, false) && ok;
        if (modifier)
            ok = Key(modifier, false) && ok;
        return ok;
    }

    // Offers `text` on the clipboard; how many fetches of it are not a window's paste.
    std::optional<int> Offer(const QString& text)
    {
        {
            std::lock_guard lock(offer.mutex);
            offer.text = text.toUtf8();
            ++offer.generation;
            offer.fetched = 0;
        }
        const QDBusMessage reply = Call(u"SetSelection"_s, {QVariantMap{{u"mime-types"_s, kTextTypes}}});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        // The compositor keeps a copy of every new clipboard text and asks for it, mostly
        // before it answers, sometimes a good while later: that request is no window's
        // paste. Once seen, it is counted on, however late.
        std::unique_lock lock(offer.mutex);
        if (offer.changed.wait_for(lock, kKeeperCap, [&] { return offer.fetched > 0; }))
            offer.keeperSeen = true;
        return offer.keeperSeen ? 1 : 0;
    }

    // Pastes `text`: true once the focused window has fetched it. A window inserts what it
    // fetched in its own time, after keys that overtake it: the next key waits for that,
    // measured by how long the window took to ask for the text.
    bool Paste(const QString& text)
    {
        const std::optional<int> before = Offer(text);
        const auto pressed = std::chrono::steady_clock::now();
        if (!before || !Tap(kV, kLeftControl))
            return false;
        std::unique_lock lock(offer.mutex);
        if (!offer.changed.wait_for(lock, kPasteCap, [&] { return offer.fetched > *before; }))
            return false;
        const auto answered = std::max(offer.asked - pressed, std::chrono::steady_clock::duration::zero());
        lock.unlock();
        std::this_thread::sleep_for(std::clamp<std::chrono::steady_clock::duration>(2 * answered, kInsertMin, kInsertMax));
        return true;
    }

    std::optional<QString> Read()
    {
        {
            std::lock_guard lock(offer.mutex);
            if (offer.sessionOwns)
                return QString::fromUtf8(offer.text);
        }
        const QDBusMessage reply = Call(u"SelectionRead"_s, {kTextTypes.constFirst()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        if (!fd.isValid())
            return std::nullopt;
        QByteArray bytes;
        const auto deadline = std::chrono::steady_clock::now() + kReadCap;
        char buffer[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;  // an owner that never finishes: its text is not known
            pollfd in{fd.fileDescriptor(), POLLIN, 0};
            if (::poll(&in, 1, int(left.count())) <= 0)
                continue;
            const ssize_t n = ::read(fd.fileDescriptor(), buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return QString::fromUtf8(bytes);
    }
};

MutterRemoteKeys::MutterRemoteKeys() : d_(std::make_unique<Impl>())
{
    static std::atomic<int> serial = 0;
    d_->connectionName = u"wakuran-remote-keys-%1"_s.arg(serial++);
    // A connection of our own: the remote session ends with it.
    d_->bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, d_->connectionName));
    if (!d_->bus->isConnected()) {
        d_->problem = u"セッションバスに接続できないため、文字を送れません。"_s;
        return;
    }
    const QDBusMessage created = d_->bus->call(
        QDBusMessage::createMethodCall(kService, u"/org/gnome/Mutter/RemoteDesktop"_s, u"org.gnome.Mutter.RemoteDesktop"_s,
                                       u"CreateSession"_s),
        QDBus::Block, kTimeoutMs);
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        d_->problem = u"GNOME のリモート入力を使えないため、文字を送れません (%1)。"_s.arg(created.errorMessage());
        return;
    }
    d_->session = created.arguments().constFirst().value<QDBusObjectPath>().path();
    d_->answering.setObjectName(u"remote clipboard"_s);
    d_->answering.start();
    d_->server = new SelectionServer(*d_->bus, d_->session, d_->offer);
    d_->server->moveToThread(&d_->answering);
    d_->bus->connect(kService, d_->session, kSessionInterface, u"SelectionTransfer"_s, d_->server,
                     SLOT(Transfer(QString, uint)));
    d_->bus->connect(kService, d_->session, kSessionInterface, u"SelectionOwnerChanged"_s, d_->server,
                     SLOT(OwnerChanged(QVariantMap)));
    for (const auto& [method, arguments] : std::initializer_list<std::pair<QString, QVariantList>>{
             {u"Start"_s, {}}, {u"EnableClipboard"_s, {QVariantMap()}}}) {
        const QDBusMessage reply = d_->Call(method, arguments);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            d_->problem = u"GNOME のリモート入力を開始できません (%1)。"_s.arg(reply.errorMessage());
            return;
        }
    }
    d_->NoteUse();
}

MutterRemoteKeys::~MutterRemoteKeys()
{
    if (d_->bus && !d_->session.isEmpty())
        d_->Call(u"Stop"_s);
    if (d_->answering.isRunning()) {
        d_->answering.quit();
        d_->answering.wait();
    }
    delete d_->server;
    d_->bus.reset();
    QDBusConnection::disconnectFromBus(d_->connectionName);
}

bool MutterRemoteKeys::IsReady() const
{
    return d_->problem.isEmpty() && d_->bus && d_->bus->isConnected();
}

QString MutterRemoteKeys::Problem() const
{
    if (!d_->problem.isEmpty())
        return d_->problem;
    if (!IsReady())
        return u"セッションバスとの接続が切れました。"_s;
    return {};
}

QString MutterRemoteKeys::ClipboardText()
{
    return IsReady() ? d_->Read().value_or(QString()) : QString();
}

bool MutterRemoteKeys::Tap(quint32 code, quint32 modifierCode)
{
    return IsReady() && d_->Tap(code, modifierCode);
}

TypingResult MutterRemoteKeys::Type(const QList<TypedChar>& chars, const Check& check)
{
    TypingResult result;
    if (!IsReady()) {
        result.stop = TypingResult::Stop::NoKeyboard;
        return result;
    }
    struct Piece {
        QString text;
        quint32 key = 0;
        int count = 0;
        std::chrono::milliseconds pause{0};
    };
    std::vector<Piece> pieces;
    bool open = false;
    for (const TypedChar& c : chars) {
        if (c.ch == U'\t' || c.ch == U'\r' || c.ch == U'\n') {
            pieces.push_back({{}, c.ch == U'\t' ? kTabCode : kEnter, 1, c.pause});
            open = false;
            continue;
        }
        if (c.ch < 0x20 || c.ch == 0x7f || (c.ch >= 0xd800 && c.ch <= 0xdfff) || c.ch > 0x10ffff) {
            ++result.skipped;
            continue;
        }
        if (!open)
            pieces.push_back({});
        Piece& piece = pieces.back();
        piece.text += QString::fromUcs4(&c.ch, 1);
        ++piece.count;
        piece.pause = c.pause;
        open = c.pause.count() == 0;
    }
    const bool pastes = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.key == 0; });
    // The user's text, to be given back; a clipboard without text is left with our last.
    const std::optional<QString> users = pastes ? d_->Read() : std::nullopt;
    for (const Piece& piece : pieces) {
        if (const std::optional<TypingResult::Stop> stop = check ? check() : std::nullopt) {
            result.stop = *stop;
            break;
        }
        const bool delivered = piece.key ? d_->Tap(piece.key, 0) : d_->Paste(piece.text);
        if (!delivered) {
            // Nothing fetched it: no text field has the focus, or the window does not answer.
            result.stop = piece.key ? TypingResult::Stop::NoKeyboard : TypingResult::Stop::FocusLost;
            break;
        }
        result.sent += piece.count;
        if (piece.pause.count() > 0)
            std::this_thread::sleep_for(piece.pause);
    }
    if (users && !users->isEmpty())
        d_->Offer(*users);
    d_->NoteUse();
    return result;
}

void MutterRemoteKeys::BeforeOwnCopy()
{
    // A change the compositor told of before this (its first, about the clipboard at the
    // start, comes in its own time) is not the copy the paste waits for.
    if (IsReady())
        d_->NoteUse();
}

bool MutterRemoteKeys::PressKey(SpecialKey key)
{
    if (!IsReady())
        return false;
    switch (key) {
    case SpecialKey::Return: return d_->Tap(kEnter, 0);
    case SpecialKey::Tab: return d_->Tap(kTabCode, 0);
    case SpecialKey::Paste: {
        d_->WaitForNewCopy();
        const bool pressed = d_->Tap(kV, kLeftControl);
        d_->NoteUse();
        return pressed;
    }
    }
    return false;
}

} // namespace wk::wayland

#include "MutterRemoteKeys.moc"

