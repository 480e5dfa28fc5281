#pragma once

// Wakuran started as a user starts it, on a home of its own with a library made
// beforehand (so no first-start message waits for an answer), for the benchmarks that
// measure the whole program on the running X display.
#include "platform/x11/X11Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace wk::bench {

class WakuranHome {
public:
    WakuranHome()
    {
        QDir().mkpath(DataFolder());
        QDir().mkpath(home_.filePath(QStringLiteral("run")));
        QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString DataFolder() const { return home_.filePath(QStringLiteral("data/Wakuran")); }
    QString LibraryPath() const { return DataFolder() + QStringLiteral("/Wakuran.wkd"); }
    // The settings file's [Config] section, as lines "Key=Value".
    void WriteConfig(const QStringList& lines) const
    {
        QFile ini(DataFolder() + QStringLiteral("/Wakuran.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write((QStringLiteral("[Config]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), home_.path());
        return env;
    }

private:
    QTemporaryDir home_;
};

inline QString WakuranProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/wakuran");
}

// Starts Wakuran on `home`; its main window once it is shown (0 when not within 60 s: a
// profiler may run it).
inline WindowId StartWakuran(QProcess& wakuran, const WakuranHome& home, Desktop& desktop)
{
    wakuran.setProcessEnvironment(home.Environment());
    QElapsedTimer timer;
    timer.start();
    wakuran.start(WakuranProgram());
    WindowId window = 0;
    while (timer.elapsed() < 60000) {
        window = desktop.FindTopLevelWindow(QStringLiteral("TF1_Main"), QStringLiteral("Wakuran4"));
        if (window && desktop.IsWindowVisible(window))
            return window;
        QThread::usleep(500);
    }
    return 0;
}

} // namespace wk::bench
