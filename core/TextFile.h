#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace wk {

// A file descriptor closed however its holder leaves.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd);
    // close() reports errors of delayed writes on some file systems, so its result counts.
    bool Close();

private:
    int fd_;
};

// fsync, again after an interruption; false when it fails.
bool Sync(int fd);
// Syncs a folder, so that a rename in it survives a power cut; a folder that cannot be
// synced is passed over, since the file's own bytes are safe either way.
void SyncFolder(const QString& folder);

// Writes every byte at the descriptor's position, again after an interrupted write;
// false when a write fails.
bool WriteAll(int fd, const QByteArray& bytes);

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

// Replaces the file with `bytes` in one step: the bytes go to a temporary file
// "<name>.XXXXXX" beside it, which is synced and then renamed over the file, so a
// failure or a kill midway leaves the old file whole. Every write, the sync and the
// close are checked before the rename (a full disk refuses the write; it never empties
// the file). A symbolic link is followed and the file it names is replaced. An existing
// file keeps its permissions; a new one is readable by its owner only.
//
// When the folder refuses new files but the file itself may be written, the file is
// rewritten in place: the new bytes over the old from the start, then cut to length,
// then synced, so that it never passes through an empty state (a kill between the steps
// leaves the new bytes followed by the end of the old ones).
//
// Throws wk::Error with CannotWriteMessage(path) when the write is refused.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

// The file a replacement writes: a symbolic link's target rather than the link.
QString WriteTarget(const QString& path);

// Creates "<target>.XXXXXX" (six letters or digits with a capital among them, the names
// RemoveStaleTemporaryFiles knows), readable by its owner only. The descriptor, or -1
// with errno set.
int CreateTemporary(const QString& target, QString& name);

// Deletes the temporary files that WriteWholeFile (or QSaveFile, which names them
// alike) left beside `path` when the program was killed before the rename: regular
// files named "<name>." and six letters or digits, at least one of them a capital (so a
// user's "<name>.backup" is spared), owned by this user. Call it only while no other
// process may be writing that file. Returns how many were deleted.
int RemoveStaleTemporaryFiles(const QString& path);

// Places in WriteWholeFile where a test may look at the files or make a step fail.
enum class WriteStep {
    CreateTemporary,    // false: the folder refuses the temporary file (EACCES)
    Rename,             // false: the rename fails
    OverwrittenInPlace, // in place, the new bytes are over the old, not yet cut; false: the cut fails
    Committed,          // a database's new contents are committed, its file not yet closed; only watched
};
using WriteStepHook = std::function<bool(WriteStep step, const QString& file)>;
// For tests only; an empty hook removes it.
void SetWriteStepHookForTesting(WriteStepHook hook);
// For writers of their own (a database copy) that pass the same steps: false when a
// test's hook makes the step fail.
bool WriteStepAllowed(WriteStep step, const QString& file);

} // namespace wk
