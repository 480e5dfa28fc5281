#include "store/ActivityLog.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "core/TextFile.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const QByteArray bytes = codec.Encode(QString(LogLine(Now(), eventText) + u"\r\n"));
    const QByteArray name = QFile::encodeName(logPath);
    // Looked at first so that no device is ever opened; a FIFO would hold the open, a
    // device would swallow the line.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            throw Error(SymbolicLinkMessage(logPath));
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw Error(NotRegularFileMessage(logPath));
    }
    // Opened and closed for every line, so the log viewer can read it between events.
    // Never through a link, never waiting on a FIFO swapped in after the look above.
    FileDescriptor fd(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        if (errno == ELOOP)
            throw Error(SymbolicLinkMessage(logPath));
        if (errno == ENXIO)
            throw Error(NotRegularFileMessage(logPath));
        throw Error(CannotWriteMessage(logPath));
    }
    CheckOwnRegularFile(fd.Get(), logPath);
    if (!WriteAll(fd.Get(), bytes) || !fd.Close())
        throw Error(CannotWriteMessage(logPath));
}

QStringList TrimLog(const QString& logPath, int count, const TextCodec& codec)
{
    const std::optional<QByteArray> read = ReadOwnDataFile(logPath);
    if (!read)
        throw Error(QStringLiteral("ログファイル %1 を開けません").arg(logPath));
    const QByteArray& bytes = *read;
    // A line ends in LF (CR LF as the log writes it); the locale's character sets never use
    // that byte inside a character, so lines are found without decoding.
    qsizetype start = 0;
    qsizetype end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n')
        --end;  // the last line's own end
    int lines = 0;
    for (qsizetype at = end - 1; at >= 0; --at) {
        if (bytes[at] == '\n' && ++lines == count) {
            start = at + 1;
            break;
        }
    }
    QByteArray kept = bytes.sliced(start);
    if (!kept.isEmpty() && !kept.endsWith('\n'))
        kept += "\r\n";
    if (kept != bytes)
        WriteWholeFile(logPath, kept);

    QStringList shown = codec.Decode(kept).split(u'\n');
    shown.removeLast();  // after the last line's end
    for (QString& line : shown) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return shown;
}

} // namespace wk
