/*
 * Feeds malformed, huge and random texts through parsing and rendering to show that neither
 * crashes nor yields a record outside its allowed values. The fixture fixes the regional settings
 * and the clock, so outcomes do not depend on the machine or the day. One shared check states what
 * must hold for whatever text goes in, and the tests differ in where their texts or moments come
 * from.
 */
#include "Cases.h"

#include "core/Clock.h"
#include "core/Error.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using testing_datetext::At;

// Every stored text yields a record; rendering may fail only with the offset's wk::Error.
void CheckSurvives(const QString& stored)
{
    const TDateRec rec = ParseDateText(stored);
    EXPECT_TRUE(rec.DateYMD == u"日"_s || rec.DateYMD == u"月"_s || rec.DateYMD == u"年"_s);
    EXPECT_TRUE(rec.DateAB == u"+"_s || rec.DateAB == u"-"_s);
    EXPECT_LE(rec.DateDCnt.size(), 3);
    // ChkFlg tells which of two forms the record has: the pattern cut from the end of the text, or
    // the whole text used as the pattern.
    if (rec.ChkFlg)
        EXPECT_TRUE(stored.endsWith(rec.DateStr));
    else
        EXPECT_EQ(rec.DateStr, stored);
    try {
        (void)RenderDateText(rec);
    } catch (const Error& e) {
        // An error is accepted only if sign and count together do not read as a 32-bit integer. A
        // stored count of "+5", for example, gives "++5".
        EXPECT_FALSE(ReadIntText(QString(rec.DateAB + rec.DateDCnt), 32).has_value()) << e.what();
    }
}

class BadInput : public testing::Test {
protected:
    ScopedRegionalSettings japanese_{RegionalSettings::Japanese()};
    ScopedClock clock_{At(2024, 5, 20, 9, 3, 15)};
};

TEST_F(BadInput, ListedTextsParseAndRender)
{
    // Halves of a surrogate pair, which are valid in a QString although they are not valid Unicode
    // text.
    const QString loneHigh(QChar(0xD83D));
    const QString loneLow(QChar(0xDE00));
    const QList<QString> texts = {
        QString(), u","_s, u",,,"_s, u",,,,,,"_s, u"\""_s, u"\"\"\""_s, u"日,+,1,\"open"_s, u"日,+,1,'open"_s,
        u"\"日,+,1,yyyy"_s, u"日,\"+,1,yyyy"_s, u"   "_s, u"\r\n\t"_s, QString(3, QChar(0)),
        u"日,+,1,"_s + loneHigh + u"yy"_s, loneLow + u",+,1,dd"_s, u"日,+,1,dd"_s + loneHigh,
        u"日\u0000,+,1,dd"_s, u"日,+,1,\u0001\u0007\u001b\u007f"_s,
        u"日,+,99999999999999999999,dd"_s, u"年,-,$FFFFFFFFFFFFFFFF,yy"_s,
        u"日,+,1,"_s + QString(100000, u'y'), QString(100000, u','), QString(100000, u'"'),
        u"日,+,1,"_s + QString(50000, u'\'') + QString(50000, u'c'),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.left(40).toStdString());
        CheckSurvives(t);
    }
}

TEST_F(BadInput, RandomTextsParseAndRender)
{
    // A small alphabet dense in separators, quotes, specifiers and odd code units.
    const QString alphabet = u"日月年+-,, \"'$x0123456789yYmMdDaApPeEgGhHnNsSzZtTcC/:\r\n\t"_s
        + QChar(0) + QChar(0xD800) + QChar(0xDFFF) + QChar(0xFFFF);
    // The constant seed repeats the same texts on every run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(20240520);
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        QString t;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            t += alphabet[pick(random)];
        SCOPED_TRACE(t.toStdString());
        CheckSurvives(t);
        (void)ParseShortDate(t, RegionalSettings::Japanese());
        // Stops at the first bad text; otherwise one defect could fill the log with thousands of
        // traces.
        if (HasFailure())
            return;
    }
}

TEST_F(BadInput, ExtremeMomentsDoNotCrash)
{
    for (const QString& stored : {u"年,+,99,ggeee yyyy/mm/dd ddd c"_s, u"年,-,99,ggeee yyyy/mm/dd dddd"_s}) {
        // Overrides the fixture's clock until the end of the loop body. Adding 99 years to 9999
        // leads to a year of five digits.
        const ScopedClock far(At(9999, 12, 31, 23, 59, 59));
        EXPECT_NO_THROW((void)RenderDateText(ParseDateText(stored)));
    }
    const ScopedClock early(At(1, 1, 1));
    // The record is built by hand because parsing keeps at most three characters of a count. With
    // its minus sign this is the smallest 32-bit integer, whose positive counterpart does not fit
    // in 32 bits.
    EXPECT_NO_THROW((void)RenderDateText(TDateRec{u"日"_s, u"-"_s, u"2147483648"_s, u"gge yyyy/mm/dd ddd"_s, false}));
    // A default-constructed QDateTime is invalid, so its date and time parts are too.
    EXPECT_NO_THROW((void)FormatDateTime(u"gge yyyy mmm ddd hh am/pm c", QDateTime(), RegionalSettings::Japanese()));
}

} // namespace
} // namespace wk
