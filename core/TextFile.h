#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace wk {

// Why one of the program's own files is refused; the texts the user sees.
QString NotRegularFileMessage(const QString& path);  // "<path> は通常のファイルではありません"
QString SymbolicLinkMessage(const QString& path);    // "<path> はシンボリックリンクのため使用できません"
QString OtherOwnerMessage(const QString& path);      // "<path> は別のユーザーが所有しているため使用できません"

// Throws wk::Error with one of the messages above unless `fd` is a regular file owned
// by this user.
void CheckOwnRegularFile(int fd, const QString& path);

// One of the program's own files in its data folder: never read through a symbolic
// link, never blocking on a FIFO or device. Nothing when the file is missing or
// unreadable; throws wk::Error when something else stands in its place or another user
// owns it.
std::optional<QByteArray> ReadOwnDataFile(const QString& path);

// The whole file, or nothing when it is missing or unreadable. Only a regular file is
// read: a FIFO or device counts as unreadable, so a read never waits for a writer.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// Replaces the file with `bytes` in one step, so a failure midway never leaves half a
// file behind. A new file is readable by its owner only. Throws wk::Error with
// CannotWriteMessage(path) when the write is refused.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace wk
