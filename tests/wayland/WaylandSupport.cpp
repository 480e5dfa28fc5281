/*
 * Runs small target windows as child processes and judges typing by the file each one writes. A
 * Target's constructor only prepares the command line and environment; Start launches it and
 * returns once its process holds the focus, after which Holds polls the file until it matches.
 * Focus is identified by process id, asked of sway through swaymsg or of KWin through its window
 * list. Nearly all waiting goes through WaitUntil, which polls and blocks the calling thread.
 */
#include "tests/wayland/WaylandSupport.h"

#include "platform/wayland/PlasmaWindows.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {

void PrintTo(const TypingResult& result, std::ostream* out)
{
    // Indexed by the numeric value of the stop reason, so the names must stand in the order of
    // that enum.
    static const char* const stops[] = {"Completed", "Escape", "FocusLost", "ModifiersHeld", "NoKeyboard"};
    *out << "{sent " << result.sent << ", skipped " << result.skipped << ", " << stops[int(result.stop)] << "}";
}

} // namespace wk

namespace wk::wayland::test {

QList<TypedChar> Chars(const QString& text, std::chrono::milliseconds pause)
{
    QList<TypedChar> chars;
    // Split by code point, not by UTF-16 unit: "a😀" has a size of 3 as a QString but gives two
    // typed characters, which is the count a typing's result is compared with.
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    return chars;
}

namespace {

constexpr auto kStartCap = 30s;  // a window's start on a loaded machine
constexpr auto kTextCap = 30s;   // the typed text reaching the window's file

} // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds cap)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so it is tried at least once even with a cap of 0.
    // The cap is only looked at between tries: a slow condition can overrun it.
    while (!done()) {
        if (timer.elapsed() > cap.count())
            return false;
        QThread::msleep(10);
    }
    return true;
}

qint64 FocusedPid()
{
    // Elsewhere than on sway: KWin, whose window list names each window's process.
    if (qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        // Kept across calls, so each poll only updates the same list before asking it for the
        // active window.
        static PlasmaWindows windows;
        windows.Update();
        const std::optional<Toplevel> active = windows.Activated();
        return active ? windows.Pid(active->id) : 0;
    }
    QProcess swaymsg;
    swaymsg.start(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s});
    if (!swaymsg.waitForFinished(10000))
        return 0;
    // Searches depth first, tiled children before floating ones, and stops at the first focused
    // node with a process id. A focused node without one, such as an empty workspace, yields 0,
    // the same answer as no focus at all.
    std::function<qint64(const QJsonObject&)> find = [&](const QJsonObject& node) -> qint64 {
        if (node.value(u"focused"_s).toBool())
            return node.value(u"pid"_s).toInteger();
        for (const auto* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1StringView(key)).toArray())
                if (const qint64 pid = find(child.toObject()))
                    return pid;
        return 0;
    };
    return find(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
}

std::string Visible(const QByteArray& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, the bytes of UTF-8 text are negative and would pass for
            // controls without the cast. Escape becomes \x1b, while the three bytes of あ go
            // through unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

Target::Target(Kind kind, const std::optional<Copy>& copy) : kind_(kind)
{
    out_ = dir_.filePath(u"typed"_s);
    QStringList copyArguments;
    if (copy) {
        const QString from = dir_.filePath(u"copy"_s);
        QFile file(from);
        if (file.open(QIODevice::WriteOnly))
            file.write(copy->text);
        // Only the GTK and Qt cases below pass these on; a terminal ignores the requested copy.
        copyArguments = {u"--copy"_s, from};
        if (copy->secret)
            copyArguments.append(u"--secret"_s);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    switch (kind) {
    case Kind::Foot:
        process_.setProgram(u"foot"_s);
        // The argument after the script becomes its $0, so the path needs no quoting inside the
        // script. The redirection belongs to cat, so the file appears only after stty has
        // succeeded, which Start relies on.
        process_.setArguments({u"--log-level=warning"_s, u"sh"_s, u"-c"_s, u"stty raw -echo && exec cat > \"$0\""_s, out_});
        break;
    case Kind::Xterm:
        process_.setProgram(u"xterm"_s);
        process_.setArguments({u"-e"_s, u"sh"_s, u"-c"_s, u"stty raw -echo && exec cat > \"$0\""_s, out_});
        break;
    case Kind::Gtk:
        // Set over whatever the session's environment says, so that the window cannot end up on
        // Xwayland.
        env.insert(u"GDK_BACKEND"_s, u"wayland"_s);
        // The X11 tests' window cannot copy; this one, alike otherwise, can.
        process_.setProgram(copy ? QStringLiteral(WK_GTK_CLIPBOARD_PEER) : QStringLiteral(WK_GTK_PEER));
        process_.setArguments(QStringList{u"--out"_s, out_} + copyArguments);
        break;
    case Kind::Qt:
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        process_.setProgram(QStringLiteral(WK_QT_PEER));
        process_.setArguments(QStringList{u"--out"_s, out_} + copyArguments);
        break;
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
}

Target::~Target()
{
    process_.kill();
    // Waits for the process to be gone before the members are destroyed, as dir_ then removes the
    // folder it writes to.
    process_.waitForFinished(5000);
}

::testing::AssertionResult Target::Start()
{
    process_.start();
    if (!process_.waitForStarted(int(std::chrono::milliseconds(kStartCap).count())))
        return ::testing::AssertionFailure() << process_.program().toStdString() << " did not start";
    const qint64 pid = process_.processId();
    // Compares with the process started here, so the program must show the window itself and not
    // hand it to another process.
    if (!WaitUntil([&] { return FocusedPid() == pid; }, kStartCap))
        return ::testing::AssertionFailure() << "the window of " << process_.program().toStdString()
                                             << " never got the focus (focused pid " << FocusedPid() << ")";
    // The terminal's shell makes the file once the terminal is raw.
    if (IsTerminal() && !WaitUntil([&] { return QFile::exists(out_); }, kStartCap))
        return ::testing::AssertionFailure() << "the terminal's shell never started";
    return ::testing::AssertionSuccess();
}

QByteArray Target::Output() const
{
    QFile file(out_);
    // A file not yet made reads as empty, so callers can poll before the first key arrives.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

::testing::AssertionResult Target::Holds(const QByteArray& expected) const
{
    // The whole file must match, not just its end, so text from earlier sends belongs in
    // `expected`. It returns at the first match: with "ab" expected, it succeeds as soon as the
    // file holds "ab", whatever is typed later.
    if (!WaitUntil([&] { return Output() == expected; }, kTextCap))
        return ::testing::AssertionFailure() << "the window holds \"" << Visible(Output()) << "\"\n  instead of \""
                                             << Visible(expected) << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace wk::wayland::test
