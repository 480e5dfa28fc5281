#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>

namespace wk::bench {

// What /proc/<pid>/status says after `key` (e.g. "VmHWM:" → "15900 kB"); empty when the
// process or the line is not there.
inline QByteArray StatusLine(qint64 pid, const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).simplified();
    return {};
}

// The same line's number, for the sizes given in kB.
inline double StatusKilobytes(qint64 pid, const QByteArray& key)
{
    return StatusLine(pid, key).split(' ').value(0).toDouble();
}

// Context switches of each of the process's threads so far (by thread id), voluntary or not.
inline QHash<QString, qint64> ContextSwitches(qint64 pid)
{
    QHash<QString, qint64> byThread;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                byThread[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return byThread;
}

// A thread's name, as the process gave it.
inline QString ThreadName(qint64 pid, const QString& thread)
{
    QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(thread));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : thread;
}

// The switches made between two counts: those of threads that ended meanwhile are lost.
inline qint64 SwitchesBetween(const QHash<QString, qint64>& before, const QHash<QString, qint64>& after)
{
    qint64 total = 0;
    for (auto it = after.begin(); it != after.end(); ++it)
        total += it.value() - before.value(it.key(), 0);
    return total;
}

} // namespace wk::bench
