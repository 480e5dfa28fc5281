#include "platform/IBusEngine.h"

#include "platform/BusThreads.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

#include <QFileInfo>

#include <utility>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {

namespace {

// A call that takes longer means IBus is stuck; typing must not wait for it. (A daemon on a
// busy machine, or one stopped for a moment, answers well within it.)
constexpr int kTimeoutMs = 1500;
const QString kService = u"org.freedesktop.IBus"_s;
const QString kPath = u"/org/freedesktop/IBus"_s;
const QString kInterface = u"org.freedesktop.IBus"_s;
// Everything up to the layout variant of a serialised IBusEngineDesc: type name,
// attachments, name, longname, description, language, license, author, icon, layout,
// rank, hotkeys, symbol, setup, layout_variant (newer versions add more after it).
const QString kDescSignature = u"(sa{sv}ssssssssussss"_s;

QByteArray MachineId()
{
    // The order IBus itself reads them in.
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            if (QByteArray id = file.readAll().trimmed(); !id.isEmpty())
                return id;
    }
    return {};
}

bool ProcessExists(qint64 pid)
{
    // EPERM: it exists, only not ours to signal.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// One connection to IBus's bus, under a name of its own, dropped at the end: a cached
// connection would outlive a daemon that restarts at another address.
class Bus {
public:
    explicit Bus(const QByteArray& display)
    {
        const std::optional<IBusBus> located = LocateIBus(IBusBusPlace::FromEnvironment(display));
        if (!located || IsFcitx5Imitation(*located))
            return;
        const QString& address = located->address;
        daemonPid_ = located->daemonPid;
        if (daemonPid_ <= 0)
            if (const auto listener = UnixListener(address))
                daemonPid_ = listener->pid;
        static std::atomic<int> serial = 0;
        name_ = u"wakuran-ibus-%1"_s.arg(serial++);
        // As a peer, since Qt would say Hello to a bus itself and wait for the answer as long
        // as libdbus likes (25 s) on a daemon that accepts but does not answer. IBus wants the
        // Hello all the same, so it is said here, with our time limit.
        connection_.emplace(QDBusConnection::connectToPeer(address, name_));
        const QDBusMessage hello = connection_->call(
            QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                           u"org.freedesktop.DBus"_s, u"Hello"_s),
            QDBus::Block, kTimeoutMs);
        if (hello.type() != QDBusMessage::ReplyMessage)
            connection_.reset();
    }
    ~Bus()
    {
        connection_.reset();
        if (!name_.isEmpty())
            QDBusConnection::disconnectFromPeer(name_);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    bool IsConnected() const { return connection_ && connection_->isConnected(); }
    qint64 DaemonPid() const { return daemonPid_; }

    QDBusMessage Call(const QString& method, const QVariantList& arguments = {},
                      const QString& interface = kInterface)
    {
        if (!IsConnected())
            return {};
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        message.setArguments(arguments);
        return connection_->call(message, QDBus::Block, kTimeoutMs);
    }

    // A property's value, with the variants around it taken off.
    QVariant Property(const QString& name)
    {
        const QDBusMessage reply = Call(u"Get"_s, {kInterface, name}, u"org.freedesktop.DBus.Properties"_s);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        QVariant value = reply.arguments().constFirst();
        // GlobalEngine is a variant property holding a variant: two layers.
        while (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        return value;
    }

private:
    QString name_;
    qint64 daemonPid_ = -1;
    std::optional<QDBusConnection> connection_;
};

struct BusFileEntry {
    QString address;
    std::optional<qint64> pid;  // -1 when the line is not a number
};

BusFileEntry ParseBusFile(const QByteArray& contents)
{
    BusFileEntry entry;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("IBUS_ADDRESS="))
            entry.address = QString::fromUtf8(line.mid(13));
        else if (line.startsWith("IBUS_DAEMON_PID=")) {
            bool ok = false;
            const qint64 value = line.mid(16).toLongLong(&ok);
            entry.pid = ok ? value : -1;
        }
    }
    return entry;
}

QByteArray ReadBusFile(const QString& path)
{
    QFile file(path);
    // A bus file is a few lines; anything large is not one.
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

QByteArray ReadProcFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(256 * 1024) : QByteArray();
}

// A D-Bus address value with its %-escapes undone.
QByteArray Unescape(const QString& value)
{
    return QByteArray::fromPercentEncoding(value.toUtf8());
}

std::optional<IBusEngineInfo> ReadEngineDesc(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const auto arg = value.value<QDBusArgument>();
    if (!arg.currentSignature().startsWith(kDescSignature))
        return std::nullopt;
    IBusEngineInfo info;
    QString type, unused;
    QVariantMap attachments;
    arg.beginStructure();
    arg >> type >> attachments >> info.name;
    for (int i = 0; i < 5; ++i)  // longname, description, language, license, author
        arg >> unused;
    arg >> unused >> info.layout >> info.rank;  // icon
    for (int i = 0; i < 3; ++i)  // hotkeys, symbol, setup
        arg >> unused;
    arg >> info.variant;
    arg.endStructure();
    if (type != u"IBusEngineDesc"_s || info.name.isEmpty())
        return std::nullopt;
    return info;
}

std::optional<QString> GlobalEngineName(Bus& bus)
{
    // IBus answers an error ("No global engine.") before any engine was chosen.
    if (auto desc = ReadEngineDesc(bus.Property(u"GlobalEngine"_s)))
        return desc->name;
    return std::nullopt;
}

std::vector<IBusEngineInfo> Engines(Bus& bus)
{
    std::vector<IBusEngineInfo> engines;
    const QVariant value = bus.Property(u"Engines"_s);
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return engines;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != u"av"_s)
        return engines;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant item;
        arg >> item;
        if (auto info = ReadEngineDesc(item.variant()))
            engines.push_back(std::move(*info));
    }
    arg.endArray();
    return engines;
}

bool IsKeyboardEngine(const QString& name)
{
    return name.startsWith(u"xkb:"_s);
}

} // namespace

IBusBusPlace IBusBusPlace::FromEnvironment(const QByteArray& display)
{
    IBusBusPlace place;
    place.addressVariable = qgetenv("IBUS_ADDRESS");
    place.addressFile = qgetenv("IBUS_ADDRESS_FILE");
    place.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    place.home = qEnvironmentVariableIsEmpty("HOME") ? QDir::homePath() : qEnvironmentVariable("HOME");
    place.machineId = MachineId();
    place.display = display.isEmpty() ? qgetenv("DISPLAY") : display;
    return place;
}

QString IBusBusFile(const IBusBusPlace& place)
{
    if (!place.addressFile.isEmpty())
        return QFile::decodeName(place.addressFile);
    if (place.machineId.isEmpty())
        return {};
    const QByteArray display = place.display.isEmpty() ? QByteArray(":0.0") : place.display;
    const qsizetype colon = display.indexOf(':');
    QByteArray host = colon < 0 ? display : display.left(colon);
    QByteArray number = colon < 0 ? QByteArray("0") : display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);  // the screen does not count
    if (host.isEmpty())
        host = "unix";
    // XDG says a relative XDG_CONFIG_HOME is to be ignored.
    QString config = QDir::isAbsolutePath(place.configHome) ? place.configHome : QString();
    if (config.isEmpty()) {
        if (place.home.isEmpty())
            return {};
        config = place.home + u"/.config"_s;
    }
    return config + u"/ibus/bus/"_s + QString::fromLatin1(place.machineId + '-' + host + '-' + number);
}

QString IBusAddressFromFile(const QByteArray& contents)
{
    const BusFileEntry entry = ParseBusFile(contents);
    if (entry.pid && !ProcessExists(*entry.pid))
        return {};
    return entry.address;
}

QString IBusAddress(const IBusBusPlace& place)
{
    if (!place.addressVariable.isEmpty())
        return QString::fromUtf8(place.addressVariable);
    const QString path = IBusBusFile(place);
    if (path.isEmpty())
        return {};
    return IBusAddressFromFile(ReadBusFile(path));
}

std::optional<ListenerCredentials> UnixListener(const QString& address)
{
    // The first entry that is a unix socket: "unix:path=/x,guid=…" or "unix:abstract=/x,…".
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        if (!entry.startsWith(u"unix:"_s))
            continue;
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        QByteArray name;
        bool abstract = false;
        for (const QString& pair : entry.mid(5).split(u',')) {
            if (pair.startsWith(u"path="_s))
                name = Unescape(pair.mid(5));
            else if (pair.startsWith(u"abstract="_s)) {
                name = Unescape(pair.mid(9));
                abstract = true;
            }
        }
        const qsizetype offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
        if (name.isEmpty() || name.size() + offset >= qsizetype(sizeof socketAddress.sun_path))
            return std::nullopt;
        std::copy(name.cbegin(), name.cend(), socketAddress.sun_path + offset);
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return std::nullopt;
        std::optional<ListenerCredentials> result;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0
            && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
            result = ListenerCredentials{credentials.pid, credentials.uid};
        ::close(fd);
        return result;
    }
    return std::nullopt;
}

std::optional<IBusBus> FindRunningIBusDaemon(const IBusBusPlace& place, const QString& proc)
{
    const uint uid = ::geteuid();
    for (const QString& entry : QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QString base = proc + u'/' + entry;
        if (!number || QFileInfo(base).ownerId() != uid || ReadProcFile(base + u"/comm"_s).trimmed() != "ibus-daemon")
            continue;
        // It writes its bus file by its own environment: the file for our display, under
        // its folders, names it when it serves our display.
        IBusBusPlace its = place;
        its.addressVariable.clear();
        its.addressFile.clear();
        its.configHome.clear();
        its.home.clear();
        for (const QByteArray& variable : ReadProcFile(base + u"/environ"_s).split('\0')) {
            const qsizetype equals = variable.indexOf('=');
            const QByteArray name = variable.left(equals);
            const QByteArray value = variable.mid(equals + 1);
            if (name == "IBUS_ADDRESS_FILE")
                its.addressFile = value;
            else if (name == "XDG_CONFIG_HOME")
                its.configHome = QFile::decodeName(value);
            else if (name == "HOME")
                its.home = QFile::decodeName(value);
        }
        const QString file = IBusBusFile(its);
        if (file.isEmpty())
            continue;
        const BusFileEntry bus = ParseBusFile(ReadBusFile(file));
        if (bus.address.isEmpty() || bus.pid != pid)
            continue;
        // A file can name any address; the daemon's socket is the user's own.
        const auto listener = UnixListener(bus.address);
        if (!listener || listener->uid != qint64(uid))
            continue;
        return IBusBus{bus.address, pid};
    }
    return std::nullopt;
}

std::optional<IBusBus> LocateIBus(const IBusBusPlace& place)
{
    if (!place.addressVariable.isEmpty())
        return IBusBus{QString::fromUtf8(place.addressVariable), -1};
    if (const QString path = IBusBusFile(place); !path.isEmpty()) {
        const BusFileEntry entry = ParseBusFile(ReadBusFile(path));
        if (!entry.address.isEmpty() && (!entry.pid || ProcessExists(*entry.pid)))
            return IBusBus{entry.address, entry.pid.value_or(-1)};
    }
    return FindRunningIBusDaemon(place);
}

bool IsFcitx5Imitation(const IBusBus& bus)
{
    if (bus.address.contains(u"fcitx_random_string="_s))
        return true;
    QFile comm(u"/proc/%1/comm"_s.arg(bus.daemonPid));
    return bus.daemonPid > 0 && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "fcitx5";
}

std::optional<QString> KeyboardEngineFor(const std::vector<IBusEngineInfo>& engines, const QString& layout,
                                         const QString& variant)
{
    // The first group is the one in use after a keymap is loaded.
    const QString firstLayout = layout.section(u',', 0, 0).trimmed();
    const QString firstVariant = variant.section(u',', 0, 0).trimmed();
    if (firstLayout.isEmpty())
        return std::nullopt;
    const IBusEngineInfo* best = nullptr;
    for (const IBusEngineInfo& engine : engines) {
        if (!IsKeyboardEngine(engine.name) || engine.layout != firstLayout || engine.variant != firstVariant)
            continue;
        // Several languages share a layout ("xkb:us::eng", "xkb:us::haw"): the one IBus
        // ranks first, by name among equals so the choice does not depend on the order.
        if (!best || engine.rank > best->rank || (engine.rank == best->rank && engine.name < best->name))
            best = &engine;
    }
    if (!best)
        return std::nullopt;
    return best->name;
}

IBusGlobalEngine::IBusGlobalEngine(QByteArray display, QString keymapLayout, QString keymapVariant)
    : display_(std::move(display)), layout_(std::move(keymapLayout)), variant_(std::move(keymapVariant))
{
}

bool IBusGlobalEngine::Available()
{
    Bus bus(display_);
    const QDBusMessage reply = bus.Call(u"GetUseGlobalEngine"_s);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

std::optional<QString> IBusGlobalEngine::Current()
{
    Bus bus(display_);
    return GlobalEngineName(bus);
}

bool IBusGlobalEngine::SwitchToKeyboard()
{
    Bus bus(display_);
    // Switched or not, the keys typed next pass through this daemon.
    daemonPid_ = bus.DaemonPid();
    const std::optional<QString> current = GlobalEngineName(bus);
    if (!current || IsKeyboardEngine(*current))
        return false;
    if (!keyboard_)
        keyboard_ = KeyboardEngineFor(Engines(bus), layout_, variant_);
    // No keyboard engine of this layout: any other would load its own keymap and leave it.
    if (!keyboard_ || keyboard_->isEmpty()) {
        keyboard_ = QString();
        return false;
    }
    const QDBusMessage reply = bus.Call(u"SetGlobalEngine"_s, {*keyboard_});
    const bool timedOut = reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s;
    if (reply.type() != QDBusMessage::ReplyMessage && !timedOut)
        return false;
    // Also after a time-out: IBus may have switched all the same, and switching back is harmless.
    saved_ = *current;
    return true;
}

void IBusGlobalEngine::Restore()
{
    if (saved_.isEmpty())
        return;
    const QString saved = std::exchange(saved_, QString());
    Bus bus(display_);
    // The user chose another engine meanwhile: theirs stays.
    if (const auto current = GlobalEngineName(bus); current && keyboard_ && *current != *keyboard_)
        return;
    bus.Call(u"SetGlobalEngine"_s, {saved});
}

std::vector<qint64> IBusGlobalEngine::ServerProcesses() const
{
    return ProcessTree(daemonPid_, "ibus-");
}

} // namespace wk
