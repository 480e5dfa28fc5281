#include "Cases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using testing_datetext::At;

TEST(RegionalSettings, JapaneseSet)
{
    const RegionalSettings rs = RegionalSettings::Japanese();
    EXPECT_EQ(rs.shortDateFormat, u"yyyy/mm/dd"_s);
    EXPECT_EQ(rs.longDateFormat, u"yyyy'年'm'月'd'日'"_s);
    EXPECT_EQ(rs.shortTimeFormat, u"h:mm"_s);
    EXPECT_EQ(rs.longTimeFormat, u"h:mm:ss"_s);
    EXPECT_EQ(rs.dateSeparator, u"/"_s);
    EXPECT_EQ(rs.timeSeparator, u":"_s);
    EXPECT_EQ(rs.amDesignator, u"午前"_s);
    EXPECT_EQ(rs.pmDesignator, u"午後"_s);
    EXPECT_EQ(rs.shortMonthNames[0], u"1月"_s);
    EXPECT_EQ(rs.longMonthNames[11], u"12月"_s);
    EXPECT_EQ(rs.shortDayNames[0], u"日"_s);
    EXPECT_EQ(rs.shortDayNames[6], u"土"_s);
    EXPECT_EQ(rs.longDayNames[0], u"日曜日"_s);
    EXPECT_EQ(rs.longDayNames[3], u"水曜日"_s);
}

TEST(RegionalSettings, ScopedReplacementNestsAndRestores)
{
    const RegionalSettings before = CurrentRegionalSettings();
    RegionalSettings custom = RegionalSettings::Japanese();
    custom.dateSeparator = u"-"_s;
    {
        const ScopedRegionalSettings outer(RegionalSettings::Japanese());
        EXPECT_EQ(CurrentRegionalSettings(), RegionalSettings::Japanese());
        {
            const ScopedRegionalSettings inner(custom);
            EXPECT_EQ(CurrentRegionalSettings().dateSeparator, u"-"_s);
        }
        EXPECT_EQ(CurrentRegionalSettings(), RegionalSettings::Japanese());
    }
    EXPECT_EQ(CurrentRegionalSettings(), before);
    EXPECT_EQ(before, RegionalSettings::FromSystem());
}

struct TranslateCase {
    QString qt;
    QString dateSeparator;
    QString timeSeparator;
    QString expected;
};

void PrintTo(const TranslateCase& c, std::ostream* os) { *os << '"' << c.qt.toStdString() << '"'; }

class TranslateQt : public testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateQt, WritesThePatternLanguage)
{
    const TranslateCase& c = GetParam();
    EXPECT_EQ(TranslateQtFormat(c.qt, c.dateSeparator, c.timeSeparator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslateQt, testing::Values(
    TranslateCase{u"M/d/yy"_s, u"/"_s, u":"_s, u"m/d/yy"_s},
    TranslateCase{u"dddd, MMMM d, yyyy"_s, u"/"_s, u":"_s, u"dddd, mmmm d, yyyy"_s},
    TranslateCase{u"dd.MM.yy"_s, u"."_s, u":"_s, u"dd/mm/yy"_s},
    TranslateCase{u"yy. M. d."_s, u". "_s, u":"_s, u"yy/m/d."_s},
    TranslateCase{u"yyyy年M月d日dddd"_s, u"/"_s, u":"_s, u"yyyy年m月d日dddd"_s},
    // literal letters and marks are quoted so that they stay literal
    TranslateCase{u"d 'de' MMMM 'de' yyyy"_s, u"/"_s, u":"_s, u"d' de 'mmmm' de 'yyyy"_s},
    TranslateCase{u"d MMM yyyy 'o''clock'"_s, u"/"_s, u":"_s, u"d mmm yyyy\" o'clock\""_s},
    TranslateCase{u"yyyy-MM-dd"_s, u"."_s, u":"_s, u"yyyy-mm-dd"_s},
    TranslateCase{u"dd/MM/yyyy"_s, u"."_s, u":"_s, u"dd'/'mm'/'yyyy"_s},
    // Qt's minute becomes n, which never reads as a month; the time zone is dropped
    TranslateCase{u"h:mm:ss AP t"_s, u"/"_s, u":"_s, u"h:nn:ss ampm"_s},
    TranslateCase{u"H:mm:ss (t)"_s, u"/"_s, u":"_s, u"h:nn:ss"_s},
    TranslateCase{u"t HH:mm:ss"_s, u"/"_s, u":"_s, u"hh:nn:ss"_s},
    TranslateCase{u"ap h:mm"_s, u"/"_s, u":"_s, u"ampm h:nn"_s},
    TranslateCase{u"HH:mm:ss.zzz"_s, u"/"_s, u":"_s, u"hh:nn:ss.zzz"_s},
    // where both separators are "." each field keeps its own
    TranslateCase{u"H.mm"_s, u"."_s, u"."_s, u"h:nn"_s},
    TranslateCase{u"d.M.yyyy"_s, u"."_s, u"."_s, u"d/m/yyyy"_s}
));

// The translated formats must render exactly what Qt renders with the locale's own formats.
class LocaleFormats : public testing::TestWithParam<const char*> {};

TEST_P(LocaleFormats, RenderLikeQt)
{
    const QLocale locale(QString::fromLatin1(GetParam()));
    const RegionalSettings rs = RegionalSettings::FromLocale(locale);
    for (const QDateTime& m : {At(2024, 5, 7, 15, 4, 5), At(2003, 11, 22, 9, 8, 7), At(1999, 1, 31)}) {
        SCOPED_TRACE(m.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FormatDateTime(u"ddddd", m, rs), locale.toString(m.date(), QLocale::ShortFormat));
        EXPECT_EQ(FormatDateTime(u"dddddd", m, rs), locale.toString(m.date(), QLocale::LongFormat));
        EXPECT_EQ(FormatDateTime(u"t", m, rs), locale.toString(m.time(), QLocale::ShortFormat));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleFormats, testing::Values(
    "C", "en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "ko_KR", "zh_CN", "zh_TW", "ru_RU",
    "cs_CZ", "hu_HU", "fi_FI", "bg_BG", "sv_SE", "pt_BR", "nl_NL", "pl_PL", "th_TH"));

TEST(RegionalSettings, LocaleNamesAndDesignators)
{
    const RegionalSettings rs = RegionalSettings::FromLocale(QLocale(u"de_DE"_s));
    EXPECT_EQ(rs.longMonthNames[2], u"März"_s);
    EXPECT_EQ(rs.longDayNames[0], u"Sonntag"_s);
    EXPECT_EQ(rs.longDayNames[1], u"Montag"_s);
    EXPECT_EQ(rs.dateSeparator, u"."_s);
    EXPECT_EQ(rs.timeSeparator, u":"_s);
    const RegionalSettings th = RegionalSettings::FromLocale(QLocale(u"th_TH"_s));
    EXPECT_EQ(FormatDateTime(u"e", At(2024, 5, 7), th), u"2567"_s); // the locale's own calendar
}

} // namespace
} // namespace wk
