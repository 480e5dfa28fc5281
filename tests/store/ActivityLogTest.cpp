#include "core/Clock.h"
#include "core/Error.h"
#include "store/ActivityLog.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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
    EXPECT_EQ(test::ReadBytes(log), TextCodec("Shift_JIS").encode(u"2024/05/20 9:03:15：起動\r\n"));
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
            EXPECT_EQ(e.message(), path + u" に書き込めません"_s);
        }
    }
}

} // namespace
} // namespace wk
