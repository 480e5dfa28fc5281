#include "Cases.h"

#include "core/Clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using testing_datetext::At;

struct NamedSettings {
    const char* name;
    RegionalSettings settings;
};

void PrintTo(const NamedSettings& s, std::ostream* os) { *os << s.name; }

class ShortDateRoundTrip : public testing::TestWithParam<NamedSettings> {};

TEST_P(ShortDateRoundTrip, ReadsBackWhatTheShortFormatWrote)
{
    const ScopedClock clock(At(2024, 6, 1, 12, 0));
    const RegionalSettings& rs = GetParam().settings;
    for (const QDate d : {QDate(2024, 5, 20), QDate(2024, 2, 29), QDate(2000, 1, 1), QDate(1999, 12, 31),
                          QDate(2030, 11, 9), QDate(2024, 10, 10)}) {
        const QString name = FormatDateTime(rs.shortDateFormat, QDateTime(d, QTime(0, 0)), rs);
        EXPECT_EQ(ParseShortDate(name, rs), d) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ShortDateRoundTrip, testing::Values(
    NamedSettings{"japanese", RegionalSettings::Japanese()},
    NamedSettings{"system", RegionalSettings::FromSystem()},
    NamedSettings{"C", RegionalSettings::FromLocale(QLocale::c())},
    NamedSettings{"en_US", RegionalSettings::FromLocale(QLocale(u"en_US"_s))},
    NamedSettings{"de_DE", RegionalSettings::FromLocale(QLocale(u"de_DE"_s))},
    NamedSettings{"ko_KR", RegionalSettings::FromLocale(QLocale(u"ko_KR"_s))},
    NamedSettings{"hu_HU", RegionalSettings::FromLocale(QLocale(u"hu_HU"_s))},
    NamedSettings{"bg_BG", RegionalSettings::FromLocale(QLocale(u"bg_BG"_s))}
));

struct ParseCase {
    QString text;
    std::optional<QDate> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text.toStdString() << '"'; }

class ShortDateJapanese : public testing::TestWithParam<ParseCase> {};

TEST_P(ShortDateJapanese, Reads)
{
    const ScopedClock clock(At(2024, 6, 1));
    EXPECT_EQ(ParseShortDate(GetParam().text, RegionalSettings::Japanese()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortDateJapanese, testing::Values(
    ParseCase{u"2024/05/20"_s, QDate(2024, 5, 20)},
    ParseCase{u"2024/5/2"_s, QDate(2024, 5, 2)},          // leading zeros may be missing
    ParseCase{u"24/05/20"_s, QDate(2024, 5, 20)},         // two digits: within 50 years of now
    ParseCase{u"99/05/20"_s, QDate(1999, 5, 20)},
    ParseCase{u"2024/02/30"_s, std::nullopt}, ParseCase{u"2024/13/01"_s, std::nullopt},
    ParseCase{u"2023/02/29"_s, std::nullopt}, ParseCase{u"2024/00/10"_s, std::nullopt},
    ParseCase{u"2024/05/20 "_s, std::nullopt}, ParseCase{u" 2024/05/20"_s, std::nullopt},
    ParseCase{u"2024-05-20"_s, std::nullopt}, ParseCase{u"2024/05"_s, std::nullopt},
    ParseCase{u"2024/05/201"_s, std::nullopt}, ParseCase{u"20240/5/20"_s, std::nullopt},
    ParseCase{u"クリップボード"_s, std::nullopt}, ParseCase{QString(), std::nullopt},
    ParseCase{u"２０２４/05/20"_s, std::nullopt}
));

TEST(ShortDate, NamesAndWeekdaysMustAgree)
{
    RegionalSettings rs = RegionalSettings::Japanese();
    rs.shortDateFormat = u"yyyy/mm/dd(aaa)"_s;
    EXPECT_EQ(ParseShortDate(u"2024/05/20(月)", rs), QDate(2024, 5, 20));
    EXPECT_EQ(ParseShortDate(u"2024/05/20(火)", rs), std::nullopt);
    rs.shortDateFormat = u"d mmmm yyyy"_s;
    rs.longMonthNames[0] = u"Jan"_s;
    rs.longMonthNames[5] = u"June"_s;
    rs.longMonthNames[6] = u"Junebug"_s;
    EXPECT_EQ(ParseShortDate(u"3 Junebug 2024", rs), QDate(2024, 7, 3)); // the longest name wins
    EXPECT_EQ(ParseShortDate(u"3 Jun 2024", rs), std::nullopt);
}

TEST(ShortDate, EraFormatsAreNotRead)
{
    RegionalSettings rs = RegionalSettings::Japanese();
    rs.shortDateFormat = u"gge/mm/dd"_s;
    EXPECT_EQ(ParseShortDate(u"令和6/05/20", rs), std::nullopt);
}

} // namespace
} // namespace wk
