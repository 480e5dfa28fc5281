/*
 * Runs an input-method framework in a throwaway home with a session bus of its own, apart from the
 * user's. The constructor makes the folders and starts the bus first, because its address goes
 * into the environment of the programs started later. Settings and variables must be in place
 * before the framework starts, since Start and Run build the environment at launch. Programs from
 * Start live in process groups that StopAll ends in reverse order; those from Run are waited for.
 * The free functions set up fcitx5 or IBus with anthy and query them through command-line tools.
 */
#include "tests/x11/PrivateInputMethod.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk::test {

namespace {

// Generous: the machine may be busy with other builds.
constexpr int kStartCapMs = 20000;
constexpr int kRunCapMs = 30000;
constexpr int kStopCapMs = 5000;

} // namespace

// A failure here is recorded but does not throw, so the object exists without a bus; tests check
// BusRunning() before they go on.
PrivateInputMethod::PrivateInputMethod()
{
    for (const QString& sub : {u"home/.config"_s, u"home/.cache"_s, u"home/.local/share"_s, u"runtime"_s})
        QDir().mkpath(dir_.path(sub));
    // The XDG rules want the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(dir_.path(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Not forked: the bus stays in our process group, and ends with it.
    QProcess& bus = Start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QElapsedTimer timer;
    timer.start();
    QByteArray printed;
    // The address may come in pieces, so output is gathered until a whole line is there, the time
    // is up or the daemon has ended.
    while (!printed.contains('\n') && timer.elapsed() < kStartCapMs && bus.state() != QProcess::NotRunning) {
        bus.waitForReadyRead(200);
        printed += bus.readAllStandardOutput();
    }
    // Without a newline indexOf gives -1 and left() an empty array, so half an address counts as
    // none.
    busAddress_ = QString::fromUtf8(printed.left(printed.indexOf('\n')).trimmed());
    if (busAddress_.isEmpty())
        ADD_FAILURE() << "the private session bus did not start: " << bus.readAllStandardError().toStdString();
}

PrivateInputMethod::~PrivateInputMethod()
{
    StopAll();
}

QString PrivateInputMethod::Home() const
{
    return dir_.path(u"home"_s);
}

QString PrivateInputMethod::ConfigHome() const
{
    return Home() + u"/.config"_s;
}

void PrivateInputMethod::WriteConfig(const QString& relativePath, const QByteArray& contents)
{
    const QString path = ConfigHome() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteBytes(path, contents);
}

// Replaces an earlier value of the same name. Programs already running keep the environment they
// were started with.
void PrivateInputMethod::Set(const QString& name, const QString& value)
{
    for (auto& [n, v] : variables_)
        if (n == name) {
            v = value;
            return;
        }
    variables_.emplace_back(name, value);
}

QProcessEnvironment PrivateInputMethod::Environment() const
{
    // Built anew on each call: the inherited variables, minus the user's session, plus the private
    // paths. While the constructor starts the bus there is no address yet, so none is passed on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Whatever points at the user's own session, bus or input method stays out.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "IBUS_ADDRESS", "IBUS_ADDRESS_FILE", "QT_IM_MODULE",
                             "GTK_IM_MODULE", "XMODIFIERS", "SESSION_MANAGER", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"HOME"_s, Home());
    env.insert(u"XDG_CONFIG_HOME"_s, ConfigHome());
    env.insert(u"XDG_CACHE_HOME"_s, Home() + u"/.cache"_s);
    env.insert(u"XDG_DATA_HOME"_s, Home() + u"/.local/share"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, dir_.path(u"runtime"_s));
    if (!busAddress_.isEmpty())
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress_);
    // The system folders go first, so that the distribution's own programs win over others of the
    // same name.
    env.insert(u"PATH"_s, u"/usr/bin:/bin:"_s + env.value(u"PATH"_s));
    // No accessibility bus: GTK would start one per program, outside our groups.
    env.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
    env.insert(u"GTK_A11Y"_s, u"none"_s);
    // Settings in a file under our config folder, without a dconf service to activate.
    env.insert(u"GSETTINGS_BACKEND"_s, u"keyfile"_s);
    // Last, so that a variable given to Set overrides everything above.
    for (const auto& [name, value] : variables_)
        env.insert(name, value);
    return env;
}

// The reference stays valid until StopAll, even when more programs are started: the vector moves
// its pointers, not the processes.
QProcess& PrivateInputMethod::Start(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    // A group of its own: stopping it reaches every child it spawned.
    process->setChildProcessModifier([] { ::setsid(); });
    process->start(program, arguments);
    if (!process->waitForStarted(kStartCapMs))
        ADD_FAILURE() << "cannot start " << program.toStdString();
    // Kept apart: processId() forgets it once the leader has ended, its children may not have.
    process->setProperty("wkGroup", process->processId());
    processes_.push_back(std::move(process));
    return *processes_.back();
}

// Returns the exit code, or -1 after a timeout or a crash. Standard error is merged into the
// output; on a timeout the output is left untouched.
int PrivateInputMethod::Run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kRunCapMs)) {
        process.kill();
        process.waitForFinished(kStopCapMs);
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void PrivateInputMethod::Stop(QProcess& process)
{
    // setsid() makes the child the leader of its group, so its process id is the group's id too. A
    // program that failed to start has 0 here, and kill() with 0 would signal the group of the
    // test itself.
    const qint64 group = process.property("wkGroup").toLongLong();
    if (group <= 0)
        return;
    // The group outlives its leader when children remain.
    ::kill(-static_cast<pid_t>(group), SIGTERM);
    if (!process.waitForFinished(kStopCapMs))
        process.waitForFinished(0);
    ::kill(-static_cast<pid_t>(group), SIGKILL);
    // Collects the leader if only SIGKILL ended it.
    process.waitForFinished(kStopCapMs);
}

void PrivateInputMethod::StopAll()
{
    // The framework before its bus.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it)
        Stop(**it);
    processes_.clear();
}

// Compares with the name exactly as given to Start and takes the earliest match. 0 means none, so
// callers must check before they negate it for kill().
qint64 PrivateInputMethod::GroupOf(const QString& program) const
{
    for (const auto& process : processes_)
        if (process->program() == program)
            return process->property("wkGroup").toLongLong();
    return 0;
}

// Takes the values as they are now, so call it after the framework's variables are set. The caller
// keeps the returned objects for as long as the private environment is to apply.
std::vector<std::unique_ptr<ScopedEnv>> PrivateInputMethod::AdoptInThisProcess() const
{
    const QProcessEnvironment env = Environment();
    std::vector<std::unique_ptr<ScopedEnv>> held;
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                             "GSETTINGS_BACKEND", "PATH", "IBUS_ADDRESS", "QT_IM_MODULE", "GTK_IM_MODULE",
                             "XMODIFIERS", "NO_AT_BRIDGE"}) {
        const QString key = QString::fromLatin1(name);
        held.push_back(std::make_unique<ScopedEnv>(name, env.contains(key) ? env.value(key).toLocal8Bit() : QByteArray()));
    }
    return held;
}

bool StartFcitx5WithAnthy(PrivateInputMethod& im)
{
    // One group with two items, the plain keyboard and anthy, with anthy as its default; a test
    // can tell by the name Default whether the user's group is current again.
    im.WriteConfig(u"fcitx5/profile"_s, "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n"
                                        "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                        "[Groups/0/Items/1]\nName=anthy\nLayout=\n\n"
                                        "[GroupOrder]\n0=Default\n");
    im.WriteConfig(u"fcitx5/config"_s, "[Behavior]\nActiveByDefault=True\nShareInputState=No\n");
    im.Set(u"QT_IM_MODULE"_s, u"fcitx"_s);
    im.Set(u"GTK_IM_MODULE"_s, u"fcitx"_s);
    im.Set(u"XMODIFIERS"_s, u"@im=fcitx"_s);
    return StartFcitx5(im) && Fcitx5CurrentGroup(im) == u"Default"_s;
}

// Writes no settings, so that a restart picks up the profile the previous fcitx5 left behind.
bool StartFcitx5(PrivateInputMethod& im)
{
    im.Start(u"fcitx5"_s, {u"--replace"_s, u"--disable=wayland,waylandim,kimpanel,notificationitem"_s});
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kStartCapMs) {
        if (!Fcitx5CurrentGroup(im).isEmpty())
            return true;
        usleep(100'000);
    }
    return false;
}

bool StartIBusWithAnthy(PrivateInputMethod& im, bool xim)
{
    im.WriteConfig(u"glib-2.0/settings/keyfile"_s, "[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n");
    im.Set(u"QT_IM_MODULE"_s, u"ibus"_s);
    im.Set(u"GTK_IM_MODULE"_s, u"ibus"_s);
    im.Set(u"XMODIFIERS"_s, u"@im=ibus"_s);
    // No panel: it would load each engine's keymap into the X server.
    QStringList arguments{u"--replace"_s, u"--panel=disable"_s, u"--emoji-extension=disable"_s};
    if (xim)
        arguments.append(u"--xim"_s);
    im.Start(u"ibus-daemon"_s, arguments);
    QElapsedTimer timer;
    // Three times 20 s, so 60 s in all. The limit is checked between rounds, and a slow command
    // can carry a round past it.
    timer.start();
    // anthy's engine list comes from a script: the first requests may come before it.
    while (timer.elapsed() < 3 * kStartCapMs) {
        QByteArray out;
        im.Run(u"ibus"_s, {u"engine"_s}, &out);
        // Asks before choosing, and succeeds only when the daemon itself names anthy: the exit
        // code of the choice is not relied on.
        if (out.trimmed() == "anthy")
            return true;
        im.Run(u"ibus"_s, {u"engine"_s, u"anthy"_s});
        usleep(200'000);
    }
    return false;
}

QStringList Fcitx5Groups(PrivateInputMethod& im)
{
    QByteArray out;
    im.Run(u"dbus-send"_s, {u"--session"_s, u"--print-reply=literal"_s, u"--dest=org.fcitx.Fcitx5"_s,
                            u"/controller"_s, u"org.fcitx.Fcitx.Controller1.InputMethodGroups"_s},
           &out);
    // "   array [      Default      Wakuran   ]": names without blanks, in the tests.
    QStringList groups;
    // simplified() shrinks the blanks to "array [ Default Wakuran ]"; split and without the word
    // and the brackets, Default and Wakuran remain.
    for (const QByteArray& item : out.simplified().split(' '))
        if (!item.isEmpty() && item != "array" && item != "[" && item != "]")
            groups.append(QString::fromUtf8(item));
    return groups;
}

QString Fcitx5CurrentGroup(PrivateInputMethod& im)
{
    QByteArray out;
    im.Run(u"dbus-send"_s, {u"--session"_s, u"--print-reply=literal"_s, u"--dest=org.fcitx.Fcitx5"_s,
                            u"/controller"_s, u"org.fcitx.Fcitx.Controller1.CurrentInputMethodGroup"_s},
           &out);
    // The literal reply has blanks around the name, which would break a comparison with the plain
    // group name.
    return QString::fromUtf8(out).trimmed();
}

} // namespace wk::test
