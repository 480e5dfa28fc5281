/*
 * Runs the preparation of the data folder against throwaway directories. Folders::Under lays out
 * the paths, PrepareDataFolder creates the folder, makes it private, refuses links and foreign
 * files under the program's names and copies in absent templates, and RemoveStaleTemporaryFiles
 * sweeps up half-written copies. The plain tests look at copying and sweeping. Those on the
 * DataFolderSafety fixture plant an object under a program file's name, read the outcome through
 * PrepareMessage, where an empty string means success, and clear the object away before the next
 * round.
 */
#include "settings/DataFolderSetup.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"
#include "tests/support/TestFiles.h"

#include "core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(DataFolderSetup, CopiesMissingTemplatesAndNeverOverwrites)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"xdg/data"_s), dir.path(u"docs"_s));
    ASSERT_TRUE(QDir().mkpath(folders.ProgramFolder));
    test::WriteBytes(folders.IniTemplate, "[Config]\r\nHidden=1\r\n");
    test::WriteBytes(folders.CnvTemplate, "\"\",\"\"\r\n");

    PrepareDataFolder(folders);  // the application-data folder does not exist yet
    EXPECT_EQ(test::ReadBytes(folders.IniPath), QByteArray("[Config]\r\nHidden=1\r\n"));
    EXPECT_EQ(test::ReadBytes(ConversionFile(folders, 0)), QByteArray("\"\",\"\"\r\n"));
    // The mask keeps just the two read bits for group and others; an empty result means the
    // settings cannot be read by either, whatever the owner's bits are.
    EXPECT_EQ(QFile::permissions(folders.IniPath) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // The text is not even valid settings syntax, so this also shows that an existing file is kept
    // whatever it contains.
    test::WriteBytes(folders.IniPath, "mine");
    PrepareDataFolder(folders);
    EXPECT_EQ(test::ReadBytes(folders.IniPath), QByteArray("mine"));

    // The first call has to create the file from the template and the second has to leave the
    // edited bytes alone, so the call can be repeated before every use of a conversion file.
    EnsureConversionFile(folders, 2);
    EXPECT_TRUE(QFile::exists(ConversionFile(folders, 2)));
    test::WriteBytes(ConversionFile(folders, 2), "\"a\",\"b\"\r\n");
    EnsureConversionFile(folders, 2);
    EXPECT_EQ(test::ReadBytes(ConversionFile(folders, 2)), QByteArray("\"a\",\"b\"\r\n"));
}

TEST(DataFolderSetup, MissingTemplatesArePassedOverAndNamedWhereTheyWereLookedFor)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    // With no template anywhere this still has to go through without an exception: the folder is
    // created and the settings file is simply left absent.
    PrepareDataFolder(folders);
    EXPECT_TRUE(QDir(folders.DataFolder).exists());
    EXPECT_FALSE(QFile::exists(folders.IniPath));
    EXPECT_FALSE(CopyTemplate(folders.IniTemplate, folders.IniPath));
    const QStringList missing = MissingTemplateMessages(folders);
    // The size is asserted fatally because the lines below index both elements; the settings
    // template is reported before the conversion one.
    ASSERT_EQ(missing.size(), 2);
    EXPECT_TRUE(missing[0].startsWith(u"「WKINI.dat」が見つかりません"_s)) << missing[0].toStdString();
    // The place named is share/wakuran next to the program folder, so prog gives share/wakuran
    // here just as usr/bin gives usr/share/wakuran in the installed case.
    EXPECT_TRUE(missing[0].contains(dir.path(u"share/wakuran/"_s))) << missing[0].toStdString();
    EXPECT_TRUE(missing[1].startsWith(u"「WKCNV.dat」"_s)) << missing[1].toStdString();

    // Files the data folder has already need no template.
    test::WriteBytes(folders.IniPath, "[Config]\r\n");
    // An empty conversion file counts as present; what matters is that the file exists, not that
    // it holds any rows.
    test::WriteBytes(ConversionFile(folders, 0), "");
    EXPECT_TRUE(MissingTemplateMessages(folders).isEmpty());
}

TEST(DataFolderSetup, AnInstalledCopyTakesItsTemplatesFromItsShareFolder)
{
    test::TempFolder dir;
    QDir().mkpath(dir.path(u"usr/share/wakuran"_s));
    test::WriteBytes(dir.path(u"usr/share/wakuran/WKINI.dat"_s), "[Config]\r\nHidden=1\r\n");
    test::WriteBytes(dir.path(u"usr/share/wakuran/WKCNV.dat"_s), "\"a\",\"b\"\r\n");
    test::WriteBytes(dir.path(u"usr/share/wakuran/WKDB.dat"_s), "db");
    // The share folder is filled before the paths are laid out, so Folders::Under may look at the
    // disk when it chooses between the program folder and the share folder.
    const Folders folders = Folders::Under(dir.path(u"usr/bin"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    EXPECT_EQ(folders.DbTemplate, dir.path(u"usr/share/wakuran/WKDB.dat"_s));
    PrepareDataFolder(folders);
    EXPECT_EQ(test::ReadBytes(folders.IniPath), "[Config]\r\nHidden=1\r\n");
    EXPECT_EQ(test::ReadBytes(ConversionFile(folders, 0)), "\"a\",\"b\"\r\n");
    EXPECT_TRUE(MissingTemplateMessages(folders).isEmpty());
}

TEST(DataFolderSetup, RemovesLeftoverTemporariesOfItsOwnFilesOnly)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    ASSERT_TRUE(QDir().mkpath(folders.DataFolder));
    // Each leftover is one of the program's file names plus a dot and six letters or digits, at
    // least one of them a capital. Length alone would not do: "backup" and "abcdef" have six
    // characters as well and are kept for want of a capital. Wakuran4.cnv and Notes.txt carry a
    // fitting suffix but are not names the sweep looks for.
    const QStringList stale = {u"Wakuran.ini.aB3xYz"_s, u"Wakuran.ini.Qz09Kk"_s, u"Wakuran.cnv.ZZZZZZ"_s,
                               u"Wakuran3.cnv.x1Y2z3"_s, u"Wakuran.wkd.aB3xYz"_s};
    const QStringList kept = {u"Wakuran.ini"_s, u"Wakuran.ini.backup"_s, u"Wakuran.ini.orig"_s,
                              u"Wakuran.wkd.abcdef"_s, u"Wakuran4.cnv.aB3xYz"_s, u"Notes.txt.aB3xYz"_s};
    // DataFolder ends with a slash, so a bare file name can be appended to it.
    for (const QString& name : stale + kept)
        test::WriteBytes(folders.DataFolder + name, "x");

    EXPECT_EQ(RemoveStaleTemporaryFiles(folders), stale.size());
    QStringList left = QDir(folders.DataFolder).entryList(QDir::Files);
    QStringList expected = kept;
    // Both lists are sorted so that the comparison does not depend on the order in which the
    // directory is listed.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    // A second sweep finds nothing, which shows that the count is of files removed in that call.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folders), 0);
}

// A copy of the database cut short lies beside the file it was to become, wherever the
// settings put the database and the last backup.
TEST(DataFolderSetup, RemovesLeftoverDatabaseCopiesBesideTheDatabaseAndTheBackupTheSettingsName)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    ASSERT_TRUE(QDir().mkpath(folders.DataFolder) && QDir().mkpath(dir.path(u"db"_s)) && QDir().mkpath(dir.path(u"bk"_s)));
    // The settings must be on disk before the sweep, since they are its one source for the db and
    // bk folders, which lie outside the data folder.
    ProfileFile(folders.IniPath).WriteAll({TextEntry(SettingKey::DbName, dir.path(u"db/Mine.wkd"_s)),
                                           TextEntry(SettingKey::Bkup, dir.path(u"bk/Saved.wkd"_s))});
    const QStringList stale = {u"db/Mine.wkd.Xy12ab"_s, u"bk/Saved.wkd.Q0q0q0"_s};
    // Other.wkd.Xy12ab has the suffix of a leftover and lies in the right folder, but its base
    // name is not the database the settings name. The suffix of Mine.wkd.lower1 has six characters
    // but no capital.
    const QStringList kept = {u"db/Mine.wkd"_s, u"db/Other.wkd.Xy12ab"_s, u"db/Mine.wkd.lower1"_s, u"bk/Saved.wkd.bak"_s};
    for (const QString& name : stale + kept)
        test::WriteBytes(dir.path(name), "x");

    EXPECT_EQ(RemoveStaleTemporaryFiles(folders), stale.size());
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.path(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.path(name))) << name.toStdString();
}

constexpr uid_t kOtherUser = 65534;  // nobody

// Gives the permission bits together with set-user-ID, set-group-ID and sticky, or -1 when stat
// fails, so a missing path can never equal an expected mode. It follows links, as stat does.
int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The message PrepareDataFolder throws, or "" when it goes through.
QString PrepareMessage(const Folders& folders)
{
    // Only Error becomes text; an exception of another type would leave this function and fail the
    // test instead of passing for a message.
    try {
        PrepareDataFolder(folders);
        return QString();
    } catch (const Error& e) {
        return e.Message();
    }
}

// Gives each test a program folder with both templates and an existing but empty data folder.
// GoogleTest builds a new fixture object per test, so nothing planted by one test reaches the
// next.
class DataFolderSafety : public testing::Test {
protected:
    // Must stay declared before folders, whose initialiser calls dir.path(); members are
    // initialised in declaration order.
    test::TempFolder dir;
    Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folders.ProgramFolder));
        test::WriteBytes(folders.IniTemplate, "[Config]\r\n");
        test::WriteBytes(folders.CnvTemplate, "\"\",\"\"\r\n");
        ASSERT_TRUE(QDir().mkpath(folders.DataFolder));
    }
};

TEST_F(DataFolderSafety, AFolderOthersCanWriteIntoIsMadePrivate)
{
    // Modes that merely let others read, such as 0755 and 0750, are tightened too, and 0700 has to
    // stay as it is. From the second round on the folder already holds the copied templates.
    for (const int mode : {0777, 0755, 0750, 0700}) {
        ASSERT_EQ(::chmod(QFile::encodeName(folders.DataFolder).constData(), mode), 0);
        EXPECT_EQ(PrepareMessage(folders), QString());
        EXPECT_EQ(Mode(folders.DataFolder), 0700) << "from " << std::oct << mode;
    }
    // This folder does not exist yet, so the check covers the mode given on creation rather than a
    // later correction.
    const Folders fresh = Folders::Under(dir.path(u"prog"_s), dir.path(u"fresh"_s), dir.path(u"docs"_s));
    EXPECT_EQ(PrepareMessage(fresh), QString());
    EXPECT_EQ(Mode(fresh.DataFolder), 0700);
}

TEST_F(DataFolderSafety, ALinkInPlaceOfAProgramFileIsRefusedAndNotFollowed)
{
    const QString target = dir.path(u"victim.txt"_s);
    test::WriteBytes(target, "untouched");
    for (const QString& name : {u"Wakuran.ini"_s, u"Wakuran.Log"_s, u"Wakuran.cnv"_s, u"Wakuran3.cnv"_s, u"Wakuran.wkd"_s}) {
        const QString path = folders.DataFolder + name;
        const QByteArray link = QFile::encodeName(path);
        // symlink fails when the name is taken, so the loop also relies on a refused run not
        // having copied a template: Wakuran.cnv must still be free in the third round.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
        EXPECT_EQ(PrepareMessage(folders), path + u" はシンボリックリンクのため使用できません"_s);
        ASSERT_EQ(::unlink(link.constData()), 0);
    }
    EXPECT_EQ(test::ReadBytes(target), QByteArray("untouched"));
    // With the last link gone the same folder is accepted, so a refusal leaves nothing behind that
    // would block a later start.
    EXPECT_EQ(PrepareMessage(folders), QString());
}

TEST_F(DataFolderSafety, AFifoOfTheUsersOwnIsLeftToTheReadsSoTheProgramStarts)
{
    for (const QString& name : {u"Wakuran.ini"_s, u"Wakuran.Log"_s, u"Wakuran.cnv"_s}) {
        const QByteArray fifo = QFile::encodeName(folders.DataFolder + name);
        QFile::remove(folders.DataFolder + name);  // a copy of the template from the round before
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        // A FIFO owned by the user gives no message, unlike a link in the same place.
        EXPECT_EQ(PrepareMessage(folders), QString()) << name.toStdString();
        QFileInfo info(folders.DataFolder + name);
        EXPECT_FALSE(info.isFile()) << "the template is not copied over it";
        ASSERT_EQ(::unlink(fifo.constData()), 0);
    }
}

TEST_F(DataFolderSafety, ATemplateIsNeverCopiedThroughALink)
{
    const QString target = dir.path(u"victim.txt"_s);
    // The dangling round has to come first, while the target does not exist: following the link
    // would create it. In the second round the target exists, and following the link would
    // overwrite it.
    for (const bool dangling : {true, false}) {
        if (!dangling)
            test::WriteBytes(target, "untouched");
        const QString link = folders.DataFolder + u"Wakuran2.cnv"_s;
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        EXPECT_FALSE(CopyTemplate(folders.CnvTemplate, link));
        EnsureConversionFile(folders, 2);
        QFileInfo info(link);
        EXPECT_TRUE(info.isSymLink());
        // Expects no target after the dangling round and an existing one after the other, so a
        // file created through the link shows up here.
        EXPECT_EQ(QFile::exists(target), !dangling);
        // QFile::remove takes away the link itself, not its target, which frees the name for the
        // next round.
        ASSERT_TRUE(QFile::remove(link));
    }
    EXPECT_EQ(test::ReadBytes(target), QByteArray("untouched"));
}

TEST_F(DataFolderSafety, WhatAnotherUserOwnsIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another user";
    const QString names[] = {u"Wakuran.ini"_s, u"Wakuran.Log"_s, u"Wakuran.cnv"_s, u"Wakuran1.cnv"_s,
                             u"Wakuran.wkd"_s, u"Wakuran.wkd-journal"_s};
    for (const QString& name : names) {
        const QString path = folders.DataFolder + name;
        test::WriteBytes(path, "planted");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(PrepareMessage(folders), path + u" は別のユーザーが所有しているため使用できません"_s);
        // Left in place, this file would be refused again in the next round, and the message would
        // name the wrong path.
        ASSERT_TRUE(QFile::remove(path));
    }
    // The previous test lets a FIFO of the user's own pass; here the same kind of file is refused
    // for its owner, so ownership is checked for more than regular files.
    const QString fifo = folders.DataFolder + u"Wakuran.Log"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::chown(QFile::encodeName(fifo).constData(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(PrepareMessage(folders), fifo + u" は別のユーザーが所有しているため使用できません"_s);
    ASSERT_TRUE(QFile::remove(fifo));

    // Files that are not the program's own are no concern of it.
    const QString notes = folders.DataFolder + u"notes.txt"_s;
    test::WriteBytes(notes, "someone's");
    ASSERT_EQ(::chown(QFile::encodeName(notes).constData(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(PrepareMessage(folders), QString());

    // A data folder of another user is refused as it is, not made private for them.
    ASSERT_EQ(::chmod(QFile::encodeName(folders.DataFolder).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folders.DataFolder).constData(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(PrepareMessage(folders), folders.DataFolder + u" は別のユーザーが所有しているため使用できません"_s);
    // Still 0777, so the owner is checked before the mode is touched; the reverse order would have
    // left 0700 behind.
    EXPECT_EQ(Mode(folders.DataFolder), 0777);
}

} // namespace
} // namespace wk
