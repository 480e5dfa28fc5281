#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace wk {

// What decides where IBus announces its own bus (it is not the session bus).
struct IBusBusPlace {
    QByteArray addressVariable;  // $IBUS_ADDRESS: wins when set
    QByteArray addressFile;      // $IBUS_ADDRESS_FILE: names the file outright
    QString configHome;          // $XDG_CONFIG_HOME, else home + "/.config"
    QString home;
    QByteArray machineId;
    QByteArray display;          // "host:N.S"; empty counts as ":0.0", as IBus has it
    static IBusBusPlace FromEnvironment(const QByteArray& display);
};

// The file ibus-daemon writes for the display: <config>/ibus/bus/<machine id>-<host or unix>-<N>.
QString IBusBusFile(const IBusBusPlace& place);
// The IBUS_ADDRESS line of such a file; empty when there is none or its IBUS_DAEMON_PID is
// gone (a daemon that died leaves the file behind).
QString IBusAddressFromFile(const QByteArray& contents);
// $IBUS_ADDRESS, else what the bus file names; empty when neither gives one.
QString IBusAddress(const IBusBusPlace& place);

// Where IBus is reached, and its daemon's process when known.
struct IBusBus {
    QString address;
    qint64 daemonPid = -1;
};
// The running ibus-daemon of this user for place.display, found by its process rather than
// by this program's own folders: one whose environment leads to a bus file for the display
// that names it, on a socket this user owns. For a program started with another HOME or
// XDG_CONFIG_HOME (a wrapper, a sandbox). `proc`: where the processes are listed.
std::optional<IBusBus> FindRunningIBusDaemon(const IBusBusPlace& place, const QString& proc = QStringLiteral("/proc"));
// $IBUS_ADDRESS, else the display's bus file, else FindRunningIBusDaemon.
std::optional<IBusBus> LocateIBus(const IBusBusPlace& place);
// fcitx5 answers on IBus's bus too, as an imitation of it: it has none of the properties
// the switch needs, so it is not asked.
bool IsFcitx5Imitation(const IBusBus& bus);
// Who listens at the first unix: entry of a D-Bus address; nothing when nobody does there.
struct ListenerCredentials {
    qint64 pid = -1;
    qint64 uid = -1;
};
std::optional<ListenerCredentials> UnixListener(const QString& address);

// The parts of an engine description that choosing a keyboard engine needs.
struct IBusEngineInfo {
    QString name;     // "anthy", "xkb:us::eng"
    QString layout;   // "us"; "default" for engines that keep the current keymap
    QString variant;
    unsigned rank = 0;
};
// The keyboard (xkb:) engine for this keymap layout and variant, so that switching to it
// leaves the X keymap as it is. Only the first group of a "us,jp" layout counts.
std::optional<QString> KeyboardEngineFor(const std::vector<IBusEngineInfo>& engines, const QString& layout,
                                         const QString& variant);

// IBus's global engine (the default: one engine for all windows), switched to a plain
// keyboard engine while we type, since a Japanese engine would compose our key events.
// IBus keeps its open state per window and offers no way to close it from outside; the
// Japanese engines keep their input mode across the switch. Without IBus every call does
// nothing, quickly; every call to IBus waits at most a second and a half.
class IBusGlobalEngine {
public:
    // display: the X display whose IBus is meant (empty: $DISPLAY). The keymap's layout and
    // variant (as _XKB_RULES_NAMES gives them) choose the keyboard engine.
    IBusGlobalEngine(QByteArray display, QString keymapLayout, QString keymapVariant);

    bool Available();
    std::optional<QString> Current();  // the engine's name
    // Switches unless the engine is a keyboard engine already; true when it switched, so
    // Restore() belongs.
    bool SwitchToKeyboard();
    void Restore();
    // The daemon the last SwitchToKeyboard found, switched or not, and the helpers it
    // started (its XIM server, its engines): the keys typed since pass through them.
    std::vector<qint64> ServerProcesses() const;

private:
    QByteArray display_;
    QString layout_;
    QString variant_;
    QString saved_;
    qint64 daemonPid_ = -1;  // found by the last SwitchToKeyboard
    std::optional<QString> keyboard_;  // looked up once: the engine list is large
};

} // namespace wk
