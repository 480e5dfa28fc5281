/*
 * Exercises whole-file writing along its two routes: a temporary file beside the target that is
 * renamed over it, and an overwrite in place when no temporary can be made. A hook called at each
 * named write step drives the tests: returning false makes that step fail, and a child process can
 * be ended there to show what a kill leaves on disk. Inode numbers tell the routes apart, and
 * folder listings show whether a temporary was left behind. The hook is shared by the whole
 * process, so its scope object has to end before a test writes normally again.
 */
#include "core/Error.h"
#include "core/TextFile.h"
#include "tests/core/WriteInterruption.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(TextFile, WriteReplacesWholeFileAndNewFilesArePrivate)
{
    test::TempFolder dir;
    const QString path = dir.path(QStringLiteral("a.txt"));
    // The first text is the longer one, so any of its bytes surviving the second write would show
    // up in the comparison.
    WriteWholeFile(path, "first version, longer");
    WriteWholeFile(path, "second");
    EXPECT_EQ(ReadWholeFile(path), QByteArray("second"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST(TextFile, RefusedWriteNamesThePath)
{
    test::TempFolder dir;
    // A folder in the file's place refuses the write even for root.
    const QString path = dir.path(QStringLiteral("taken"));
    // ASSERT rather than EXPECT: without the folder the write would succeed and the test would
    // report the wrong cause.
    ASSERT_TRUE(QDir().mkdir(path));
    try {
        WriteWholeFile(path, "x");
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message is the path, the fixed Japanese text and the system's wording for the error,
        // here that of EISDIR.
        EXPECT_EQ(e.Message(), path + QStringLiteral(" に書き込めません: Is a directory"));
    }
}

// The file's inode: the same one after a write in place, a new one after a replacement.
ino_t InodeOf(const QString& path)
{
    struct stat st {};
    // A failed stat yields 0 instead of an error.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Hidden and system entries are included so that a stray temporary cannot escape the listing.
// Sorting by name gives a fixed order that tests can compare with a list or index into.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(TextFile, ReplacementKeepsPermissionsAndFollowsLinks)
{
    test::TempFolder dir;
    const QString path = dir.path(u"shared.txt"_s);
    test::WriteBytes(path, "old");
    // A new file gets no read access for group and others, so finding these two bits after the
    // write proves that they were carried over from the old file.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    WriteWholeFile(path, "new");
    EXPECT_EQ(test::ReadBytes(path), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup | QFile::ReadOther);

    // A settings file kept elsewhere and linked into place stays a link.
    const QString link = dir.path(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(path, link));
    // The write has to resolve the link first; a rename onto the link's own path would replace the
    // link with a plain file and leave the target with its old text.
    WriteWholeFile(link, "through the link");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::ReadBytes(path), QByteArray("through the link"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList({u"link.txt"_s, u"shared.txt"_s}));
}

TEST(TextFile, FailedRenameLeavesTheFileAndNoTemporary)
{
    test::TempFolder dir;
    const QString path = dir.path(u"a.txt"_s);
    test::WriteBytes(path, "old");
    // Declared outside the inner block so that the name noted by the hook is still there after the
    // hook has been taken off.
    QString temporary;
    {
        // The hook sees the temporary's path at the rename step and then refuses that step alone,
        // so the new bytes are already prepared when the write fails.
        const test::WriteStepHookScope hook([&](WriteStep step, const QString& file) {
            if (step == WriteStep::Rename)
                temporary = file;
            return step != WriteStep::Rename;
        });
        EXPECT_THROW(WriteWholeFile(path, "new"), Error);
    }
    // The temporary lies in the target's own folder, under the target's name plus a dot and a
    // suffix. This keeps the rename within one folder and lets a later clean-up find it by name.
    EXPECT_TRUE(temporary.startsWith(path + u'.')) << temporary.toStdString();
    EXPECT_EQ(test::ReadBytes(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList(u"a.txt"_s));
}

TEST(TextFile, KillBeforeTheRenameLeavesTheOldFileAndATemporaryThatIsCleanedUp)
{
    test::TempFolder dir;
    const QString path = dir.path(u"a.txt"_s);
    test::WriteBytes(path, "old");
    // The write runs in a forked child that exits at the rename step, so the exception handling
    // that tidies up in the previous test never gets its turn.
    ASSERT_TRUE(test::KilledAt(WriteStep::Rename, [&] { WriteWholeFile(path, "new"); }));
    EXPECT_EQ(test::ReadBytes(path), QByteArray("old"));
    const QStringList left = FilesIn(dir.path());
    // Must stop here on failure, since left[1] is read next. "a.txt" is a prefix of the
    // temporary's name and so sorts first, which makes left[1] the temporary.
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_EQ(test::ReadBytes(dir.path(left[1])), QByteArray("new"));  // complete, but never renamed

    EXPECT_EQ(RemoveStaleTemporaryFiles(path), 1);
    EXPECT_EQ(FilesIn(dir.path()), QStringList(u"a.txt"_s));
    // The result counts the files removed by this call, so a second run finds nothing to do.
    EXPECT_EQ(RemoveStaleTemporaryFiles(path), 0);
}

// A leftover counts as ours when its name is the exact file name, a dot and six ASCII letters or
// digits with at least one capital, and when it is a regular file of the current user. Each entry
// that must stay breaks one of these conditions, so loosening a condition makes one of them
// disappear.
TEST(TextFile, StaleTemporaryFilesOnlyOurOwn)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    test::WriteBytes(path, "settings");
    struct Case { QString name; bool removed; };
    const Case files[] = {
        {u"Wakuran.ini.aB3xYz"_s, true},
        {u"Wakuran.ini.QWERTY"_s, true},
        {u"Wakuran.ini.backup"_s, false},   // a user's copy: no capital
        {u"Wakuran.ini.123456"_s, false},
        {u"Wakuran.ini.aBcDe"_s, false},    // five characters
        {u"Wakuran.ini.aBcDeFg"_s, false},  // seven
        {u"Wakuran.ini.aB-xYz"_s, false},
        {u"wakuran.ini.aB3xYz"_s, false},   // another file's name
        {u"Wakuran.cnv.aB3xYz"_s, false},
        {u"Wakuran.ini.aB3xYz.bak"_s, false},
        {u"xWakuran.ini.aB3xYz"_s, false},
    };
    for (const Case& c : files)
        test::WriteBytes(dir.path(c.name), "x");
    // A folder and a link with a temporary's name are not ours either.
    ASSERT_TRUE(QDir().mkdir(dir.path(u"Wakuran.ini.DiRdIr"_s)));
    // The link points at the settings file itself, so the check of its contents at the end also
    // shows that the clean-up did not reach through the link.
    ASSERT_TRUE(QFile::link(path, dir.path(u"Wakuran.ini.LiNkEd"_s)));
    bool chowned = false;
    // Giving a file to another user normally takes root, so this case is set up just then, and it
    // is checked later only if chown succeeded.
    if (::geteuid() == 0) {
        test::WriteBytes(dir.path(u"Wakuran.ini.OtHeRs"_s), "x");
        chowned = ::chown(QFile::encodeName(dir.path(u"Wakuran.ini.OtHeRs"_s)).constData(), 65534, 65534) == 0;
    }

    // Two is the number of entries marked true in the table; the folder, the link and the foreign
    // file add nothing.
    EXPECT_EQ(RemoveStaleTemporaryFiles(path), 2);
    for (const Case& c : files)
        EXPECT_EQ(QFile::exists(dir.path(c.name)), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.path(u"Wakuran.ini.DiRdIr"_s)).isDir());
    EXPECT_TRUE(QFileInfo(dir.path(u"Wakuran.ini.LiNkEd"_s)).isSymLink());
    if (chowned) {
        EXPECT_TRUE(QFile::exists(dir.path(u"Wakuran.ini.OtHeRs"_s))) << "another user's file";
    }
    EXPECT_EQ(test::ReadBytes(path), QByteArray("settings"));
}

TEST(TextFile, OwnTemporariesAreAlwaysRecognised)
{
    // Whatever name a write draws, a kill before its rename leaves something removable.
    test::TempFolder dir;
    const QString path = dir.path(u"a.txt"_s);
    test::WriteBytes(path, "old");
    QStringList names;
    // Returning true lets each step go ahead; the hook merely collects the name each write has
    // drawn.
    const test::WriteStepHookScope hook([&](WriteStep step, const QString& file) {
        if (step == WriteStep::Rename)
            names += file;
        return true;
    });
    // Many rounds are needed because a bad name would be rare. Six characters drawn evenly from 62
    // letters and digits lack a capital in (36/62)^6 of cases, about one in 26, so 50 draws would
    // meet one roughly six times in seven.
    for (int i = 0; i < 50; ++i)
        WriteWholeFile(path, "new");
    // The lookahead demands a capital somewhere in the suffix, the same rule by which the clean-up
    // recognises a file. The path is escaped because its dots would otherwise match any character.
    const QRegularExpression ours(u"^"_s + QRegularExpression::escape(path) + u"\\.(?=.*[A-Z])[A-Za-z0-9]{6}$"_s);
    for (const QString& name : names)
        EXPECT_TRUE(ours.match(name).hasMatch()) << name.toStdString();
}

// In place: the folder refuses the temporary file, the file itself may be written.
struct InPlaceCase {
    const char* name;
    QByteArray before;
    QByteArray after;
};

// GoogleTest finds this by argument-dependent lookup and then shows the case's name instead of a
// dump of the object's bytes.
void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class TextFileInPlace : public testing::TestWithParam<InPlaceCase> {};

// Refusing the temporary sends the write down the in-place route. The hook reads the file at the
// moment between laying the new bytes over the old and cutting off the rest, which is the state a
// kill would freeze.
TEST_P(TextFileInPlace, NeverPassesThroughAnEmptyFile)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    test::WriteBytes(path, GetParam().before);
    const ino_t inode = InodeOf(path);
    QList<QByteArray> seen;
    {
        const test::WriteStepHookScope hook([&](WriteStep step, const QString& file) {
            if (step == WriteStep::OverwrittenInPlace)
                seen += test::ReadBytes(file);  // what a kill at this moment would leave
            return step != WriteStep::CreateTemporary;
        });
        WriteWholeFile(path, GetParam().after);
    }
    EXPECT_EQ(test::ReadBytes(path), GetParam().after);
    EXPECT_EQ(InodeOf(path), inode) << "the file was replaced, not written in place";
    EXPECT_EQ(FilesIn(dir.path()), QStringList(u"Wakuran.ini"_s));
    // Exactly one overwrite is expected, and seen[0] below would be out of range without it. In
    // the "shorter" case 22 new bytes cover the start of 35 old ones, so the file holds the new
    // text followed by the 13 bytes "g old value" and a line break. Where the new text is as long
    // or longer, mid() starts at or past the end and adds nothing.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].isEmpty());
    // The new bytes, then what is left of the old ones behind them.
    EXPECT_EQ(seen[0], GetParam().after + GetParam().before.mid(GetParam().after.size()));
}

TEST_P(TextFileInPlace, FailureAfterTheOverwritePutsTheOldBytesBack)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    test::WriteBytes(path, GetParam().before);
    // Two refusals are combined: the first forces the in-place route, the second reports a failure
    // once the new bytes are already in the file.
    const test::WriteStepHookScope hook([](WriteStep step, const QString&) {
        return step != WriteStep::CreateTemporary && step != WriteStep::OverwrittenInPlace;
    });
    try {
        WriteWholeFile(path, GetParam().after);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), path + u" に書き込めません: Input/output error"_s);
    }
    // The length has to come back too: in the "longer" case the file has grown beyond its 10 old
    // bytes by then and must be cut again.
    EXPECT_EQ(test::ReadBytes(path), GetParam().before);
}

TEST_P(TextFileInPlace, KillAfterTheOverwriteLeavesNewBytesNotAnEmptyFile)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    test::WriteBytes(path, GetParam().before);
    const auto write = [&] { WriteWholeFile(path, GetParam().after); };
    // Unlike a reported failure, a kill gives the write no chance to restore the old bytes, so the
    // mixed state remains on disk.
    ASSERT_TRUE(test::KilledAt(WriteStep::OverwrittenInPlace, write, /*folderRefusesNewFiles=*/true));
    EXPECT_EQ(test::ReadBytes(path), GetParam().after + GetParam().before.mid(GetParam().after.size()));
}

// The lengths matter more than the contents: just the "shorter" case leaves an old tail to cut
// off, and "empty before" shows that the hook point comes after the new bytes are in.
INSTANTIATE_TEST_SUITE_P(Cases, TextFileInPlace, testing::Values(
    InPlaceCase{"shorter", "[Config]\r\nCatePath=long old value\r\n", "[Config]\r\nCatePath=x\r\n"},
    InPlaceCase{"longer", "[Config]\r\n", "[Config]\r\nCatePath=仕事\r\n"},
    InPlaceCase{"same length", "[A]\r\nk=1\r\n", "[A]\r\nk=2\r\n"},
    InPlaceCase{"empty before", "", "[A]\r\nk=2\r\n"}
));

TEST(TextFile, InPlaceNeedsAnExistingFile)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    // With no temporary allowed and no file to overwrite, the write has to throw, and it must not
    // create the target as a side effect.
    const test::WriteStepHookScope hook([](WriteStep step, const QString&) { return step != WriteStep::CreateTemporary; });
    EXPECT_THROW(WriteWholeFile(path, "new"), Error);
    EXPECT_FALSE(QFile::exists(path));
}

// A real folder without write permission. Root passes over permissions, so as root the
// write runs in a child that has given them up.
TEST(TextFile, ReadOnlyFolderWithAWritableFileIsWrittenInPlace)
{
    test::TempFolder dir;
    const QString folder = dir.path(u"locked"_s);
    const QString path = folder + u"/Wakuran.ini"_s;
    ASSERT_TRUE(QDir().mkdir(folder));
    // The file has to be written before the folder is locked, and its old text is longer than the
    // new one so that the final cut is tested as well.
    test::WriteBytes(path, "[Config]\r\nCatePath=a rather long old value\r\n");
    const QByteArray after = "[Config]\r\nCatePath=new\r\n";
    const ino_t inode = InodeOf(path);
    const bool root = ::geteuid() == 0;
    if (root) {
        constexpr uid_t kNobody = 65534;
        // The folder above must be open for passing through, or the child could not reach the file
        // once it has given up root.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }
    // Mode 0555 allows listing and entering the folder but not creating files in it, so this time
    // the temporary is refused by the system and not by a hook.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    if (root) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to go first: after setuid the process is no longer root and may not
            // change its group. Exit code 2 marks a failure here, 1 a write that threw and 0
            // success. The child leaves through _exit so that it runs none of the parent's
            // destructors, which would delete the temporary folder under the parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            try {
                WriteWholeFile(path, after);
            } catch (const Error&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        // A signal can interrupt the wait before the child has ended; the call is then simply
        // repeated.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    } else {
        WriteWholeFile(path, after);
    }
    EXPECT_EQ(test::ReadBytes(path), after);
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(FilesIn(folder), QStringList(u"Wakuran.ini"_s));
    ::chmod(QFile::encodeName(folder).constData(), 0755);  // so the folder can be removed
}

TEST(TextFile, MissingFileReadsAsNothing)
{
    test::TempFolder dir;
    // A missing file gives an empty optional rather than an exception, which keeps it distinct
    // from a file that exists and holds no bytes.
    EXPECT_FALSE(ReadWholeFile(dir.path(QStringLiteral("none"))).has_value());
}

} // namespace
} // namespace wk
