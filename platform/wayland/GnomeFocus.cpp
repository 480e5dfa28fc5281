#include "platform/wayland/GnomeFocus.h"

#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace wk::wayland {

namespace {

// A bus that does not answer within it is no desktop to rely on.
constexpr int kTimeoutMs = 1500;

Toplevel FocusedStandIn()
{
    return Toplevel{.id = kFirstToplevelId, .appId = {}, .title = u"入力中のウィンドウ"_s, .activated = true,
                    .minimized = false};
}

bool HasOwner(QDBusConnection& bus, const QString& name)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                      u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    ask.setArguments({name});
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().toBool();
}

} // namespace

GnomeFocus::GnomeFocus() : GnomeFocus(SessionIsGnome()) {}

GnomeFocus::GnomeFocus(bool isGnome)
{
    if (!isGnome)
        problem_ = u"このデスクトップは GNOME ではありません。"_s;
}

bool GnomeFocus::SessionIsGnome()
{
    // Without an address the bus library would launch a bus of its own: a GNOME session
    // always names its bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The shell, or its compositor alone (which offers remote input by itself).
    return HasOwner(bus, u"org.gnome.Shell"_s) || HasOwner(bus, u"org.gnome.Mutter.RemoteDesktop"_s);
}

std::optional<Toplevel> GnomeFocus::Activated() const
{
    if (!IsReady())
        return std::nullopt;
    return FocusedStandIn();
}

std::optional<Toplevel> GnomeFocus::Find(WindowId id) const
{
    if (!IsReady() || id != kFirstToplevelId)
        return std::nullopt;
    return FocusedStandIn();
}

bool GnomeFocus::Activate(WindowId id, std::chrono::milliseconds)
{
    // The user's window never lost the focus to us: nothing to bring back.
    return IsReady() && id == kFirstToplevelId;
}

} // namespace wk::wayland
