#include "Cases.h"

#include "core/Clock.h"
#include "core/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using testing_datetext::At;

struct RenderCase {
    QString stored;
    QDateTime now;
    QString expected;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << '"' << c.stored.toStdString() << "\" at " << c.now.toString(Qt::ISODateWithMs).toStdString();
}

class RenderDate : public testing::TestWithParam<RenderCase> {
protected:
    ScopedRegionalSettings japanese_{RegionalSettings::Japanese()};
};

TEST_P(RenderDate, FormatsTheShiftedMoment)
{
    const ScopedClock clock(GetParam().now);
    EXPECT_EQ(RenderDateText(ParseDateText(GetParam().stored)), GetParam().expected);
}

const QDateTime kMay20 = At(2024, 5, 20, 9, 3, 15);

INSTANTIATE_TEST_SUITE_P(Offsets, RenderDate, testing::Values(
    RenderCase{u"日,+,2,yyyy年m月d日"_s, kMay20, u"2024年5月22日"_s},
    RenderCase{u"日,+,1,yyyy/mm/dd"_s, kMay20, u"2024/05/21"_s},
    RenderCase{u"日,-,20,yyyy/mm/dd"_s, kMay20, u"2024/04/30"_s},
    RenderCase{u"日,+,0,yyyy/mm/dd hh:nn:ss"_s, kMay20, u"2024/05/20 09:03:15"_s},
    RenderCase{u"日,+,365,yyyy/mm/dd h:nn"_s, kMay20, u"2025/05/20 9:03"_s},
    RenderCase{u"日,-,1,yyyy/mm/dd"_s, At(2024, 3, 1), u"2024/02/29"_s},
    RenderCase{u"日,+,$A,yyyy/mm/dd"_s, kMay20, u"2024/05/30"_s},
    // months keep the day, clamped to the target month's last day, and the time of day
    RenderCase{u"月,+,1,yyyy/mm/dd"_s, At(2024, 1, 31), u"2024/02/29"_s},
    RenderCase{u"月,+,1,yyyy/mm/dd"_s, At(2023, 1, 31), u"2023/02/28"_s},
    RenderCase{u"月,-,3,yyyy/mm/dd hh:nn"_s, At(2024, 5, 31, 23, 59), u"2024/02/29 23:59"_s},
    RenderCase{u"月,+,11,yyyy/mm/dd"_s, At(2024, 3, 31), u"2025/02/28"_s},
    RenderCase{u"月,-,999,yyyy/mm"_s, kMay20, u"1941/02"_s},
    RenderCase{u"年,+,1,yyyy/mm/dd"_s, At(2024, 2, 29), u"2025/02/28"_s},
    RenderCase{u"年,-,4,yyyy/mm/dd"_s, At(2024, 2, 29), u"2020/02/29"_s},
    RenderCase{u"年,-,99,yyyy/mm/dd"_s, kMay20, u"1925/05/20"_s},
    // quoted words and bare Japanese words render alike
    RenderCase{u"日,+,0,yyyy'年'm'月'd'日'"_s, kMay20, u"2024年5月20日"_s},
    RenderCase{u"日,+,0,h:mm"_s, kMay20, u"9:03"_s},
    RenderCase{u"日,+,0,hh:mm am/pm"_s, At(2024, 5, 20, 15, 4), u"03:04 pm"_s},
    RenderCase{u"日,+,0,"_s, kMay20, QString()}
));

INSTANTIATE_TEST_SUITE_P(FallBacks, RenderDate, testing::Values(
    // no prefix: the text is the pattern, rendered for today
    RenderCase{u"今日は晴れ"_s, kMay20, u"今日は晴れ"_s},
    RenderCase{u"yyyy/mm/dd"_s, kMay20, u"2024/05/20"_s},
    // a too-long count keeps its first digits and the whole text is the pattern
    RenderCase{u"年,+,123,yyyy"_s, kMay20, u"年,+,123,2036"_s},
    RenderCase{u"日,+,1234,dd"_s, kMay20, u"日,+,1234,20"_s},
    RenderCase{u"日,+,一,dd"_s, kMay20, u"日,+,一,20"_s},
    // a bad unit keeps the valid sign and count
    RenderCase{u"週,-,5,dd"_s, kMay20, u"週,-,5,15"_s}
));

TEST_F(RenderDate, SignAndCountThatDoNotFormOneIntegerFail)
{
    const ScopedClock clock(kMay20);
    for (const QString& stored : {u"日,+,+5,dd"_s, u"日,-,-5,dd"_s, u"日,+,-123,dd"_s}) {
        SCOPED_TRACE(stored.toStdString());
        try {
            RenderDateText(ParseDateText(stored));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.Message().contains(u"+-"_s) || e.Message().contains(u"--"_s) || e.Message().contains(u"++"_s))
                << e.Message().toStdString();
        }
    }
}

TEST_F(RenderDate, UnsetOffsetFailsButEmptyPatternDoesNotReadIt)
{
    const ScopedClock clock(kMay20);
    EXPECT_THROW(RenderDateText(TDateRec{u"日"_s, QString(), QString(), u"d"_s, false}), Error);
    EXPECT_EQ(RenderDateText(TDateRec{u"日"_s, u"+"_s, u"x"_s, QString(), false}), QString());
}

TEST_F(RenderDate, OtherUnitsRenderThePresent)
{
    const ScopedClock clock(kMay20);
    EXPECT_EQ(RenderDateText(TDateRec{u"週"_s, u"+"_s, u"3"_s, u"yyyy/mm/dd"_s, true}), u"2024/05/20"_s);
}

TEST_F(RenderDate, LongPatternRendersInChunksOf200)
{
    const ScopedClock clock(At(2024, 5, 20));
    // "yy" straddles the first border, a quoted "ddd" the second: each half stands alone.
    const QString first = QString(199, u'.') + u"y"_s;
    const QString second = u"y"_s + QString(196, u'.') + u"'dd"_s;
    const QString third = u"d'"_s + QString(48, u'.');
    ASSERT_EQ(first.size() + second.size() + third.size(), 450);
    const QString expected = QString(199, u'.') + u"24"_s + u"24"_s + QString(196, u'.') + u"dd"_s + u"20"_s
        + QString(48, u'.');
    EXPECT_EQ(RenderDateText(TDateRec{u"日"_s, u"+"_s, u"0"_s, first + second + third, true}), expected);
}

TEST_F(RenderDate, UsesTheCurrentRegionalSettings)
{
    const ScopedClock clock(At(2024, 5, 7, 15, 4));
    const ScopedRegionalSettings english(testing_datetext::Settings(testing_datetext::Set::English));
    EXPECT_EQ(RenderDateText(ParseDateText(u"日,+,0,dddd mmmm d"_s)), u"Tuesday May 7"_s);
}

} // namespace
} // namespace wk
