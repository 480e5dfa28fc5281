// Moving phrases between dictionaries and renumbering a category, on a real database.
#include "core/Clock.h"
#include "core/Error.h"
#include "tests/store/StoreFixture.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Sets up two dictionaries with one category each and four phrases. AutoNo follows the order of
// insertion: 1 is c, 2 is a and 3 is b, all in dictionary 11, and 4 is fish in dictionary 12. The
// tests refer to phrases by these numbers, so reordering or adding inserts here changes their
// expected results.
class MoveRenumberTest : public test::StoreTest {
protected:
    MoveRenumberTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, QString(), false});
        InsertDic(dm, {u"12"_s, u"趣味"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, QString(), false});
        InsertCate(dm, {u"12"_s, u"1"_s, u"釣り"_s, QString(), false});
        for (const auto& [cate, seqNo, text] : {std::tuple{u"11"_s, 3, u"c"_s}, std::tuple{u"11"_s, 3, u"a"_s},
                                                std::tuple{u"11"_s, 7, u"b"_s}, std::tuple{u"12"_s, 1, u"fish"_s}}) {
            InsertStrTxt(dm, {0, cate, u"1"_s, seqNo, text, QString(), false, false}, {});
        }
    }
    // "dic/cate/seq text upd" per phrase, by AutoNo.
    QStringList phrases()
    {
        return column(u"SELECT Cate1CD || '/' || Cate2CD || '/' || SeqNo || ' ' || StrTxt || ' ' || UpdDate FROM T_Str ORDER BY AutoNo"_s);
    }
    // Runs the query's SQL with its bound parameters on a connection of its own and returns AutoNo
    // in row order, so the order comes from the query alone.
    QList<int> autoNos(const ListQuery& q)
    {
        DbConnection connection;
        connection.ConnectionString = connectionString;
        DbQuery query;
        query.Connection = &connection;
        query.SQL = {q.sql};
        for (const auto& [name, value] : q.params)
            query.SetParam(name, value);
        query.Open();
        QList<int> found;
        for (query.First(); !query.Eof(); query.Next())
            found << query.FieldByName(u"AutoNo"_s).AsInteger();
        return found;
    }
};

TEST_F(MoveRenumberTest, TheMoveGridListsEveryPhraseInEachOrder)
{
    {
        // Gives phrase 1 a later update date than the other three. The clock is replaced only
        // inside this block.
        ScopedClock later(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        UpdateStrTxt(dm, {1, u"11"_s, u"1"_s, 3, u"c"_s, QString(), false, false});
    }
    // Order 1 puts dictionary 11 before 12, so fish comes last despite its number 1. Order 4
    // follows the text: a, b, c, fish. The rows for orders 1, 5 and 6 are not compared whole,
    // because some phrases there may tie.
    const QList<int> expected[] = {{2, 1, 3, 4}, {1, 2, 3, 4}, {4, 3, 2, 1}, {2, 3, 1, 4}, {4, 3, 2, 1}, {1, 2, 3, 4}};
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const QList<int> found = autoNos(MoveGridQuery(k));
        // Stops here on a wrong count, since first() and last() below need a list that is not
        // empty.
        ASSERT_EQ(found.size(), 4);
        if (k == 1)
            EXPECT_EQ(found.mid(2), QList<int>({3, 4})) << "equal numbers in any order, then by number";
        else if (k == 5)
            EXPECT_EQ(found.last(), 1) << "the phrase updated last comes last";
        else if (k == 6)
            EXPECT_EQ(found.first(), 1);
        else
            EXPECT_EQ(found, expected[k - 1]);
    }
}

TEST_F(MoveRenumberTest, MovingKeepsNumbersRenewsDatesAndIsAllOrNothing)
{
    const QDateTime moment(QDate(2031, 2, 3), QTime(4, 5, 6));
    {
        ScopedClock fixed(moment);
        // Phrases 1 and 3 keep numbers 3 and 7 in their new category instead of being appended
        // after fish.
        MovePhrases(dm, {1, 3}, u"12"_s, u"1"_s);
    }
    const QStringList after = phrases();
    EXPECT_TRUE(after[0].startsWith(u"12/1/3 c 2031-02-03"_s)) << after[0].toStdString();
    EXPECT_TRUE(after[2].startsWith(u"12/1/7 b 2031-02-03"_s)) << after[2].toStdString();
    EXPECT_TRUE(after[1].startsWith(u"11/1/3 a"_s));

    // A phrase that cannot move (a code past the column's range) moves none of them.
    const QStringList before = phrases();
    EXPECT_THROW(MovePhrases(dm, {2, 4}, u"99999999999"_s, u"1"_s), Error);
    EXPECT_EQ(phrases(), before);
}

TEST_F(MoveRenumberTest, RenumberingWritesOneTwoThreeInTheOrderGiven)
{
    const QStringList datesBefore = column(u"SELECT UpdDate FROM T_Str ORDER BY AutoNo"_s);
    // A phrase's place in the list becomes its number: phrase 3 gets 1, phrase 1 gets 2 and phrase
    // 2 gets 3. Read back by AutoNo, that is 2, 3, 1.
    RenumberPhrases(dm, {3, 1, 2});
    EXPECT_EQ(column(u"SELECT SeqNo FROM T_Str WHERE Cate1CD = 11 ORDER BY AutoNo"_s),
              QStringList({u"2"_s, u"3"_s, u"1"_s}));
    EXPECT_EQ(column(u"SELECT UpdDate FROM T_Str ORDER BY AutoNo"_s), datesBefore) << "dates untouched";
    EXPECT_EQ(autoNos(SeqListQuery(u"11"_s, u"1"_s)), QList<int>({3, 1, 2}));

    // Locked by another program: the old numbers stay, not a mix.
    test::HeldWriteLock lock(connectionString);
    EXPECT_THROW(RenumberPhrases(dm, {1, 2, 3}), Error);
    // Released before the numbers are read, so the lock cannot interfere with the check.
    lock.Release();
    EXPECT_EQ(autoNos(SeqListQuery(u"11"_s, u"1"_s)), QList<int>({3, 1, 2}));
}

} // namespace
} // namespace wk
