#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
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

// Context switches of all the process's threads so far, voluntary or not.
inline qint64 ContextSwitches(qint64 pid)
{
    qint64 total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

} // namespace wk::bench
