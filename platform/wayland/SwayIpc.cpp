/*
 * Talks to sway over its IPC socket with short-lived connections, one per question, plus a lasting
 * one that collects binding events while Escape is armed. Constructing reads sway's config once to
 * learn whether the user binds a bare Escape, which rules out arming. Arm() subscribes and then
 * binds, Pressed() drains the event connection into a flag that stays set until the next Arm(),
 * and Disarm() unbinds and drops that connection. A connection that failed or never opened answers
 * nothing, which comes out as 0 or false.
 */
#include "platform/wayland/SwayIpc.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace wk::wayland {
namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
constexpr quint32 kRunCommand = 0;
constexpr quint32 kSubscribe = 2;
constexpr quint32 kGetTree = 4;
constexpr quint32 kGetConfig = 9;
// Events have the top bit set in their type, so Ask() cannot take one for the reply to a request
// such as 2 or 9.
constexpr quint32 kBindingEvent = 0x80000005u;
// Bounds each single wait for a reply or for the rest of a message, not a whole exchange.
constexpr int kAnswerCapMs = 1000;

// One connection to sway's IPC socket.
class Connection {
public:
    explicit Connection(const QByteArray& path)
    {
        sockaddr_un address{};
        // The path needs room for a closing zero in sun_path, so one that fills the array is
        // refused and the connection stays closed.
        if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
            return;
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Connection()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    bool Send(quint32 type, const QByteArray& payload)
    {
        // A message is the magic, the payload size and the type as two 32-bit words in native byte
        // order, then the payload. Subscribing with the 11 bytes of ["binding"] sends 6 + 8 + 11 =
        // 25 bytes.
        QByteArray message(kMagic, kMagicSize);
        const quint32 header[2] = {quint32(payload.size()), type};
        message.append(reinterpret_cast<const char*>(header), sizeof header);
        message.append(payload);
        qsizetype done = 0;
        while (done < message.size()) {
            // MSG_NOSIGNAL makes a socket closed by sway an error here instead of a SIGPIPE.
            const ssize_t n = send(fd_, message.constData() + done, size_t(message.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Fail();
            done += n;
        }
        return true;
    }

    // The next message (a reply or an event), waiting at most `waitMs` for it to begin.
    std::optional<std::pair<quint32, QByteArray>> Receive(int waitMs)
    {
        QByteArray header;
        if (!Read(header, kMagicSize + 8, waitMs))
            return std::nullopt;
        if (!header.startsWith(kMagic))
            return Fail(), std::nullopt;
        quint32 fields[2];
        std::memcpy(fields, header.constData() + kMagicSize, sizeof fields);
        QByteArray payload;
        // The header is already consumed, so without its payload the stream would be out of step:
        // even a mere timeout closes the connection here.
        if (!Read(payload, qsizetype(fields[0]), kAnswerCapMs))
            return Fail(), std::nullopt;
        return std::pair{fields[1], payload};
    }

    // The reply to a request, skipping events that come first.
    std::optional<QByteArray> Ask(quint32 type, const QByteArray& payload, std::vector<QByteArray>* events = nullptr)
    {
        if (!Send(type, payload))
            return std::nullopt;
        // Each message gets a fresh wait, so events ahead of the reply prolong the call.
        while (const auto message = Receive(kAnswerCapMs)) {
            if (message->first == type)
                return message->second;
            if (events && message->first == kBindingEvent)
                events->push_back(message->second);
        }
        return std::nullopt;
    }

private:
    // Closes the connection for good. With fd_ at -1 later calls fail at once and the destructor
    // does not close a second time.
    bool Fail()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return false;
    }

    // Fills `into` with exactly `size` bytes. `waitMs` covers only the wait for the first of them;
    // once a message has begun, each further wait may last kAnswerCapMs. A size of 0 succeeds
    // without touching the socket.
    bool Read(QByteArray& into, qsizetype size, int waitMs)
    {
        if (fd_ < 0)
            return false;
        into.resize(size);
        qsizetype done = 0;
        while (done < size) {
            pollfd in{fd_, POLLIN, 0};
            const int ready = poll(&in, 1, done == 0 ? waitMs : kAnswerCapMs);
            if (ready < 0 && errno == EINTR)
                continue;
            // Silence before the first byte leaves the connection usable, which Pressed() relies
            // on. Silence in the middle loses the place in the stream, so it closes.
            if (ready <= 0)
                return done == 0 ? false : Fail();
            const ssize_t n = recv(fd_, into.data() + done, size_t(size - done), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Fail();
            done += n;
        }
        return true;
    }

    int fd_ = -1;
};

bool Succeeded(const std::optional<QByteArray>& reply)
{
    if (!reply)
        return false;
    // A command answers with a result per command, a subscription with one result.
    const QJsonDocument answer = QJsonDocument::fromJson(*reply);
    // A command gives [{"success":true}], a subscription {"success":true}; the latter is wrapped
    // so both read alike. Text that is not JSON becomes an empty object and counts as failure.
    const QJsonArray results = answer.isArray() ? answer.array() : QJsonArray{answer.object()};
    return !results.isEmpty() && results.first().toObject().value(u"success"_s).toBool();
}

} // namespace

struct SwayIpc::Impl {
    QByteArray path;
    QString command;  // what our binding runs, told apart from any other binding's
    std::unique_ptr<Connection> events;
    bool armed = false;
    bool pressed = false;
    // Set only by the constructor; while true, IsReady() and Arm() return false.
    bool usersOwn = false;

    // A binding event of ours, from its JSON.
    bool IsOurs(const QByteArray& event) const
    {
        const QJsonObject binding = QJsonDocument::fromJson(event).object().value(u"binding"_s).toObject();
        return binding.value(u"command"_s).toString() == command;
    }
};

SwayIpc::SwayIpc(const QByteArray& socketPath) : d_(std::make_unique<Impl>())
{
    d_->path = socketPath.isEmpty() ? qgetenv("SWAYSOCK") : socketPath;
    d_->command = u"nop wakuran-escape-%1"_s.arg(QCoreApplication::applicationPid());
    Connection probe(d_->path);
    if (!probe.IsOpen())
        return;
    // A bare Escape the user bound would be replaced while we type and lost afterwards.
    const std::optional<QByteArray> config = probe.Ask(kGetConfig, {});
    if (!config)
        return;
    const QString text = QJsonDocument::fromJson(*config).object().value(u"config"_s).toString();
    // The key must follow the options directly: "bindsym --release Escape exec x" matches,
    // "bindsym Mod4+Escape exec x" does not. MultilineOption lets ^ match at each line of the
    // config.
    static const QRegularExpression bareEscape(u"^\\s*bind(sym|code)\\s+(--\\S+\\s+)*(Escape|9)\\s"_s,
                                               QRegularExpression::MultilineOption);
    d_->usersOwn = bareEscape.match(text).hasMatch();
}

SwayIpc::~SwayIpc()
{
    Disarm();
}

bool SwayIpc::IsReady() const
{
    // Opens a new connection on each call, so it notices when sway has gone since construction.
    return !d_->path.isEmpty() && !d_->usersOwn && Connection(d_->path).IsOpen();
}

qint64 SwayIpc::FocusedPid()
{
    Connection ask(d_->path);
    const std::optional<QByteArray> tree = ask.Ask(kGetTree, {});
    if (!tree)
        return 0;
    // Searches depth first, tiled children before floating ones. A focused node without a pid
    // yields 0, which the callers up the tree treat as not found.
    std::function<qint64(const QJsonObject&)> find = [&](const QJsonObject& node) -> qint64 {
        if (node.value(u"focused"_s).toBool())
            return node.value(u"pid"_s).toInteger();
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1StringView(key)).toArray())
                if (const qint64 pid = find(child.toObject()))
                    return pid;
        return 0;
    };
    return find(QJsonDocument::fromJson(*tree).object());
}

bool SwayIpc::Arm()
{
    // Arming again starts afresh: the old binding and any events still queued from it are dropped.
    Disarm();
    if (d_->usersOwn)
        return false;
    d_->pressed = false;
    d_->events = std::make_unique<Connection>(d_->path);
    // Subscribing comes before binding, so that no press can fall between the two and go
    // unreported.
    if (!d_->events->IsOpen() || !Succeeded(d_->events->Ask(kSubscribe, R"(["binding"])"))) {
        d_->events.reset();
        return false;
    }
    Connection commands(d_->path);
    // Sent on a connection of its own, leaving the other one to events alone. With --no-repeat a
    // held key does not run the binding over and over.
    d_->armed = Succeeded(commands.Ask(kRunCommand, "bindsym --no-repeat Escape " + d_->command.toUtf8()));
    if (!d_->armed)
        d_->events.reset();
    return d_->armed;
}

void SwayIpc::Disarm()
{
    // Unbinds only what Arm() bound. `pressed` is left as it is, so a press already seen can still
    // be asked for afterwards.
    if (d_->armed) {
        Connection commands(d_->path);
        commands.Ask(kRunCommand, "unbindsym Escape");
        d_->armed = false;
    }
    d_->events.reset();
}

bool SwayIpc::Pressed()
{
    if (d_->pressed || !d_->events)
        return d_->pressed;
    // Empties the queue even after a match. Bindings of the user's arrive here too and are told
    // apart by their command.
    while (const auto message = d_->events->Receive(0)) {
        if (message->first == kBindingEvent && d_->IsOurs(message->second))
            d_->pressed = true;
    }
    return d_->pressed;
}

} // namespace wk::wayland
