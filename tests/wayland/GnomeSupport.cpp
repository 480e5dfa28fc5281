/*
 * Runs a text window as a child process and reads what it received from a file in a temporary
 * directory. The constructor only prepares the program, arguments and environment; Start launches
 * it, then taps keys until one shows up in the file, and removes it again. Output and Holds work
 * from that same file, so Start has to succeed before typed text is compared.
 */
#include "tests/wayland/GnomeSupport.h"

#include "tests/wayland/WaylandSupport.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland::test {

namespace {

constexpr auto kStartCap = 30s;
constexpr auto kTextCap = 30s;
// evdev codes of the probe's keys.
constexpr quint32 kKeyA = 30;
constexpr quint32 kBackspace = 14;

} // namespace

const char* Name(GnomeWindow::Kind kind)
{
    return kind == GnomeWindow::Kind::Gtk ? "GTK" : "Qt";
}

GnomeWindow::GnomeWindow(Kind kind, const QByteArray& copy)
{
    out_ = dir_.filePath(u"typed"_s);
    // Starts from the test's own environment, since setProcessEnvironment replaces the child's
    // whole environment; the input method settings would be lost otherwise.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList arguments{u"--out"_s, out_};
    if (kind == Kind::Gtk) {
        env.insert(u"GDK_BACKEND"_s, u"wayland"_s);
        process_.setProgram(copy.isEmpty() ? QStringLiteral(WK_GTK_PEER) : QStringLiteral(WK_GTK_CLIPBOARD_PEER));
        if (!copy.isEmpty()) {
            const QString from = dir_.filePath(u"copy"_s);
            QFile file(from);
            if (file.open(QIODevice::WriteOnly))
                file.write(copy);
            arguments << u"--copy"_s << from;
        }
    } else {
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        process_.setProgram(QStringLiteral(WK_QT_PEER));
    }
    process_.setArguments(arguments);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
}

GnomeWindow::~GnomeWindow()
{
    // The process has to be gone before dir_ is destroyed and its directory removed.
    process_.kill();
    process_.waitForFinished(5000);
}

::testing::AssertionResult GnomeWindow::Start(MutterRemoteKeys& keys)
{
    process_.start();
    if (!process_.waitForStarted(int(std::chrono::milliseconds(kStartCap).count())))
        return ::testing::AssertionFailure() << process_.program().toStdString() << " did not start";
    // A probe key until one arrives: the window has the focus then.
    const bool reached = WaitUntil(
        [&] {
            if (!Output().isEmpty())
                return true;
            keys.Tap(kKeyA);
            // A slow window may get several taps before its file shows the first, so more than one
            // letter can be waiting afterwards.
            return WaitUntil([&] { return !Output().isEmpty(); }, 500ms);
        },
        kStartCap);
    if (!reached)
        return ::testing::AssertionFailure() << "no key reached the window of " << process_.program().toStdString();
    const bool cleared = WaitUntil(
        [&] {
            // One Backspace per round: with "aa" in the window, the first leaves "a", the 2s wait
            // runs out, and the next round deletes the rest.
            return Output().isEmpty()
                   || (keys.Tap(kBackspace) && WaitUntil([&] { return Output().isEmpty(); }, 2s));
        },
        kStartCap);
    if (!cleared)
        return ::testing::AssertionFailure() << "the probe key stayed in the window: " << Visible(Output());
    return ::testing::AssertionSuccess();
}

QByteArray GnomeWindow::Output() const
{
    // A file not yet created reads as empty, the same as a window without text.
    QFile file(out_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

::testing::AssertionResult GnomeWindow::Holds(const QByteArray& expected) const
{
    if (!WaitUntil([&] { return Output() == expected; }, kTextCap))
        return ::testing::AssertionFailure() << "the window holds \"" << Visible(Output()) << "\"\n  instead of \""
                                             << Visible(expected) << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace wk::wayland::test
