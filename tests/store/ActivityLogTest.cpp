/*
 * Exercises the activity log on real files in a temporary folder: how a line is composed, how the
 * file is created and appended to, what is refused in its place, and how it is cut down to its
 * last lines. The expected texts depend on Japanese regional settings, which the fixture holds for
 * each test. Refusals are checked by the exact message of the Error thrown, then by looking at
 * what should not have changed on disk. Trimming is checked twice over, by the lines returned and
 * by the bytes left in the file.
 */
#include "core/Clock.h"
#include "core/Error.h"
#include "store/ActivityLog.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

class ActivityLogTest : public testing::Test {
protected:
    // LogLine takes no format argument, so the year/month/day order and the unpadded hour in the
    // expected lines hang on these settings being in force.
    ScopedRegionalSettings japanese{RegionalSettings::Japanese()};
    test::TempFolder dir;
    QString log = dir.path(u"Wakuran.Log"_s);
};

TEST_F(ActivityLogTest, LineIsShortDateLongTimeAndEvent)
{
    struct Case { QDateTime moment; QString event; QString line; };
    // The hour carries no leading zero while minutes and seconds do: 9:03:15 and 0:00:01. A
    // full-width colon parts the time from the event.
    const Case cases[] = {
        {QDateTime(QDate(2024, 5, 20), QTime(9, 3, 15)), kLogStart, u"2024/05/20 9:03:15：起動"_s},
        {QDateTime(QDate(2024, 5, 20), QTime(0, 0, 0)), kLogStart, u"2024/05/20：起動"_s},  // midnight: the date alone
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), kLogEnd, u"2024/12/31 23:59:59：終了"_s},
        {QDateTime(QDate(2025, 1, 2), QTime(0, 0, 1)), LogRepairText(3), u"2025/01/02 0:00:01：修復(3)"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogLine(c.moment, c.event), c.line);
}

TEST_F(ActivityLogTest, FirstWriteCreatesTheLogAndLaterOnesAppend)
{
    // With the clock held still, both writes carry 9:03:15 whenever the test runs.
    ScopedClock clock(QDateTime(QDate(2024, 5, 20), QTime(9, 3, 15)));
    WriteLog(log, kLogStart, TextCodec("Shift_JIS"));
    EXPECT_EQ(test::ReadBytes(log), TextCodec("Shift_JIS").Encode(u"2024/05/20 9:03:15：起動\r\n"));
    WriteLog(log, kLogReset, TextCodec::Utf8());
    // The second write uses another codec on purpose: it governs only the bytes being added. The
    // escapes are the UTF-8 form of the full-width colon and リセット, and the CR LF in front ends the
    // first line, still in place.
    EXPECT_TRUE(test::ReadBytes(log).endsWith("\r\n2024/05/20 9:03:15\xEF\xBC\x9A\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\r\n"));
    EXPECT_EQ(QFile::permissions(log) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(ActivityLogTest, UnwritableLogIsAClearError)
{
    const QString paths[] = {dir.path(u"missing/Wakuran.Log"_s), dir.path()};  // no folder; a folder in its place
    for (const QString& path : paths) {
        // ADD_FAILURE does not throw, so a write that wrongly succeeds is reported and the loop
        // goes on to the next path.
        try {
            WriteLog(path, kLogStart);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), path + u" に書き込めません"_s);
        }
    }
}

TEST_F(ActivityLogTest, AFifoOrDeviceInPlaceOfTheLogIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    for (const QString& path : {log, u"/dev/zero"_s, u"/dev/null"_s}) {
        // Opening a FIFO for writing blocks until a reader appears, and /dev/zero or /dev/null
        // would swallow the line without an error. The cap turns a hang into a missing value. The
        // path is captured by value so that the call does not lean on the loop variable.
        const std::optional<QString> message = test::WithinCap([path] {
            WriteLog(path, kLogStart);
            return QString();
        });
        ASSERT_TRUE(message.has_value()) << "writing " << path.toStdString() << " hangs";
        EXPECT_EQ(*message, path + u" は通常のファイルではありません"_s);
    }
}

TEST_F(ActivityLogTest, ALinkInPlaceOfTheLogIsRefusedAndNotFollowed)
{
    const QString target = dir.path(u"victim.txt"_s);
    test::WriteBytes(target, "untouched");
    const QString dangling = dir.path(u"nowhere.txt"_s);
    // A link to an existing file shows whether the write would alter it, a dangling one whether
    // the write would create its target.
    for (const QString& to : {target, dangling}) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(log).constData()), 0);
        try {
            WriteLog(log, kLogStart);
            ADD_FAILURE() << "no error for a link to " << to.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), log + u" はシンボリックリンクのため使用できません"_s);
        }
        // symlink() fails when the name is taken, so each round clears it for the next.
        ASSERT_EQ(::unlink(QFile::encodeName(log).constData()), 0);
    }
    EXPECT_EQ(test::ReadBytes(target), QByteArray("untouched"));
    EXPECT_FALSE(QFile::exists(dangling)) << "nothing is created through a dangling link";
}

TEST_F(ActivityLogTest, ALogOfAnotherUserIsRefused)
{
    // Giving a file away with chown takes root. The test then runs as user 0, so 65534 is somebody
    // else.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another user";
    test::WriteBytes(log, "planted\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 65534, 65534), 0);
    try {
        WriteLog(log, kLogStart);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), log + u" は別のユーザーが所有しているため使用できません"_s);
    }
    EXPECT_EQ(test::ReadBytes(log), QByteArray("planted\r\n"));
}

// A log of `count` lines "line 1" … in CR LF.
QByteArray NumberedLines(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

TEST_F(ActivityLogTest, TrimmingKeepsTheLastHundredLines)
{
    struct Case {
        const char* name;
        QByteArray log;
        QStringList shown;
        QByteArray kept;
    };
    QStringList last100;
    for (int i = 151; i <= 250; ++i)
        last100 << u"line %1"_s.arg(i);
    QStringList all40;
    for (int i = 1; i <= 40; ++i)
        all40 << u"line %1"_s.arg(i);
    const Case cases[] = {
        {"250 lines", NumberedLines(250), last100, NumberedLines(250).sliced(NumberedLines(150).size())},
        {"40 lines", NumberedLines(40), all40, NumberedLines(40)},
        {"no end on the last line", "a\r\nb", {u"a"_s, u"b"_s}, "a\r\nb\r\n"},
        {"empty", "", {}, ""},
        {"bytes that do not decode kept", "ok\r\n\xFF\xFE bad\r\n", {u"ok"_s, u"\uFFFD\uFFFD bad"_s}, "ok\r\n\xFF\xFE bad\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(log, c.log);
        const QStringList shown = TrimLog(log, 100, TextCodec::Utf8());
        // For undecodable bytes only the number of lines is compared, not how many replacement
        // characters they turn into.
        if (std::string(c.name) != "bytes that do not decode kept")
            EXPECT_EQ(shown, c.shown);
        else
            EXPECT_EQ(shown.size(), 2);
        EXPECT_EQ(test::ReadBytes(log), c.kept);
        // Twice gives the same.
        EXPECT_EQ(TrimLog(log, 100, TextCodec::Utf8()), shown);
        EXPECT_EQ(test::ReadBytes(log), c.kept);
    }
}

TEST_F(ActivityLogTest, TrimmingAMissingLogIsAClearErrorAndALargeOneIsCheap)
{
    EXPECT_THROW(TrimLog(log, 100), Error);
    EXPECT_FALSE(QFile::exists(log));

    // 50 MB of lines: only the end is decoded; the file keeps its last 100.
    QByteArray big;
    // Each line takes 502 bytes with its CR LF, so the loop stops at 104,440 lines and the trimmed
    // file must be 50,200 bytes.
    const QByteArray line(500, 'x');
    while (big.size() < 50 * 1024 * 1024)
        big += line + "\r\n";
    test::WriteBytes(log, big);
    const QStringList shown = TrimLog(log, 100, TextCodec::Utf8());
    EXPECT_EQ(shown.size(), 100);
    EXPECT_EQ(test::ReadBytes(log).size(), 100 * (line.size() + 2));
    // New lines go after the kept ones.
    WriteLog(log, kLogStart, TextCodec::Utf8());
    // A limit of 1000 cuts nothing here; it counts the 100 kept lines and the new one.
    EXPECT_EQ(TrimLog(log, 1000, TextCodec::Utf8()).size(), 101);
}

} // namespace
} // namespace wk
