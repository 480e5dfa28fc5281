#include "platform/InputMethod.h"

#include "platform/BusThreads.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QString>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace wk {

// One entry of an input-method group as fcitx5's controller lists it: the input method and
// a layout of its own (empty: the group's).
struct InputMethodEntry {
    QString name;
    QString layout;
};

QDBusArgument& operator<<(QDBusArgument& argument, const InputMethodEntry& entry)
{
    argument.beginStructure();
    argument << entry.name << entry.layout;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, InputMethodEntry& entry)
{
    argument.beginStructure();
    argument >> entry.name >> entry.layout;
    argument.endStructure();
    return argument;
}

} // namespace wk

Q_DECLARE_METATYPE(wk::InputMethodEntry)

namespace wk {

namespace {

constexpr int kTimeoutMs = 1000;
// fcitx5's controller: State() gives 0 (not running), 1 (inactive) or 2 (active).
const QString kService = u"org.fcitx.Fcitx5"_s;
const QString kPath = u"/controller"_s;
const QString kInterface = u"org.fcitx.Fcitx.Controller1"_s;

std::optional<QDBusConnection> Bus()
{
    // Without an address Qt would try to launch a bus of its own. The address is read at
    // every call (not Qt's session bus, fixed at its first use), so a new session's bus is found.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(address, u"wakuran-session "_s + address);
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return std::nullopt;
    return bus;
}

QDBusMessage Call(QDBusConnection& bus, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kTimeoutMs);
}

bool Succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString FirstString(const QDBusMessage& reply)
{
    return Succeeded(reply) && !reply.arguments().isEmpty() ? reply.arguments().constFirst().toString() : QString();
}

// The group our typing switches to: the user's keyboard layout and nothing else. Groups
// switch for every input context at once, whichever of them fcitx5 last saw focused.
const QString kPlainGroup = u"Wakuran"_s;

struct GroupInfo {
    QString layout;
    QStringList inputMethods;
};

std::optional<GroupInfo> ReadGroup(QDBusConnection& bus, const QString& name)
{
    const QDBusMessage reply = Call(bus, u"InputMethodGroupInfo"_s, {name});
    if (!Succeeded(reply) || reply.arguments().size() < 2)
        return std::nullopt;
    GroupInfo info{reply.arguments()[0].toString(), {}};
    QList<InputMethodEntry> entries;
    reply.arguments()[1].value<QDBusArgument>() >> entries;
    for (const InputMethodEntry& entry : entries)
        info.inputMethods.append(entry.name);
    return info;
}

// The user's group to go back to when ours is current: the first other one.
QString FirstOtherGroup(QDBusConnection& bus)
{
    const QDBusMessage groups = Call(bus, u"InputMethodGroups"_s);
    const QStringList names = Succeeded(groups) && !groups.arguments().isEmpty()
        ? groups.arguments().constFirst().toStringList()
        : QStringList();
    for (const QString& name : names)
        if (name != kPlainGroup)
            return name;
    return {};
}

bool HasGroup(QDBusConnection& bus, const QString& name)
{
    const QDBusMessage groups = Call(bus, u"InputMethodGroups"_s);
    return Succeeded(groups) && !groups.arguments().isEmpty()
        && groups.arguments().constFirst().toStringList().contains(name);
}

bool ComposesText(const GroupInfo& group)
{
    return std::any_of(group.inputMethods.cbegin(), group.inputMethods.cend(),
                       [](const QString& im) { return !im.startsWith(u"keyboard-"_s); });
}

} // namespace

bool InputMethod::CloseIfOpen()
{
    serverPid_ = -1;
    auto bus = Bus();
    if (!bus)
        return false;
    // Switched or not, the keys typed next pass through fcitx5.
    if (const QDBusReply<uint> pid = bus->interface()->servicePid(kService); pid.isValid())
        serverPid_ = qint64(pid.value());
    QString current = FirstString(Call(*bus, u"CurrentInputMethodGroup"_s));
    if (current == kPlainGroup) {
        // Left behind by a typing cut short: the user's own group is the first other one.
        current = FirstOtherGroup(*bus);
        if (current.isEmpty())
            return false;
        Call(*bus, u"SwitchInputMethodGroup"_s, {current});
        Call(*bus, u"RemoveInputMethodGroup"_s, {kPlainGroup});
    }
    const std::optional<GroupInfo> group = ReadGroup(*bus, current);
    if (!group || !ComposesText(*group))
        return false;
    static const bool registered = [] {
        qDBusRegisterMetaType<InputMethodEntry>();
        qDBusRegisterMetaType<QList<InputMethodEntry>>();
        return true;
    }();
    Q_UNUSED(registered);
    Call(*bus, u"AddInputMethodGroup"_s, {kPlainGroup});
    const QList<InputMethodEntry> plain{{u"keyboard-"_s + group->layout, QString()}};
    if (!Succeeded(Call(*bus, u"SetInputMethodGroupInfo"_s, {kPlainGroup, group->layout, QVariant::fromValue(plain)}))
        || !Succeeded(Call(*bus, u"SwitchInputMethodGroup"_s, {kPlainGroup}))) {
        Call(*bus, u"RemoveInputMethodGroup"_s, {kPlainGroup});
        return false;
    }
    userGroup_ = current;
    return true;
}

void InputMethod::Reopen()
{
    if (userGroup_.isEmpty())
        return;
    if (auto bus = Bus()) {
        // A round trip first: keys the target has passed on to fcitx5 a moment ago are
        // taken in before the switch, mostly.
        Call(*bus, u"State"_s);
        Call(*bus, u"SwitchInputMethodGroup"_s, {userGroup_});
        Call(*bus, u"RemoveInputMethodGroup"_s, {kPlainGroup});
    }
    userGroup_.clear();
}

std::vector<qint64> InputMethod::ServerProcesses() const
{
    return ProcessTree(serverPid_);
}

void InputMethod::RemoveLeftovers()
{
    auto bus = Bus();
    if (!bus || !HasGroup(*bus, kPlainGroup))
        return;
    if (FirstString(Call(*bus, u"CurrentInputMethodGroup"_s)) == kPlainGroup) {
        const QString user = FirstOtherGroup(*bus);
        if (user.isEmpty())
            return;
        Call(*bus, u"SwitchInputMethodGroup"_s, {user});
    }
    Call(*bus, u"RemoveInputMethodGroup"_s, {kPlainGroup});
}

void InputMethod::Reset()
{
    // Switching groups drops what any context was composing, whichever one fcitx5 last saw
    // focused.
    if (CloseIfOpen())
        Reopen();
}

} // namespace wk
