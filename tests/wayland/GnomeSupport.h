#pragma once

// Shared by the GNOME typing tests and benchmark, which run inside scripts/gnome-session.sh
// (a headless GNOME desktop that names the focused window to no one).
#include "platform/wayland/MutterRemoteKeys.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wk::wayland::test {

// A native GTK3 or Qt 6 text window writing its text to a file (Return is LF). The GTK one
// can copy a given text once it has the focus.
class GnomeWindow {
public:
    enum class Kind { Gtk, Qt };
    explicit GnomeWindow(Kind kind, const QByteArray& copy = {});
    ~GnomeWindow();
    GnomeWindow(const GnomeWindow&) = delete;
    GnomeWindow& operator=(const GnomeWindow&) = delete;

    // Started and holding the keyboard focus: a key sent through the desktop's remote input
    // arrives, and is taken back.
    ::testing::AssertionResult Start(MutterRemoteKeys& keys);
    qint64 Pid() const { return process_.processId(); }
    QByteArray Output() const;
    // Waits (with a generous cap) until the file holds `expected`.
    ::testing::AssertionResult Holds(const QByteArray& expected) const;

private:
    QTemporaryDir dir_;
    QString out_;
    QProcess process_;
};

const char* Name(GnomeWindow::Kind kind);

} // namespace wk::wayland::test
