/*
 * Runs tables of pattern, moment and expected text through the formatter, each table covering one
 * family of specifiers. A single parameterised test does the comparing; the rows carry the
 * knowledge, including which regional settings apply. Two plain tests at the end change the
 * settings by hand, to check the separators and how deep standard formats may refer to each other.
 */
#include "Cases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using testing_datetext::At;
using testing_datetext::Set;
using testing_datetext::Settings;

struct FormatCase {
    QString pattern;
    QDateTime moment;
    QString expected;
    // Has a default so that rows need to name the set only when they want English.
    Set set = Set::Japanese;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.pattern.toStdString() << "\" at " << c.moment.toString(Qt::ISODateWithMs).toStdString() << ' ';
    // Adds the settings to the printed case, since the same pattern and moment can appear under
    // both sets with different results.
    testing_datetext::PrintTo(c.set, os);
}

class Pattern : public testing::TestWithParam<FormatCase> {};

TEST_P(Pattern, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatDateTime(c.pattern, c.moment, Settings(c.set)), c.expected);
}

// Tuesday 7 May 2024, afternoon; Thursday 2 January 2003, morning; Christmas 2024 at midnight.
const QDateTime kPm = At(2024, 5, 7, 15, 4, 5, 6);
// Month 1, day 2, hour 9, minute 8 and second 7 all differ, so mixing up two fields changes the
// result, and being single digits they show whether a zero is put in front.
const QDateTime kAm = At(2003, 1, 2, 9, 8, 7, 89);
// Midnight exactly, for the rule that leaves the time out of c; month and day have two digits
// here.
const QDateTime kMidnight = At(2024, 12, 25);

// The length of a run of letters picks the form, and a run longer than the longest form acts like
// the longest: mmmmmm gives December. Years have two digits for y and yy and at least four from
// yyy on, so 987 becomes 0987. The letter a is different: it counts only in threes and fours, so
// aa is plain text and the fifth a of aaaaa is copied.
INSTANTIATE_TEST_SUITE_P(Date, Pattern, testing::Values(
    FormatCase{u"y"_s, kPm, u"24"_s}, FormatCase{u"yy"_s, kAm, u"03"_s}, FormatCase{u"y"_s, kAm, u"03"_s},
    FormatCase{u"yyy"_s, kPm, u"2024"_s}, FormatCase{u"yyyy"_s, kPm, u"2024"_s},
    FormatCase{u"yyyyy"_s, kPm, u"2024"_s}, FormatCase{u"yyyy"_s, At(987, 6, 5), u"0987"_s},
    FormatCase{u"m"_s, kPm, u"5"_s}, FormatCase{u"mm"_s, kPm, u"05"_s}, FormatCase{u"mm"_s, kMidnight, u"12"_s},
    FormatCase{u"mmm"_s, kPm, u"5月"_s}, FormatCase{u"mmmm"_s, kMidnight, u"12月"_s},
    FormatCase{u"mmm"_s, kMidnight, u"Dec"_s, Set::English},
    FormatCase{u"mmmm"_s, kMidnight, u"December"_s, Set::English},
    FormatCase{u"mmmmmm"_s, kMidnight, u"December"_s, Set::English},
    FormatCase{u"d"_s, kPm, u"7"_s}, FormatCase{u"dd"_s, kPm, u"07"_s}, FormatCase{u"dd"_s, kMidnight, u"25"_s},
    FormatCase{u"ddd"_s, kPm, u"火"_s}, FormatCase{u"dddd"_s, kPm, u"火曜日"_s},
    FormatCase{u"ddd"_s, kAm, u"Thu"_s, Set::English}, FormatCase{u"dddd"_s, kAm, u"Thursday"_s, Set::English},
    FormatCase{u"dddd"_s, At(2024, 5, 5), u"日曜日"_s}, FormatCase{u"dddd"_s, At(2024, 5, 11), u"土曜日"_s},
    FormatCase{u"aaa"_s, kPm, u"火"_s}, FormatCase{u"aaaa"_s, kPm, u"火曜日"_s},
    FormatCase{u"aaaaa"_s, kPm, u"火曜日a"_s}, FormatCase{u"aa"_s, kPm, u"aa"_s},
    FormatCase{u"ddddd"_s, kPm, u"2024/05/07"_s}, FormatCase{u"dddddd"_s, kPm, u"2024年5月7日"_s},
    FormatCase{u"ddddddd"_s, kPm, u"2024年5月7日"_s},
    FormatCase{u"ddddd"_s, kPm, u"5/7/24"_s, Set::English},
    FormatCase{u"dddddd"_s, kPm, u"Tuesday, May 7, 2024"_s, Set::English}
));

// One letter writes the bare number, two pad it to two digits, and longer runs change nothing
// except for z, which pads to three. So 6 ms appear as 6, 06 and 006, while 89 stays 89 under a
// single z. For c, milliseconds do not count: half a second past midnight still prints the date
// alone.
INSTANTIATE_TEST_SUITE_P(Time, Pattern, testing::Values(
    FormatCase{u"h"_s, kPm, u"15"_s}, FormatCase{u"h"_s, kAm, u"9"_s}, FormatCase{u"hh"_s, kAm, u"09"_s},
    FormatCase{u"hhh"_s, kAm, u"09"_s}, FormatCase{u"h"_s, kMidnight, u"0"_s},
    FormatCase{u"n"_s, kPm, u"4"_s}, FormatCase{u"nn"_s, kPm, u"04"_s}, FormatCase{u"nnn"_s, kPm, u"04"_s},
    FormatCase{u"s"_s, kPm, u"5"_s}, FormatCase{u"ss"_s, kPm, u"05"_s}, FormatCase{u"sss"_s, kPm, u"05"_s},
    FormatCase{u"z"_s, kPm, u"6"_s}, FormatCase{u"zz"_s, kPm, u"06"_s}, FormatCase{u"zzz"_s, kPm, u"006"_s},
    FormatCase{u"zzzz"_s, kPm, u"006"_s}, FormatCase{u"z"_s, kAm, u"89"_s}, FormatCase{u"zzz"_s, kAm, u"089"_s},
    FormatCase{u"t"_s, kPm, u"15:04"_s}, FormatCase{u"tt"_s, kPm, u"15:04:05"_s}, FormatCase{u"ttt"_s, kAm, u"9:08:07"_s},
    FormatCase{u"t"_s, kPm, u"3:04 PM"_s, Set::English}, FormatCase{u"tt"_s, kAm, u"9:08:07 AM"_s, Set::English},
    // c: the short date, and the long time unless it is midnight to the second
    FormatCase{u"c"_s, At(2024, 5, 20, 9, 3, 15), u"2024/05/20 9:03:15"_s},
    FormatCase{u"c"_s, kMidnight, u"2024/12/25"_s},
    FormatCase{u"c"_s, At(2024, 12, 25, 0, 0, 0, 500), u"2024/12/25"_s},
    FormatCase{u"c"_s, At(2024, 12, 25, 0, 0, 1), u"2024/12/25 0:00:01"_s},
    FormatCase{u"C"_s, kPm, u"5/7/24 3:04:05 PM"_s, Set::English}
));

// The letter m means month unless an hour came before it with no other specifier or unquoted Latin
// letter between. The minute uses up that link, so h:m:m at 9:08 in January gives 9:8:1.
// Separators, 時 and quoted text do not break the link, but an x does.
INSTANTIATE_TEST_SUITE_P(MinuteAfterHour, Pattern, testing::Values(
    FormatCase{u"h:mm"_s, kAm, u"9:08"_s}, FormatCase{u"h:m"_s, kAm, u"9:8"_s},
    FormatCase{u"mm"_s, kAm, u"01"_s}, FormatCase{u"mm:ss"_s, kAm, u"01:07"_s},
    FormatCase{u"hh:mm:ss"_s, kAm, u"09:08:07"_s}, FormatCase{u"h:m:m"_s, kAm, u"9:8:1"_s},
    FormatCase{u"hmm"_s, kAm, u"908"_s}, FormatCase{u"h時mm分"_s, kAm, u"9時08分"_s},
    FormatCase{u"h'時'mm'分'"_s, kAm, u"9時08分"_s},
    FormatCase{u"h x mm"_s, kAm, u"9 x 01"_s},   // a letter between: month
    FormatCase{u"h mmm"_s, kAm, u"9 1月"_s},      // only m and mm turn into minutes
    FormatCase{u"mm/dd hh"_s, kAm, u"01/02 09"_s}
));

// A designator anywhere in the pattern switches every h to the 12-hour clock, even one that stands
// before it, so the whole pattern has to be known before the first hour is written. Hours 0 and 12
// both become 12. The designator's letters are copied in the case used by the pattern, so Am/pM
// gives pM in the afternoon, whereas ampm takes the regional words.
INSTANTIATE_TEST_SUITE_P(Clock12, Pattern, testing::Values(
    FormatCase{u"hh:nn am/pm"_s, kPm, u"03:04 pm"_s}, FormatCase{u"hh:nn am/pm"_s, kAm, u"09:08 am"_s},
    FormatCase{u"h AM/PM"_s, kPm, u"3 PM"_s}, FormatCase{u"h Am/pM"_s, kPm, u"3 pM"_s},
    FormatCase{u"h Am/pM"_s, kAm, u"9 Am"_s},
    FormatCase{u"h a/p"_s, kPm, u"3 p"_s}, FormatCase{u"h A/P"_s, kAm, u"9 A"_s},
    FormatCase{u"ampm h:mm"_s, kPm, u"午後 3:04"_s}, FormatCase{u"h:mm AMPM"_s, kAm, u"9:08 午前"_s},
    FormatCase{u"h:mm ampm"_s, kPm, u"3:04 PM"_s, Set::English},
    FormatCase{u"am/pm h"_s, kPm, u"pm 3"_s},                        // the designator may stand before
    FormatCase{u"h am/pm"_s, At(2024, 1, 1, 0, 30), u"12 am"_s},
    FormatCase{u"h am/pm"_s, At(2024, 1, 1, 12, 0), u"12 pm"_s},
    FormatCase{u"h 'am/pm'"_s, kPm, u"15 am/pm"_s},                  // quoted: no 12-hour clock
    FormatCase{u"h \"a/p\""_s, kPm, u"15 a/p"_s},
    FormatCase{u"h tt am/pm"_s, kPm, u"3 15:04:05 pm"_s}             // a standard format keeps its own clock
));

// Eras change on a day, not at New Year: 7 January 1989 is still 昭和64 and the next day is 平成1.
// Three letters e write 元 for the first year of an era and the plain number for later ones, so
// 2024 is 6 under both e and eee. The English settings count in AD, where e gives the full year
// and ee its last two digits.
INSTANTIATE_TEST_SUITE_P(Era, Pattern, testing::Values(
    FormatCase{u"e"_s, kPm, u"6"_s}, FormatCase{u"ee"_s, kPm, u"06"_s}, FormatCase{u"eee"_s, kPm, u"6"_s},
    FormatCase{u"g"_s, kPm, u"令"_s}, FormatCase{u"gg"_s, kPm, u"令和"_s}, FormatCase{u"ggg"_s, kPm, u"令和"_s},
    FormatCase{u"gge'年'"_s, At(2019, 5, 1), u"令和1年"_s},
    FormatCase{u"ggeee'年'"_s, At(2019, 5, 1), u"令和元年"_s},
    FormatCase{u"ggee'年'"_s, At(2019, 4, 30, 23, 59, 59), u"平成31年"_s},
    FormatCase{u"ggeee'年'"_s, At(1989, 1, 8), u"平成元年"_s},
    FormatCase{u"gge'年'm'月'd'日'"_s, At(1989, 1, 8), u"平成1年1月8日"_s},
    FormatCase{u"gge'年'"_s, At(1989, 1, 7, 23, 59), u"昭和64年"_s},
    FormatCase{u"ge"_s, At(1926, 12, 25), u"昭1"_s}, FormatCase{u"ge"_s, At(1926, 12, 24), u"大15"_s},
    FormatCase{u"gg e ee"_s, kPm, u"AD 2024 24"_s, Set::English}
));

// Quoted text is copied without its quotes, and the other kind of quote may stand inside it. A
// doubled quote is no escape: 'it''s' is read as two quoted pieces side by side and gives its.
INSTANTIATE_TEST_SUITE_P(Literals, Pattern, testing::Values(
    FormatCase{u"YYYY/MM/DD HH:NN:SS"_s, kAm, u"2003/01/02 09:08:07"_s},   // letter case is ignored
    FormatCase{u"yYyY"_s, kAm, u"2003"_s}, FormatCase{u"Dddd"_s, kAm, u"木曜日"_s},
    FormatCase{u"'yyyy'"_s, kAm, u"yyyy"_s}, FormatCase{u"\"mm\""_s, kAm, u"mm"_s},
    FormatCase{u"\"it's\""_s, kAm, u"it's"_s}, FormatCase{u"'say \"hi\"'"_s, kAm, u"say \"hi\""_s},
    FormatCase{u"'it''s'"_s, kAm, u"its"_s}, FormatCase{u"''"_s, kAm, QString()},
    FormatCase{u"yy'open"_s, kAm, u"03open"_s},                              // an open quote runs to the end
    FormatCase{u"yyyy年m月d日"_s, kAm, u"2003年1月2日"_s},
    FormatCase{u"bfijklopqruvwx"_s, kAm, u"bfijklopqruvwx"_s},
    FormatCase{u"１２３ 、。\r\n\t-_.,"_s, kAm, u"１２３ 、。\r\n\t-_.,"_s},
    FormatCase{u"😀yy"_s, kAm, u"😀03"_s}, FormatCase{QString(), kAm, QString()}
));

TEST(Pattern, SeparatorsAreRegional)
{
    RegionalSettings rs = RegionalSettings::Japanese();
    rs.dateSeparator = u"-"_s;
    rs.timeSeparator = u"."_s;
    // An unquoted slash or colon stands for the regional separator, while the quoted ones are
    // copied as they are.
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn '/:'", kAm, rs), u"2003-01-02 09.08 /:"_s);
    // The formats behind c go through the same replacement, so their slashes and colons change as
    // well.
    EXPECT_EQ(FormatDateTime(u"c", kAm, rs), u"2003-01-02 9.08.07"_s);
    // An empty separator makes the slash vanish instead of falling back to a default.
    rs.dateSeparator.clear();
    EXPECT_EQ(FormatDateTime(u"yyyy/mm", kAm, rs), u"200301"_s);
}

TEST(Pattern, StandardFormatsNestOnlyTwoDeep)
{
    RegionalSettings rs = RegionalSettings::Japanese();
    // The limit is what ends this recursion. The outer ddddd opens this format, yy writes 03, and
    // the inner ddddd is one level too deep and writes nothing, which leaves [03 ].
    rs.shortDateFormat = u"[yy ddddd]"_s; // calls itself
    rs.longDateFormat = u"<tt>"_s;
    rs.longTimeFormat = u"hh"_s;
    EXPECT_EQ(FormatDateTime(u"ddddd", kAm, rs), u"[03 ]"_s);
    // The outer format is opened, but the tt inside it is already too deep; the same tt used
    // directly works in the next check.
    EXPECT_EQ(FormatDateTime(u"dddddd", kAm, rs), u"<>"_s);
    EXPECT_EQ(FormatDateTime(u"tt", kAm, rs), u"09"_s);
    // c at the second level still writes its blank, its formats are too deep
    rs.shortDateFormat = u"(c)"_s;
    // The blank depends on the time not being midnight, which holds for 9:08:07.
    EXPECT_EQ(FormatDateTime(u"ddddd", kAm, rs), u"( )"_s);
}

} // namespace
} // namespace wk
