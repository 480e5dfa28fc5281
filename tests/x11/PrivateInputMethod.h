#pragma once

#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace wk::test {

// A home of its own for an input-method framework (IBus, fcitx5) and the programs that use
// it: a session bus, temporary HOME and XDG folders, and the framework's processes. Nothing
// of the user's or of another test's is seen or changed. Every process it starts runs in a
// process group of its own, so the destructor ends them with all their children (engines,
// activated services) and nothing else.
class PrivateInputMethod {
public:
    PrivateInputMethod();  // starts the session bus; check BusRunning()
    ~PrivateInputMethod();
    PrivateInputMethod(const PrivateInputMethod&) = delete;
    PrivateInputMethod& operator=(const PrivateInputMethod&) = delete;

    bool BusRunning() const { return !busAddress_.isEmpty(); }
    QString Home() const;
    QString ConfigHome() const;  // $HOME/.config
    // A file under ConfigHome(), folders made as needed.
    void WriteConfig(const QString& relativePath, const QByteArray& contents);
    // One more variable for the framework and the programs that use it.
    void Set(const QString& name, const QString& value);
    // What the framework and a client program need: the private bus and folders, PATH with
    // the system's programs first (a Python of the user's own may lack the modules an engine
    // imports), no accessibility bus, settings in a plain file.
    QProcessEnvironment Environment() const;
    // Gives this process the variables of Environment() that lead to the framework (the bus,
    // the folders, the toolkit modules), until the returned holders go.
    std::vector<std::unique_ptr<ScopedEnv>> AdoptInThisProcess() const;

    // Starts a long-running program (the framework's daemon, a client) with Environment().
    QProcess& Start(const QString& program, const QStringList& arguments);
    // Runs a command to its end with Environment(); its exit code, -1 when it did not end in time.
    int Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    // Ends the started programs and their groups (also done by the destructor).
    void StopAll();
    // The process group of the first program started under this name, 0 when none was.
    qint64 GroupOf(const QString& program) const;

private:
    void Stop(QProcess& process);

    TempFolder dir_;
    QString busAddress_;
    std::vector<std::pair<QString, QString>> variables_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// fcitx5 with anthy in the private home, every new input context active and anthy in
// hiragana, and the variables that lead Qt, GTK and XIM programs to it; true once it answers.
bool StartFcitx5WithAnthy(PrivateInputMethod& im);
// IBus in the private home with anthy as its global engine, in hiragana (anthy's own default
// is Latin), and the variables that lead Qt and GTK programs to it; true once it is so.
// With `xim`, IBus also serves XIM programs (xterm), through ibus-x11.
bool StartIBusWithAnthy(PrivateInputMethod& im, bool xim = false);

// fcitx5 (again) with what the private home holds; true once it answers.
bool StartFcitx5(PrivateInputMethod& im);

// The input-method group fcitx5 has switched to, empty when it does not answer.
QString Fcitx5CurrentGroup(PrivateInputMethod& im);
// Every input-method group fcitx5 has.
QStringList Fcitx5Groups(PrivateInputMethod& im);

} // namespace wk::test
