/*
 * Checks how ProfileFile saves: whole or not at all, and in one replacement for a batch. WriteAll
 * is compared with the same entries written singly, given entries it must refuse, given none, run
 * on a full disk and killed before its rename. Write step hooks make the stages of a save visible,
 * and RemoveStaleTemporaryFiles clears what the killed save leaves. The files are compared as raw
 * bytes, so line endings, spacing and stray bytes count as well as values.
 */
#include "core/Error.h"
#include "core/TextCodec.h"
#include "core/TextFile.h"
#include "settings/DataFolderSetup.h"
#include "settings/ProfileFile.h"
#include "tests/core/WriteInterruption.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Entry = wk::ProfileFile::Entry;

namespace wk {
namespace {

// SettingsOf(10000) gives 10031 bytes: 47 for the head, ten lines of 47 bytes, ninety of 48, then
// 106 of 49, ending with Key205. The sum counts each of the two characters in the CatePath value
// as three bytes of UTF-8.
QByteArray SettingsOf(int size)
{
    QByteArray bytes = "[Config]\r\nHidden=0\r\nCatePath=仕事\r\n[Window]\r\n";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "Key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + "\r\n";
    return bytes;
}

TEST(ProfileFileDisk, FullDiskKeepsTheFileAndSaysSo)
{
    test::TempFolder dir;
    const QString folder = dir.path(u"disk"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    if (!test::MountSmallDisk(folder))
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Created only after a successful mount and declared after dir, so the disk is unmounted
    // before the temporary folder is removed, also when an ASSERT returns early.
    const auto unmount = qScopeGuard([&] { test::UnmountSmallDisk(folder); });
    const QString path = folder + u"/Wakuran.ini"_s;
    const QByteArray original = SettingsOf(10000);
    test::WriteBytes(path, original);
    // The settings must be written before this, as there is no room for them afterwards.
    ASSERT_TRUE(test::FillDisk(folder + u"/filler"_s));

    const ProfileFile profile(path, TextCodec::Utf8());
    struct Write { const char* name; std::function<void()> run; };
    // The three cases replace a value, add a key to an existing section, and do both at once with
    // a section the file lacks.
    const Write writes[] = {
        {"one key", [&] { profile.WriteString(u"Config", u"CatePath", u"私用"); }},
        {"a new key", [&] { profile.WriteBool(u"Window", u"StayOnTop", true); }},
        {"a batch", [&] {
             profile.WriteAll({ProfileFile::Entry::Integer(u"Config", u"Hidden", 1),
                               ProfileFile::Entry::Text(u"Sort", u"辞書", u"3")});
         }},
    };
    for (const Write& w : writes) {
        try {
            w.run();
            ADD_FAILURE() << w.name << ": no error";
        } catch (const Error& e) {
            // The Error carries the system's own wording. ForUser puts an explanation in Japanese
            // before it and keeps the original in brackets, so both forms are pinned here.
            EXPECT_EQ(e.Message(), path + u" に書き込めません: No space left on device"_s) << w.name;
            EXPECT_EQ(ForUser(e.Message()),
                      path + u" に書き込めません: ディスクの空きが足りません（No space left on device）"_s);
        }
        EXPECT_EQ(test::ReadBytes(path), original) << w.name;
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // noticed. Sorting by name puts the capital W before the small f.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({u"Wakuran.ini"_s, u"filler"_s})) << w.name << ": a temporary file was left";
    }

    // Once there is room again, the same write goes through.
    ASSERT_TRUE(QFile::remove(folder + u"/filler"_s));
    profile.WriteString(u"Config", u"CatePath", u"私用");
    EXPECT_EQ(profile.ReadString(u"Config", u"CatePath", QString()), u"私用"_s);
}

// What the program saves at quit, in the order it saves it.
QList<Entry> QuitEntries()
{
    // The order shows in the result: written into a missing file, the sections appear as Window,
    // Config, Sort, in order of first use. The values include a negative number and the largest
    // 32-bit signed integer, 2147483647.
    return {
        Entry::Bool(u"Window", u"WindowPosition", true),
        Entry::Integer(u"Window", u"Left", -12),
        Entry::Integer(u"Window", u"Top", 340),
        Entry::Text(u"Config", u"DicPath", u"仕事"),
        Entry::Text(u"Config", u"CatePath", u"挨拶"),
        Entry::Bool(u"Config", u"Reading", false),
        Entry::Integer(u"Sort", u"仕事", 3),
        Entry::Integer(u"Sort", u"私用", 0x7FFFFFFF),
    };
}

// One start file, one batch and the bytes expected after it. Null and empty byte arrays mean
// different things here: an empty but non-null before would be a file of no bytes.
struct BatchCase {
    const char* name;
    QByteArray before;  // null: no file
    QList<Entry> entries;
    QByteArray after;   // null: as the writes one by one leave it
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a dump
// of the object's bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class ProfileBatch : public testing::TestWithParam<BatchCase> {};

TEST_P(ProfileBatch, EndsAsTheSingleWritesInOrderWould)
{
    test::TempFolder dir;
    const QString batched = dir.path(u"batched.ini"_s);
    const QString single = dir.path(u"single.ini"_s);
    if (!GetParam().before.isNull()) {
        test::WriteBytes(batched, GetParam().before);
        test::WriteBytes(single, GetParam().before);
    }
    // Entries hold their values as text whatever factory made them, so WriteString can replay
    // booleans and integers as well. These writes are finished before the hook below is set, so
    // their renames are not counted.
    for (const Entry& e : GetParam().entries)
        ProfileFile(single, TextCodec::Utf8()).WriteString(e.section, e.key, e.value);

    int replacements = 0;
    {
        const test::WriteStepHookScope hook([&](WriteStep step, const QString&) {
            // Adds one for a rename and nothing for other steps; returning true lets the write go
            // on.
            replacements += step == WriteStep::Rename;
            return true;
        });
        ProfileFile(batched, TextCodec::Utf8()).WriteAll(GetParam().entries);
    }
    // One rename however many entries there are, so a reader sees the file before the batch or
    // after it, never in between.
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(test::ReadBytes(batched), test::ReadBytes(single));
    if (!GetParam().after.isNull()) {
        EXPECT_EQ(test::ReadBytes(batched), GetParam().after);
    }
}

// In the hand-edited case "  dicpath = old " keeps its indent, spelling and bare line feed, while
// the value and its trailing space give way to the new one. CatePath is new, so it goes after the
// section's last key, before the blank line, with CRLF. In the spelling case " a" and "K " match A
// and k, which ends as k=2. The UTF-16 text gives its length, 18, because it contains NULs, and
// the literal is split so that the digit 1 is not read as part of the octal escape.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileBatch, testing::Values(
    BatchCase{"quit into a missing file", QByteArray(), QuitEntries(),
              "[Window]\r\nWindowPosition=1\r\nLeft=-12\r\nTop=340\r\n"
              "[Config]\r\nDicPath=仕事\r\nCatePath=挨拶\r\nReading=0\r\n"
              "[Sort]\r\n仕事=3\r\n私用=2147483647\r\n"},
    BatchCase{"quit into a hand-edited file",
              "; mine\n[config]\n  dicpath = old \nReading=1\n\n[Window]\r\nLeft=5\r\n[Sort]\r\n仕事=1", QuitEntries(),
              "; mine\n[config]\n  dicpath = 仕事\nReading=0\nCatePath=挨拶\r\n\n"
              "[Window]\r\nLeft=-12\r\nWindowPosition=1\r\nTop=340\r\n[Sort]\r\n仕事=3\r\n私用=2147483647\r\n"},
    BatchCase{"a later entry for the same key wins, spelt otherwise",
              "[A]\r\nk=0\r\n",
              {Entry::Text(u"A", u"k", u"1"), Entry::Text(u" a", u"K ", u"2"), Entry::Text(u"B", u"n", u"x"),
               Entry::Text(u"b", u"N", u"y")},
              "[A]\r\nk=2\r\n[B]\r\nn=y\r\n"},
    BatchCase{"duplicate sections: only the first changes",
              "[S]\r\nk=1\r\n[s]\r\nk=3\r\n",
              {Entry::Integer(u"S", u"k", 9), Entry::Integer(u"s", u"j", 8)},
              "[S]\r\nk=9\r\nj=8\r\n[s]\r\nk=3\r\n"},
    BatchCase{"byte-order mark and stray bytes kept",
              "\xEF\xBB\xBFjunk \x01\xff\n[A]\nk=1",
              {Entry::Bool(u"A", u"k", false), Entry::Bool(u"A", u"b", true)},
              "\xEF\xBB\xBFjunk \x01\xff\n[A]\nk=0\r\nb=1\r\n"},
    BatchCase{"UTF-16 file", QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0" "1\0", 18),
              {Entry::Text(u"A", u"k", u"語"), Entry::Text(u"B", u"n", u"😀")}, QByteArray()}
));

TEST(ProfileFileBatch, OneRefusedEntryWritesNothing)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const ProfileFile profile(path, TextCodec::Utf8());
    struct Case { Entry bad; QString message; };
    // Written as it stands, the first value would begin a second line that reads as a DBName
    // setting; an equals sign would end a key early, and a bracket a section name. The explicit
    // length 2 keeps the NUL inside the last key.
    const Case cases[] = {
        {Entry::Text(u"Config", u"BefWText", u"x\r\nDBName=/tmp/other.wkd"), u"設定ファイルには改行を含む名前や値を書き込めません"_s},
        {Entry::Text(u"Config", u"a=b", u"1"), u"設定ファイルのキー名 \"a=b\" は使えません"_s},
        {Entry::Integer(u"A]", u"k", 1), u"設定ファイルのセクション名 \"A]\" は使えません"_s},
        {Entry::Bool(u"Sort", QString::fromUtf16(u"k\0", 2), true), u"設定ファイルには NUL 文字を含む名前や値を書き込めません"_s},
    };
    // The first round has no file, and a refused batch must not create one; the second has a file
    // that must keep its bytes.
    for (const bool existing : {false, true}) {
        if (existing)
            test::WriteBytes(path, "[Config]\r\nHidden=0\r\n");
        for (const Case& c : cases) {
            QList<Entry> entries = QuitEntries();
            // The bad entry goes in fourth place, behind three good ones, so checking entries
            // while writing them would already have changed the file.
            entries.insert(3, c.bad);
            try {
                profile.WriteAll(entries);
                ADD_FAILURE() << "no error for " << c.message.toStdString();
            } catch (const Error& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
            if (existing) {
                EXPECT_EQ(test::ReadBytes(path), QByteArray("[Config]\r\nHidden=0\r\n"));
            } else {
                EXPECT_FALSE(QFile::exists(path));
            }
        }
    }
}

TEST(ProfileFileBatch, NoEntriesLeaveTheFileAlone)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    // A non-fatal failure is used because the lambda returns a value; the ASSERT macros return
    // without one and would not compile here.
    const test::WriteStepHookScope hook([](WriteStep, const QString&) {
        ADD_FAILURE() << "the file was written";
        return true;
    });
    // The file is also missing, so an empty batch must not create it either.
    ProfileFile(path, TextCodec::Utf8()).WriteAll({});
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ProfileFileBatch, KillDuringTheSaveLeavesEveryValueOldAndTheLeftoverIsRemovedAtStart)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"xdg"_s), dir.path(u"docs"_s));
    ASSERT_TRUE(QDir().mkpath(folders.DataFolder));
    const QByteArray before = "[Window]\r\nLeft=5\r\nTop=6\r\n[Config]\r\nDicPath=old\r\n";
    test::WriteBytes(folders.IniPath, before);
    const ProfileFile profile(folders.IniPath, TextCodec::Utf8());

    // However far the save had come, the kill before its one rename leaves the old file.
    ASSERT_TRUE(test::KilledAt(WriteStep::Rename, [&] { profile.WriteAll(QuitEntries()); }));
    EXPECT_EQ(test::ReadBytes(folders.IniPath), before);
    // The pattern needs a dot after "ini", so the settings file itself does not match and exactly
    // one leftover is expected.
    const QStringList leftovers = QDir(folders.DataFolder).entryList({u"Wakuran.ini.*"_s}, QDir::Files);
    ASSERT_EQ(leftovers.size(), 1);

    // The name the interrupted save really gave its temporary file has to fit the pattern the
    // sweep looks for; a change to one of them without the other fails here.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folders), 1);
    EXPECT_EQ(QDir(folders.DataFolder).entryList(QDir::Files), QStringList(u"Wakuran.ini"_s));

    profile.WriteAll(QuitEntries());
    // The defaults passed here, 0 and a null string, differ from the saved values, so a key that
    // was not written cannot pass for one that was.
    EXPECT_EQ(profile.ReadInteger(u"Window", u"Left", 0), -12);
    EXPECT_EQ(profile.ReadString(u"Config", u"DicPath", QString()), u"仕事"_s);
    EXPECT_EQ(profile.ReadInteger(u"Sort", u"私用", 0), 0x7FFFFFFF);
}

} // namespace
} // namespace wk
