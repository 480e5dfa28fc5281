#pragma once

#include <QByteArray>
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

} // namespace wk::bench
