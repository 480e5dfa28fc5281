#include "platform/IBusEngine.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

#include <utility>
#include <atomic>
#include <cerrno>
#include <csignal>

using namespace Qt::StringLiterals;

namespace wk {

namespace {

// A call that takes longer means IBus is stuck; typing must not wait for it.
constexpr int kTimeoutMs = 500;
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
        const QString address = IBusAddress(IBusBusPlace::FromEnvironment(display));
        if (address.isEmpty())
            return;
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
    std::optional<QDBusConnection> connection_;
};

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
    QString address;
    std::optional<qint64> pid;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("IBUS_ADDRESS="))
            address = QString::fromUtf8(line.mid(13));
        else if (line.startsWith("IBUS_DAEMON_PID=")) {
            bool ok = false;
            const qint64 value = line.mid(16).toLongLong(&ok);
            pid = ok ? value : -1;
        }
    }
    if (pid && !ProcessExists(*pid))
        return {};
    return address;
}

QString IBusAddress(const IBusBusPlace& place)
{
    if (!place.addressVariable.isEmpty())
        return QString::fromUtf8(place.addressVariable);
    const QString path = IBusBusFile(place);
    if (path.isEmpty())
        return {};
    QFile file(path);
    // A bus file is a few lines; anything large is not one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return IBusAddressFromFile(file.read(64 * 1024));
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

} // namespace wk
