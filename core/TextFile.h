#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace wk {

// The whole file, or nothing when it is missing or unreadable.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// Replaces the file with `bytes` in one step, so a failure midway never leaves half a
// file behind. A new file is readable by its owner only. Throws wk::Error with
// CannotWriteMessage(path) when the write is refused.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace wk
