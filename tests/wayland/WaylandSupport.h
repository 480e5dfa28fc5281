#pragma once

// Shared by the Wayland typing tests and benchmark, which run inside
// scripts/wayland-session.sh (a headless sway desktop) or scripts/kde-session.sh (KWin).
#include "platform/DesktopKeyboard.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace wk {
// How a failed expectation shows a typing's result.
void PrintTo(const TypingResult& result, std::ostream* out);
} // namespace wk

namespace wk::wayland::test {

// `text` as typed characters, each followed by `pause`.
QList<TypedChar> Chars(const QString& text, std::chrono::milliseconds pause = std::chrono::milliseconds(0));

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds cap);

// The process id of the window sway (or KWin) gives the keyboard to, 0 for none.
qint64 FocusedPid();

// Controls shown as escapes, so that a failure message shows every byte.
std::string Visible(const QByteArray& text);

// A window that writes what it is given to a file: foot running cat in raw mode (the file
// holds exactly the bytes the terminal makes of the keys: Return is CR), or a GTK3 or
// Qt 6 text window (Return is LF); or xterm, like foot, on Xwayland (where foot cannot run:
// foot 1.13 dies of a division by zero on KWin's virtual output).
class Target {
public:
    enum class Kind { Foot, Gtk, Qt, Xterm };
    // What a GTK or Qt window copies: GTK's once it has the focus, Qt's at its first key.
    struct Copy {
        QByteArray text;
        bool secret = false;  // marked as password managers mark theirs
    };

    explicit Target(Kind kind, const std::optional<Copy>& copy = std::nullopt);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Started, shown and holding the keyboard focus, ready for keys.
    ::testing::AssertionResult Start();
    QByteArray Output() const;
    qint64 Pid() const { return process_.processId(); }
    bool Running() const { return process_.state() == QProcess::Running; }
    // Waits (with a generous cap) until the file holds `expected`.
    ::testing::AssertionResult Holds(const QByteArray& expected) const;
    // What this window makes of the Return key.
    const char* Return() const { return IsTerminal() ? "\r" : "\n"; }

private:
    bool IsTerminal() const { return kind_ == Kind::Foot || kind_ == Kind::Xterm; }
    Kind kind_;
    QTemporaryDir dir_;
    QString out_;
    QProcess process_;
};

} // namespace wk::wayland::test
