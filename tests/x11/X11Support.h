#pragma once

#include "platform/x11/X11Desktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace wk::test {

// Runs the event loop until `done` or the time is up; true when done.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The core keymap of the display, to prove that typing leaves it as it found it.
std::vector<unsigned long> KeymapSnapshot(const QByteArray& display = QByteArray());
// Whether Caps Lock is locked on the display.
bool CapsLockOn(const QByteArray& display = QByteArray());

// A program under test control, killed at the end of the test.
class Client {
public:
    ~Client();
    QProcess& Process() { return *process_; }
    WindowId window = 0;
    QString outFile;
    QByteArray Output() const;  // what the client wrote to outFile so far
    void Kill();

private:
    friend std::unique_ptr<Client> StartXterm(Desktop&, const TempFolder&, const QString&, const QString&,
                                              const QString&);
    friend std::unique_ptr<Client> StartPeer(Desktop&, const TempFolder&, const QString&, const QString&, const QStringList&);
    friend std::unique_ptr<Client> StartGtkPeer(Desktop&, const TempFolder&, const QString&, const QString&);
    friend std::unique_ptr<Client> StartQt5Peer(Desktop&, const TempFolder&, const QString&);
    std::unique_ptr<QProcess> process_ = std::make_unique<QProcess>();
};

// An xterm running `cat` with the terminal raw, so the file receives the bytes as typed;
// on another display when one is named.
std::unique_ptr<Client> StartXterm(Desktop& desktop, const TempFolder& dir, const QString& className,
                                   const QString& title, const QString& display = QString());
// A Qt text window (wk_text_peer) that saves its text on every change.
std::unique_ptr<Client> StartPeer(Desktop& desktop, const TempFolder& dir, const QString& className,
                                  const QString& title, const QStringList& extra = {});

// A GTK3 text window (wk_gtk_peer) that saves its text on every change. Once active, GTK
// hands the X input focus from its top-level window to a child window of its own.
std::unique_ptr<Client> StartGtkPeer(Desktop& desktop, const TempFolder& dir, const QString& className,
                                     const QString& title);

// A Qt 5 text window (wk_qt5_peer) that saves its text on every change; found by its title.
std::unique_ptr<Client> StartQt5Peer(Desktop& desktop, const TempFolder& dir, const QString& title);


// Brings the window forward and takes its focused window, as the program does before it
// types; retried while the window manager refuses. 0 when the window never took the focus.
WindowId Focus(Desktop& desktop, WindowId window);

// Runs a program to its end; its standard output.
QByteArray RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray());

QList<TypedChar> Chars(const QString& text, std::chrono::milliseconds pause);

} // namespace wk::test
