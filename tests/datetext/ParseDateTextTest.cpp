#include "Cases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

struct ParseCase {
    QString stored;
    TDateRec expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.stored.toStdString() << '"'; }

class ParseDate : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDate, TakesTextApart)
{
    EXPECT_EQ(ParseDateText(GetParam().stored), GetParam().expected);
}

const QString kDay = u"日"_s;
const QString kMonth = u"月"_s;
const QString kYear = u"年"_s;
const QString kPlus = u"+"_s;
const QString kMinus = u"-"_s;

ParseCase Whole(const QString& stored, const QString& unit, const QString& sign, const QString& count)
{
    return {stored, {unit, sign, count, stored, false}};
}

INSTANTIATE_TEST_SUITE_P(ValidPrefix, ParseDate, testing::Values(
    ParseCase{u"日,+,2,yyyy年m月d日"_s, {kDay, kPlus, u"2"_s, u"yyyy年m月d日"_s, true}},
    ParseCase{u"月,-,3,yyyy/mm/dd"_s, {kMonth, kMinus, u"3"_s, u"yyyy/mm/dd"_s, true}},
    ParseCase{u"年,+,99,yy"_s, {kYear, kPlus, u"99"_s, u"yy"_s, true}},
    ParseCase{u"日,-,365,d"_s, {kDay, kMinus, u"365"_s, u"d"_s, true}},
    ParseCase{u"日,+,$1F,d"_s, {kDay, kPlus, u"$1F"_s, u"d"_s, true}},
    // nothing after the third comma: four items, the last empty
    ParseCase{u"日,+,0,"_s, {kDay, kPlus, u"0"_s, QString(), true}},
    // the pattern keeps its commas, blanks and line breaks
    ParseCase{u"日,+,1,a, b ,c"_s, {kDay, kPlus, u"1"_s, u"a, b ,c"_s, true}},
    ParseCase{u"日,+,1, yyyy"_s, {kDay, kPlus, u"1"_s, u" yyyy"_s, true}},
    ParseCase{u"日,+,1,\r\nyyyy\r\n"_s, {kDay, kPlus, u"1"_s, u"\r\nyyyy\r\n"_s, true}},
    // a count with a sign of its own passes here and fails when rendered
    ParseCase{u"日,+,+5,d"_s, {kDay, kPlus, u"+5"_s, u"d"_s, true}},
    // hand-written prefixes with blanks or quotes: the pattern still starts after the third item
    ParseCase{u"日, +, 2, yyyy"_s, {kDay, kPlus, u"2"_s, u" yyyy"_s, true}},
    ParseCase{u"\"日\",\"+\",\"12\",dd"_s, {kDay, kPlus, u"12"_s, u"dd"_s, true}},
    ParseCase{u"日 + 2 yyyy"_s, {kDay, kPlus, u"2"_s, u"yyyy"_s, true}}
));

INSTANTIATE_TEST_SUITE_P(FallBacks, ParseDate, testing::Values(
    // fewer than four items: the whole text is the pattern, offset 0 days
    Whole(u"今日の天気"_s, kDay, kPlus, u"0"_s),
    Whole(QString(), kDay, kPlus, u"0"_s),
    Whole(u"日,+,2"_s, kDay, kPlus, u"0"_s),
    Whole(u"日,+,2, "_s, kDay, kPlus, u"0"_s),
    Whole(u",,,"_s, kDay, kPlus, u"0"_s),
    // counts that are too long keep their first characters
    Whole(u"年,+,123,yyyy"_s, kYear, kPlus, u"12"_s),
    Whole(u"日,+,1234,yyyy"_s, kDay, kPlus, u"123"_s),
    Whole(u"月,-,1000,mm"_s, kMonth, kMinus, u"100"_s),
    Whole(u"日,+,-123,d"_s, kDay, kPlus, u"-12"_s),
    // a count that is no integer
    Whole(u"日,+,abc,d"_s, kDay, kPlus, u"0"_s),
    Whole(u"年,-,1.5,d"_s, kYear, kMinus, u"0"_s),
    // a bad sign falls back to +, a bad unit to 日; the valid pieces keep their values
    Whole(u"日,*,5,d"_s, kDay, kPlus, u"5"_s),
    Whole(u"週,-,5,d"_s, kDay, kMinus, u"5"_s),
    Whole(u"x,-,1234,d"_s, kDay, kMinus, u"123"_s),
    Whole(u"日日,+,1,d"_s, kDay, kPlus, u"1"_s)
));

} // namespace
} // namespace wk
