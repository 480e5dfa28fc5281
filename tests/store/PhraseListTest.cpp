/*
 * Checks how stored phrases reach the user: sorted lists, rows showing text or reading, date
 * formats rendered for the current day, search data and the most-sent lists. Tests store phrases
 * with add(), usually load them with a query, then compare the list items or the AutoNo values.
 * ScopedClock governs both the update time written with a phrase and the day from which a date
 * format is rendered, so the order of clock changes, inserts and loads matters.
 */
#include "core/Clock.h"
#include "core/Error.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/store/StoreFixture.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using test::RecordingList;

// Provides one visible dictionary and category that add() always writes to. The list and autoNos
// members are reused by successive loads within a test, so each load has to replace what the
// previous one left.
class PhraseListTest : public test::StoreTest {
protected:
    PhraseListTest()
    {
        InsertDic(dm, {u"11"_s, u"辞書"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"分類"_s, QString(), false});
    }

    // Stores a phrase as if entered at upd, or at the start of 2024 when no time is given, and
    // returns its AutoNo. The clock is replaced only during the call, so a test may hold a clock
    // of its own around it. Taking the highest AutoNo works because numbers grow with each insert
    // and nothing else is writing.
    int add(const QString& text, int seqNo, const QString& yomi = QString(), const QDateTime& upd = {},
            bool timeFlg = false, bool hidden = false)
    {
        ScopedClock clock(upd.isValid() ? upd : QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        InsertStrTxt(dm, {0, u"11"_s, u"1"_s, seqNo, text, yomi, timeFlg, hidden}, {});
        return column(u"SELECT max(AutoNo) FROM T_Str"_s).value(0).toInt();
    }

    // Loads the list and checks that it has one AutoNo per row. The result is a copy, so a test
    // can keep it while later loads overwrite the member.
    std::vector<int> load(const ListQuery& query)
    {
        LoadStrList(dm, query, list, autoNos);
        EXPECT_EQ(autoNos.size(), static_cast<size_t>(list.Count()));
        return autoNos;
    }

    // Stays in force for the whole test, so rendering does not depend on the regional settings of
    // the machine.
    ScopedRegionalSettings japanese{RegionalSettings::Japanese()};
    RecordingList list;
    std::vector<int> autoNos;
};

TEST_F(PhraseListTest, TenSortOrdersWithTiesByEntry)
{
    // Two texts share these 200 characters and differ only in the next one. The text ending in 2
    // is entered first, so sorts 1 and 2 both place b before d; comparing the whole text would put
    // d first in sort 1.
    const QString long200 = QString(200, u'x');
    const QDateTime day1(QDate(2024, 1, 1), QTime(10, 0)), day2(QDate(2024, 1, 2), QTime(10, 0));
    const int a = add(u"b"_s, 3, u"か"_s, day2);
    const int b = add(long200 + u"2"_s, 1, u"あ"_s, day1);
    const int c = add(u"A"_s, 2, u"か"_s, day2);
    const int d = add(long200 + u"1"_s, 4, u"さ"_s, day1);
    // Number 0 would put this phrase first in sort 5 if hidden phrases were listed.
    add(u"hidden"_s, 0, QString(), day1, false, true);

    struct Case { int sortNo; std::vector<int> order; };
    // Sorts 5 and 6 go by number. Sorts 7 and 8 go by update time: b and d are from the first day,
    // a and c from the second, and phrases of the same day stay in entry order in both directions.
    // Sorts 9 and 10 follow entry order itself.
    const Case cases[] = {
        {1, {c, a, b, d}},   // letter case ignored; equal first 200 characters tie by entry
        {2, {b, d, a, c}},
        {3, {b, a, c, d}},   // equal readings by entry, also descending
        {4, {d, a, c, b}},
        {5, {b, c, a, d}},
        {6, {d, a, c, b}},
        {7, {b, d, a, c}},
        {8, {a, c, b, d}},
        {9, {a, b, c, d}},
        {10, {d, c, b, a}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(load(StrListQuery(u"辞書"_s, u"分類"_s, k.sortNo)), k.order) << "sort " << k.sortNo;
    // Zero is none of the ten orders. The phrases must still be listed, but their order is left
    // open.
    EXPECT_EQ(load(StrListQuery(u"辞書"_s, u"分類"_s, 0)).size(), 4u);
    EXPECT_TRUE(load(StrListQuery(QString(), u"分類"_s, 5)).empty()) << "nothing chosen lists nothing";
    EXPECT_EQ(list.selected, -1);
}

TEST_F(PhraseListTest, ItemsShowTheWholeTextOrReadingAndSelectTheFirst)
{
    add(u"line1\r\nline2\nline3"_s, 1);
    add(u"text\rmore"_s, 2, u"よみ"_s);
    add(QString(), 3);
    const ListQuery query = StrListQuery(u"辞書"_s, u"分類"_s, 5);
    load(query);
    EXPECT_EQ(list.items, QStringList({u"line1\r\nline2\nline3"_s, u"text\rmore"_s, QString()}));
    EXPECT_EQ(list.selected, 0);
    LoadStrListYomi(dm, query, list, autoNos);
    // A phrase without a reading falls back to its text, so the first row is unchanged and the
    // second shows よみ. The third has neither and stays as an empty row.
    EXPECT_EQ(list.items, QStringList({u"line1\r\nline2\nline3"_s, u"よみ"_s, QString()}));
}

// A row shows at most 1 000 characters, so a list reads no more of a long text than
// that: a copy of megabytes is not read whole at every reload. What it reads must still
// show exactly as the whole text would.
TEST_F(PhraseListTest, ListsReadEnoughOfALongTextForItsRow)
{
    const QString astral = u"😀"_s;  // two UTF-16 units, one character
    struct Case { const char* name; QString text; bool whole; };
    // Where whole is true, the item must equal the stored text. Otherwise it may be cut, but it
    // must be a prefix of more than 1,000 UTF-16 units. The 1,001-character case checks that one
    // character past the row limit is still read.
    const Case cases[] = {
        {"1 000 characters", QString(1000, u'a'), true},
        {"1 001 characters", QString(1001, u'b'), true},
        {"a long line", QString(5000, u'c'), false},
        {"a long line of two-unit characters", astral.repeated(3000), false},
        {"a long text of short lines", u"line\n"_s.repeated(3000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int autoNo = add(c.text, 1);
        {
            const ListQuery query = StrListQuery(u"辞書"_s, u"分類"_s, 1);
            LoadStrListYomi(dm, query, list, autoNos);
            ASSERT_EQ(list.items.size(), 1);
            const QString item = list.items.front();
            if (c.whole)
                EXPECT_EQ(item, c.text);
            else {
                EXPECT_TRUE(c.text.startsWith(item));
                EXPECT_GT(item.size(), 1000) << "a row needs 1 000 characters and to know there are more";
            }
        }
        // One send is needed because the popular list leaves out phrases that were never sent.
        IncFovCount(dm, QString::number(autoNo));
        QList<PopularRow> rows;
        LoadPopularRows(dm, 21, rows);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(c.text.startsWith(rows.front().label));
        // A label may be shorter than 1,001 only when the text itself is: the first case needs
        // 1,000, the others at least 1,001.
        EXPECT_GE(rows.front().label.size(), std::min<qsizetype>(c.text.size(), 1001));
        // Each case expects exactly one row, so its phrase must be gone before the next is added.
        sql(u"DELETE FROM T_Str"_s);
    }
    // A date format is rendered from its whole text.
    const QString format = u"日,+,0,"_s + QString(1200, u'y');
    add(format, 1, QString(), {}, true);
    LoadStrListYomi(dm, StrListQuery(u"辞書"_s, u"分類"_s, 1), list, autoNos);
    EXPECT_EQ(list.items, QStringList({RenderStrTxt(format, true)}));
}

TEST_F(PhraseListTest, DatePhrasesRenderAndRefresh)
{
    add(u"plain"_s, 1, u"よみ"_s);
    add(u"日,+,1,yyyy/mm/dd"_s, 2, u"あした"_s, {}, true);
    const ListQuery query = StrListQuery(u"辞書"_s, u"分類"_s, 5);
    {
        // One day after 28 February 2024 is the 29th, as it is a leap year. The second clock, a
        // minute later, crosses midnight and moves the result to 1 March.
        ScopedClock clock(QDateTime(QDate(2024, 2, 28), QTime(23, 59)));
        load(query);
        EXPECT_EQ(list.items, QStringList({u"plain"_s, u"2024/02/29"_s}));
        LoadStrListYomi(dm, query, list, autoNos);
        EXPECT_EQ(list.items, QStringList({u"よみ"_s, u"あした"_s}));
    }
    ScopedClock clock(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Refreshes the rows already in the list. The plain phrase keeps the reading loaded earlier,
    // which a fresh load of texts would have replaced with plain.
    RefreshDateStrs(dm, query, list);
    EXPECT_EQ(list.items, QStringList({u"よみ"_s, u"2024/03/01"_s})) << "the reading gives way to the date";

    add(u"日,+,+5,yyyy"_s, 3, QString(), {}, true);  // two signs meet: the offset cannot be read
    EXPECT_THROW(load(query), Error);
    EXPECT_EQ(list.items.size(), 2) << "the list stops at the phrase that failed";
}

TEST_F(PhraseListTest, TheSearchGetsEveryShownPhraseWithItsPlaceAndNoHiddenOne)
{
    const int plain = add(u"plain"_s, 1, u"よみ"_s);
    add(u"hidden phrase"_s, 2, QString(), {}, false, true);
    const int date = add(u"日,+,1,yyyy/mm/dd"_s, 3, u"あした"_s, {}, true);
    // Sets the count directly, so the search result has a value other than zero to report.
    sql(u"UPDATE T_Str SET FovCount = 4 WHERE AutoNo = :n"_s, {{u"n"_s, plain}});
    // The phrases added from here on are not hidden themselves. One sits in a hidden category and
    // the other in a hidden dictionary, and either is enough to keep a phrase out of the search.
    // The dictionary needs the extra UpdateDic call because an insert does not hide it.
    InsertCate(dm, {u"11"_s, u"2"_s, u"隠した分類"_s, QString(), true});
    InsertStrTxt(dm, {0, u"11"_s, u"2"_s, 1, u"in a hidden category"_s, QString(), false, false}, {});
    InsertDic(dm, {u"12"_s, u"隠した辞書"_s, QString(), false});
    UpdateDic(dm, {u"12"_s, u"隠した辞書"_s, QString(), true});
    InsertCate(dm, {u"12"_s, u"1"_s, u"分類"_s, QString(), false});
    InsertStrTxt(dm, {0, u"12"_s, u"1"_s, 1, u"in a hidden dictionary"_s, QString(), false, false}, {});

    ScopedClock clock(QDateTime(QDate(2024, 2, 28), QTime(12, 0)));
    std::vector<SearchPhrase> phrases;
    LoadSearchPhrases(dm, phrases);
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[0].autoNo, plain);
    EXPECT_EQ(phrases[0].text, u"plain"_s);
    EXPECT_EQ(phrases[0].reading, u"よみ"_s);
    EXPECT_EQ(phrases[0].useCount, 4);
    EXPECT_EQ(phrases[0].dicName, u"辞書"_s);
    EXPECT_EQ(phrases[0].cateName, u"分類"_s);
    EXPECT_EQ(phrases[1].autoNo, date);
    EXPECT_EQ(phrases[1].text, u"2024/02/29"_s) << "a date-format phrase shows today's rendering";
    EXPECT_EQ(phrases[1].reading, u"あした"_s);
}

TEST_F(PhraseListTest, PopularListKeepsTiesAndHiddenPhrases)
{
    const QDateTime early(QDate(2024, 1, 1), QTime(9, 0)), late(QDate(2024, 1, 2), QTime(9, 0));
    const int once = add(u"once"_s, 1, QString(), early);
    const int tiedA = add(u"tiedA"_s, 2, QString(), early);
    const int tiedB = add(u"tiedB"_s, 3, QString(), early);
    const int top = add(u"top, hidden"_s, 4, QString(), late, false, true);
    add(u"never sent"_s, 5);
    // Phrases that were never sent stay out, however high the limit.
    EXPECT_TRUE(load(PopularQuery(100)).empty());

    auto send = [&](int autoNo, int times) {
        for (int i = 0; i < times; ++i)
            IncFovCount(dm, QString::number(autoNo));
    };
    send(top, 5);
    send(tiedA, 2);
    send(tiedB, 2);
    send(once, 1);
    // Counts are 5, 2, 2 and 1. The second place is shared by tiedA and tiedB, which also have the
    // same update time, so a limit of 2 returns three rows. Their order is undefined, hence the
    // comparison as a set.
    std::vector<int> two = load(PopularQuery(2));
    ASSERT_EQ(two.size(), 3u) << "rows tied with the last one come too";
    EXPECT_EQ(two[0], top);
    EXPECT_EQ(std::set<int>(two.begin() + 1, two.end()), std::set<int>({tiedA, tiedB}));
    EXPECT_EQ(load(PopularQuery(100)).size(), 4u);

    const int fresher = add(u"fresher"_s, 6, QString(), late);
    send(fresher, 2);
    // The new phrase also has count 2, but its later update gives it second place alone. Rows tie
    // only when both count and update time match, so this time the limit returns exactly two.
    EXPECT_EQ(load(PopularQuery(2)), std::vector<int>({top, fresher})) << "equal counts: the later update first";
}

TEST_F(PhraseListTest, APhraseIsReadByItsNumberWithItsDateRendered)
{
    ScopedClock clock(QDateTime(QDate(2024, 2, 28), QTime(23, 59)));
    struct Case {
        const char* name;
        QString stored;
        bool timeFlg;
        bool hidden;
        QString text;
    };
    // The flag decides whether a text is rendered, not its form: the same date format comes back
    // untouched when timeFlg is false. An empty phrase yields an empty string, which differs from
    // the nullopt returned for an unknown number.
    const Case cases[] = {
        {"every line of a plain phrase", u"line 1\r\nline 2"_s, false, false, u"line 1\r\nline 2"_s},
        {"a date-format phrase rendered", u"日,+,1,yyyy/mm/dd"_s, true, false, u"2024/02/29"_s},
        {"date-format text without the flag", u"日,+,1,yyyy/mm/dd"_s, false, false, u"日,+,1,yyyy/mm/dd"_s},
        {"a hidden phrase all the same", u"hidden"_s, false, true, u"hidden"_s},
        {"an empty phrase", QString(), false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int autoNo = add(c.stored, 1, QString(), {}, c.timeFlg, c.hidden);
        EXPECT_EQ(LoadPhraseText(dm, autoNo), std::optional<QString>(c.text));
        // Rendering the stored text directly must agree with reading the phrase by number.
        EXPECT_EQ(RenderStrTxt(c.stored, c.timeFlg), c.text);
    }
    EXPECT_EQ(LoadPhraseText(dm, 999999), std::nullopt) << "no phrase bears the number";
    const int broken = add(u"日,+,+5,yyyy"_s, 1, QString(), {}, true);
    EXPECT_THROW(LoadPhraseText(dm, broken), Error);
}

TEST_F(PhraseListTest, PopularRowsComeByCountThenByUpdateUpToTheLimit)
{
    ScopedClock now(QDateTime(QDate(2024, 2, 28), QTime(12, 0)));
    QList<PopularRow> rows;
    LoadPopularRows(dm, 21, rows);
    EXPECT_TRUE(rows.isEmpty()) << "nothing sent yet";

    const QDateTime early(QDate(2024, 1, 1), QTime(9, 0)), late(QDate(2024, 1, 2), QTime(9, 0));
    const int older = add(u"older"_s, 1, QString(), early);
    const int newer = add(u"newer"_s, 2, QString(), late);
    const int most = add(u"hidden, most sent"_s, 3, QString(), early, false, true);
    const int date = add(u"日,+,1,yyyy/mm/dd"_s, 4, QString(), early, true);
    add(u"never sent"_s, 5, QString(), late);
    const std::pair<int, int> sends[] = {{older, 2}, {newer, 2}, {most, 5}, {date, 1}};
    for (const auto& [autoNo, times] : sends) {
        for (int i = 0; i < times; ++i)
            IncFovCount(dm, QString::number(autoNo));
    }

    struct Case {
        int maxRows;
        QList<PopularRow> rows;
    };
    const PopularRow mostRow{most, 5, u"hidden, most sent"_s}, newerRow{newer, 2, u"newer"_s},
        olderRow{older, 2, u"older"_s}, dateRow{date, 1, u"2024/02/29"_s};
    // The limit is strict here, unlike in PopularQuery: with 2, olderRow is left out although its
    // count equals that of newerRow. The later update decides which of them stays.
    const Case cases[] = {
        {21, {mostRow, newerRow, olderRow, dateRow}},
        {2, {mostRow, newerRow}},  // no rows tied with the last one come along
        {0, {}},
    };
    // Turns each row into one string of number, count and label, so whole lists can be compared
    // and a mismatch is readable. The label is filled in last, so a percent marker inside it
    // cannot be replaced by another argument.
    const auto fields = [](const QList<PopularRow>& popular) {
        QStringList out;
        for (const PopularRow& row : popular)
            out.append(u"%1:%2:%3"_s.arg(row.autoNo).arg(row.fovCount).arg(row.label));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxRows);
        // Emptied first, so rows left from the previous case cannot pass for results of this one.
        rows.clear();
        LoadPopularRows(dm, c.maxRows, rows);
        EXPECT_EQ(fields(rows), fields(c.rows));
    }

    // A phrase whose date cannot be rendered stops the reading; the rows before it stay.
    const int broken = add(u"日,+,+5,yyyy"_s, 6, QString(), late.addDays(1), true);
    // Two sends give the broken phrase the same count as newer and older, and its update on 3
    // January is the latest of the three. It therefore comes right after mostRow, the only row
    // read before the error.
    IncFovCount(dm, QString::number(broken));
    IncFovCount(dm, QString::number(broken));
    rows.clear();
    EXPECT_THROW(LoadPopularRows(dm, 21, rows), Error);
    EXPECT_EQ(fields(rows), fields({mostRow})) << "the broken phrase ranks second, before the older one";
}

} // namespace
} // namespace wk
