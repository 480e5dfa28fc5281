#include "platform/BusThreads.h"

#include <QDir>
#include <QFile>

#include <thread>

using namespace Qt::StringLiterals;

namespace wk {

namespace {

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(512) : QByteArray();
}

bool IsBusThread(const QByteArray& name)
{
    return name == "QDBusConnection" || name == "gdbus";
}

// The state letter of /proc/<pid>/task/<tid>/stat: after the name in parentheses, which
// may itself hold spaces and parentheses.
char StateOf(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : '?';
}

} // namespace

bool BusThreadsIdle(qint64 pid)
{
    if (pid <= 0)
        return true;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : threads) {
        const QString base = tasks + u'/' + tid;
        if (IsBusThread(ReadSmallFile(base + u"/comm"_s).trimmed()) && StateOf(ReadSmallFile(base + u"/stat"_s)) == 'R')
            return false;
    }
    return true;
}

bool WaitUntilBusThreadsIdle(qint64 pid, std::chrono::milliseconds cap)
{
    const auto deadline = std::chrono::steady_clock::now() + cap;
    for (;;) {
        if (BusThreadsIdle(pid))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace wk
