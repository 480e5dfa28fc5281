#include "core/Clock.h"
#include "core/Error.h"
#include "store/ActivityLog.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/support/TestFiles.h"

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
    ScopedRegionalSettings japanese{RegionalSettings::Japanese()};
    test::TempFolder dir;
    QString log = dir.path(u"Wakuran.Log"_s);
};

TEST_F(ActivityLogTest, LineIsShortDateLongTimeAndEvent)
{
    struct Case { QDateTime moment; QString event; QString line; };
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
    ScopedClock clock(QDateTime(QDate(2024, 5, 20), QTime(9, 3, 15)));
    WriteLog(log, kLogStart, TextCodec("Shift_JIS"));
    EXPECT_EQ(test::ReadBytes(log), TextCodec("Shift_JIS").Encode(u"2024/05/20 9:03:15：起動\r\n"));
    WriteLog(log, kLogReset, TextCodec::Utf8());
    EXPECT_TRUE(test::ReadBytes(log).endsWith("\r\n2024/05/20 9:03:15\xEF\xBC\x9A\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\r\n"));
    EXPECT_EQ(QFile::permissions(log) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(ActivityLogTest, UnwritableLogIsAClearError)
{
    const QString paths[] = {dir.path(u"missing/Wakuran.Log"_s), dir.path()};  // no folder; a folder in its place
    for (const QString& path : paths) {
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
    for (const QString& to : {target, dangling}) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(log).constData()), 0);
        try {
            WriteLog(log, kLogStart);
            ADD_FAILURE() << "no error for a link to " << to.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), log + u" はシンボリックリンクのため使用できません"_s);
        }
        ASSERT_EQ(::unlink(QFile::encodeName(log).constData()), 0);
    }
    EXPECT_EQ(test::ReadBytes(target), QByteArray("untouched"));
    EXPECT_FALSE(QFile::exists(dangling)) << "nothing is created through a dangling link";
}

TEST_F(ActivityLogTest, ALogOfAnotherUserIsRefused)
{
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

} // namespace
} // namespace wk
