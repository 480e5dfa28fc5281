#include "store/ActivityLog.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"

#include <QFile>

namespace wk {

QString LogRepairText(int repairCount)
{
    return u"：修復(" + QString::number(repairCount) + u')';
}

QString LogLine(const QDateTime& moment, QStringView eventText)
{
    return FormatDateTime(u"c", moment, CurrentRegionalSettings()) + eventText;
}

void WriteLog(const QString& logPath, QStringView eventText, const TextCodec& codec)
{
    const QByteArray bytes = codec.encode(QString(LogLine(Now(), eventText) + u"\r\n"));
    QFile file(logPath);
    const bool existed = file.exists();
    // Opened and closed for every line, so the log viewer can read it between events.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
        throw Error(CannotWriteMessage(logPath));
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace wk
