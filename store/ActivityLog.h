#pragma once

#include "core/TextCodec.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace wk {

// Event texts of the activity log; each starts with the full-width colon that separates
// it from the date-time.
inline const QString kLogStart = QStringLiteral("：起動");
inline const QString kLogEnd = QStringLiteral("：終了");
inline const QString kLogReset = QStringLiteral("：リセット");
QString LogRepairText(int repairCount);  // "：修復(n)"

// One line without its line end: the moment in the short date format, then, unless it
// is exactly midnight, a blank and the long time format, then the event text.
QString LogLine(const QDateTime& moment, QStringView eventText);

// Appends the line for the present moment to the log at `logPath` (created when missing,
// readable by its owner only), with CR LF, in `codec`. Throws wk::Error when the log
// can be neither opened nor created, or the line cannot be written, and when a symbolic
// link, FIFO, device or another user's file stands in its place.
void WriteLog(const QString& logPath, QStringView eventText, const TextCodec& codec = TextCodec::Locale());

// The last `count` lines of the log at `logPath`, decoded with `codec`, and the file left
// holding just those lines: their bytes as they were (a line that does not decode is kept
// as it stands), replaced in one step, so a kill during the trim leaves the old log or the
// trimmed one. Only the end of the file is decoded, so a log of megabytes costs little.
// Throws wk::Error when the log is missing or cannot be read or replaced.
QStringList TrimLog(const QString& logPath, int count, const TextCodec& codec = TextCodec::Locale());

} // namespace wk
