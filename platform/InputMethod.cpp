#include "platform/InputMethod.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>

#include <optional>

using namespace Qt::StringLiterals;

namespace wk {

namespace {

constexpr int kTimeoutMs = 1000;
// fcitx5's controller: State() gives 0 (not running), 1 (inactive) or 2 (active).
const QString kService = u"org.fcitx.Fcitx5"_s;
const QString kPath = u"/controller"_s;
const QString kInterface = u"org.fcitx.Fcitx.Controller1"_s;

std::optional<QDBusConnection> Bus()
{
    // Without an address Qt would try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return std::nullopt;
    return bus;
}

QDBusMessage Call(QDBusConnection& bus, const QString& method)
{
    return bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, method), QDBus::Block, kTimeoutMs);
}

} // namespace

bool InputMethod::CloseIfOpen()
{
    auto bus = Bus();
    if (!bus)
        return false;
    const QDBusMessage state = Call(*bus, u"State"_s);
    if (state.type() != QDBusMessage::ReplyMessage || state.arguments().isEmpty()
        || state.arguments().constFirst().toInt() != 2)
        return false;
    Call(*bus, u"Deactivate"_s);
    return true;
}

void InputMethod::Reopen()
{
    if (auto bus = Bus())
        Call(*bus, u"Activate"_s);
}

void InputMethod::Reset()
{
    if (CloseIfOpen())
        Reopen();
}

} // namespace wk
