/*
 * Checks how phrases, their use counts, the clipboard memo and hidden data are stored, changed and
 * purged. Each test gets a fresh database from the fixture and acts through the store functions on
 * the data module dm. It sets up special states with sql() and reads the result back with
 * column(), both of which work from the connection string rather than through dm, so a test sees
 * what was really written. Many checks join several columns into one text inside the SQL, so an
 * expected value has to be read as its parts in a row. Tests that depend on the time put a
 * ScopedClock around the call under test.
 */
#include "core/Clock.h"
#include "core/Error.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/store/StoreFixture.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using test::StoreTest;

class PhraseTest : public StoreTest {
protected:
    // The phrases built by phrase() belong to dictionary 1, category 1. Only the category has to
    // be added here, since dictionary 1 comes with the template.
    PhraseTest() { InsertCate(dm, {u"1"_s, u"1"_s, u"c"_s, u"c"_s, false}); }

    TStrTxtRec phrase(const QString& text, int seqNo = 1) const
    {
        // The leading 0 stands in for AutoNo. Tests that need the real number read it back from
        // T_Str, since the table assigns it. The last value is the hidden flag.
        return {0, u"1"_s, u"1"_s, seqNo, text, u"よみ"_s, false, false};
    }
    // "SeqNo:StrTxt" of every row, in entry order.
    QStringList rows() { return column(u"SELECT SeqNo || ':' || StrTxt FROM T_Str ORDER BY AutoNo"_s); }

    // As a member it is made before the constructor body runs and lasts until the test ends, so
    // results do not depend on the regional settings of the machine.
    ScopedRegionalSettings japanese{RegionalSettings::Japanese()};
};

TEST_F(PhraseTest, InsertSplitsByTheModeAndKeepsGaps)
{
    // The first SplitMode flag turns splitting on and the second chooses a comma list over lines:
    // {true, false} keeps "a,b" whole, and {false, true} splits nothing. Numbering starts at 5, so
    // a gap shows: a, an empty line and b give 5 and 7, with 6 used up by the empty line.
    struct Case { const char* name; QString text; SplitMode split; bool timeFlg; QStringList rows; };
    const Case cases[] = {
        {"no split", u"a\r\n\r\nb"_s, {false, false}, false, {u"5:a\r\n\r\nb"_s}},
        {"lines, an empty one leaves a gap", u"a\r\n\r\nb"_s, {true, false}, false, {u"5:a"_s, u"7:b"_s}},
        {"lines ignore CommaWord off", u"a,b\nc"_s, {true, false}, false, {u"5:a,b"_s, u"6:c"_s}},
        {"comma list", u"a,b c"_s, {true, true}, false, {u"5:a"_s, u"6:b"_s, u"7:c"_s}},
        {"quoted item stays whole", u"\"x, y\",z"_s, {true, true}, false, {u"5:x, y"_s, u"6:z"_s}},
        {"comma list gap", u"a,,b"_s, {true, true}, false, {u"5:a"_s, u"7:b"_s}},
        {"CommaWord alone does nothing", u"a,b"_s, {false, true}, false, {u"5:a,b"_s}},
        {"date-format phrase never split", u"日,+,1,yyyy\r\nmm"_s, {true, true}, true, {u"5:日,+,1,yyyy\r\nmm"_s}},
        {"no separator", u"one"_s, {true, false}, false, {u"5:one"_s}},
    };
    for (const Case& c : cases) {
        // rows() reads the whole table, so what the case before stored has to go first.
        sql(u"DELETE FROM T_Str"_s);
        TStrTxtRec rec = phrase(c.text, 5);
        rec.TimeFlg = c.timeFlg;
        InsertStrTxt(dm, rec, c.split);
        EXPECT_EQ(rows(), c.rows) << c.name;
    }
}

// A split capture is stored as one change: a failure on any item leaves none of the
// items behind, and the phrases already stored are untouched.
TEST_F(PhraseTest, SplitTextIsStoredWholeOrNotAtAll)
{
    InsertStrTxt(dm, phrase(u"kept"_s, 1), {});
    // RAISE(ABORT) undoes only the statement that failed, not earlier ones in the same
    // transaction. Items stored before 'bad' therefore disappear only if the insert routine rolls
    // back the whole text itself.
    sql(u"CREATE TRIGGER refuse BEFORE INSERT ON T_Str WHEN NEW.StrTxt = 'bad' "
        u"BEGIN SELECT RAISE(ABORT, 'refused item'); END"_s);
    struct Case { const char* name; QString text; SplitMode split; };
    const Case cases[] = {
        {"lines, failing in the middle", u"a\nb\nbad\nc"_s, {true, false}},
        {"lines, failing at the end", u"a\nb\n\nbad"_s, {true, false}},
        {"comma list, failing at the start", u"bad,a,b"_s, {true, true}},
    };
    for (const Case& c : cases) {
        try {
            InsertStrTxt(dm, phrase(c.text, 5), c.split);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.Message().contains(u"refused item"_s)) << c.name << ": " << e.Message().toStdString();
        }
        EXPECT_EQ(rows(), QStringList{u"1:kept"_s}) << c.name;
    }
    // The failure left no transaction open on the data module's connection.
    InsertStrTxt(dm, phrase(u"x\ny"_s, 7), {true, false});
    // The rows are read from outside dm, so seeing x and y also shows that the split was
    // committed.
    EXPECT_EQ(rows(), QStringList({u"1:kept"_s, u"7:x"_s, u"8:y"_s}));
}

TEST_F(PhraseTest, LongSplitTextKeepsEntryOrderNumbersAndGaps)
{
    QStringList lines;
    QStringList expected;
    for (int i = 0; i < 20000; ++i) {
        // Every seventh line is empty and only uses up its number.
        lines.append(i % 7 == 3 ? QString() : u"行"_s + QString::number(i));
        if (!lines.last().isEmpty())
            expected.append(QString::number(100 + i) + u':' + lines.last());
    }
    InsertStrTxt(dm, phrase(lines.join(u"\r\n"_s), 100), {true, false});
    EXPECT_EQ(rows(), expected);
    // One distinct UpdDate over 17143 stored rows (20000 less 2857 empty lines) means that the
    // whole text shares one time, even if storing it takes longer than a second. The count makes
    // this a single result row, with Yomi taken from one of the stored rows.
    EXPECT_EQ(column(u"SELECT count(DISTINCT UpdDate) || Yomi FROM T_Str"_s), QStringList{u"1よみ"_s});
}

TEST_F(PhraseTest, SendingCountsWithoutTouchingTheUpdateDate)
{
    {
        // The fixed time ends with this block, before the counting starts. A count that also wrote
        // UpdDate would leave the real time there and fail the checks below.
        ScopedClock clock(QDateTime(QDate(2024, 5, 20), QTime(9, 0, 0)));
        InsertStrTxt(dm, phrase(u"a"_s), {});
    }
    const QString autoNo = column(u"SELECT AutoNo FROM T_Str"_s).value(0);
    EXPECT_EQ(column(u"SELECT FovCount FROM T_Str"_s), QStringList{u"0"_s});
    IncFovCount(dm, autoNo);
    IncFovCount(dm, autoNo);
    IncFovCount(dm, u"99999"_s);  // gone: nothing happens
    EXPECT_EQ(column(u"SELECT FovCount || ' ' || UpdDate FROM T_Str"_s), QStringList{u"2 2024-05-20 09:00:00"_s});
    ClearFovCount(dm);
    EXPECT_EQ(column(u"SELECT FovCount || ' ' || UpdDate FROM T_Str"_s), QStringList{u"0 2024-05-20 09:00:00"_s});
}

TEST_F(PhraseTest, UpdateRewritesEveryColumnButTheCount)
{
    InsertStrTxt(dm, phrase(u"a"_s), {});
    TStrTxtRec rec = phrase(u"b"_s, 9);
    rec.AutoNo = column(u"SELECT AutoNo FROM T_Str"_s).value(0).toInt();
    rec.Yomi = u"び"_s;
    rec.DelFlg = true;
    // The count is raised to 1 before the update, so an update that reset it to 0 would show.
    IncFovCount(dm, QString::number(rec.AutoNo));
    ScopedClock clock(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    UpdateStrTxt(dm, rec);
    // The expected text reads 9, b, び, then DELFlg 1, TimeFlg 0, FovCount 1, then the date.
    EXPECT_EQ(column(u"SELECT SeqNo || StrTxt || Yomi || DELFlg || TimeFlg || FovCount || UpdDate FROM T_Str"_s),
              QStringList{u"9bび1012030-01-02 03:04:05"_s});
}

TEST_F(PhraseTest, NextNumberCountsHiddenPhrases)
{
    // An empty category starts at 1. The number comes back as text.
    EXPECT_EQ(NextSeqNo(dm, u"1"_s, u"1"_s), u"1"_s);
    InsertStrTxt(dm, phrase(u"a"_s, 3), {});
    TStrTxtRec hidden = phrase(u"b"_s, 9);
    hidden.DelFlg = true;
    InsertStrTxt(dm, hidden, {});
    // The next number is the highest one plus one, not the number of rows: 3 and a hidden 9 give
    // 10. Leaving out the hidden row would give 4, a number that could clash once that phrase is
    // shown again.
    EXPECT_EQ(NextSeqNo(dm, u"1"_s, u"1"_s), u"10"_s);
    EXPECT_EQ(NextSeqNo(dm, u"1"_s, u"2"_s), u"1"_s);
}

TEST_F(PhraseTest, ClipboardMemo)
{
    SaveClipbdMemo(dm, u"コピー\r\n2行目"_s);
    EXPECT_EQ(LoadClipbdMemo(dm), u"コピー\r\n2行目"_s);
    // A NULL memo has to read as empty text rather than as an error.
    sql(u"UPDATE Tw_Clipbd SET ClipbdMemo = NULL"_s);
    EXPECT_EQ(LoadClipbdMemo(dm), QString());
    // With no row left there is nothing to write to: saving drops the text without an error, and
    // loading gives empty text.
    sql(u"DELETE FROM Tw_Clipbd"_s);
    EXPECT_NO_THROW(SaveClipbdMemo(dm, u"lost"_s));
    EXPECT_EQ(LoadClipbdMemo(dm), QString());
}

TEST_F(PhraseTest, LargeAndOddTextsSurvive)
{
    // About a million characters, an embedded NUL, a lone low surrogate and a text that looks like
    // SQL. UTF-8 has no form for the lone surrogate, so a conversion on the way would change it,
    // and the last text stays whole only if it is bound as a value.
    const QString texts[] = {QString(1 << 20, u'あ'), u"a\u0000b"_s, QString(1, QChar(0xDC00)) + u"x😀"_s,
                             u"'); DELETE FROM T_Str; --"_s};
    for (const QString& text : texts)
        InsertStrTxt(dm, phrase(text), {});
    DbConnection connection;
    connection.ConnectionString = connectionString;
    DbQuery q;
    q.Connection = &connection;
    q.SQL = {u"SELECT StrTxt FROM T_Str ORDER BY AutoNo"_s};
    q.Open();
    // Four rows show that the last text was stored rather than run. The loop below relies on this
    // count, since it takes one row for each text.
    ASSERT_EQ(q.RecordCount(), 4);
    q.First();
    for (const QString& text : texts) {
        EXPECT_EQ(q.Fields(0).AsString(), text);
        q.Next();
    }
}

TEST_F(PhraseTest, OldClipboardDaysAreHiddenAtTheDayBoundary)
{
    const QString days[] = {u"2024/05/18"_s, u"2024/05/19"_s, u"2024/05/20"_s, u"メモ"_s};
    int code = 10;
    for (const QString& day : days)
        InsertCate(dm, {u"1"_s, QString::number(code++), day, day, false});
    // A date older than the others, but in another dictionary. The query in hiddenAt is not
    // limited to dictionary 1, so this name would turn up in its lists if it were hidden.
    InsertCate(dm, {u"11"_s, u"1"_s, u"2024/05/01"_s, QString(), false});
    auto hiddenAt = [&](const QDateTime& moment, int deldate) {
        // Unhides everything first, so each call shows only what its own moment and day count
        // hide.
        sql(u"UPDATE Tm_Cate2 SET DELFlg = 0"_s);
        ScopedClock clock(moment);
        HideOldClipCates(dm, deldate);
        return column(u"SELECT Cate2Name FROM Tm_Cate2 WHERE DELFlg = 1 ORDER BY Cate2CD"_s);
    };
    // One day back from 00:00:01 is one second past midnight of the 19th, so that day counts as
    // old. At exactly 00:00:00 the limit falls on the 19th's own midnight, and the day stays. メモ
    // is no date and is not hidden in either case.
    EXPECT_EQ(hiddenAt(QDateTime(QDate(2024, 5, 20), QTime(0, 0, 1)), 1), QStringList({u"2024/05/18"_s, u"2024/05/19"_s}));
    EXPECT_EQ(hiddenAt(QDateTime(QDate(2024, 5, 20), QTime(0, 0, 0)), 1), QStringList({u"2024/05/18"_s}));
    EXPECT_EQ(hiddenAt(QDateTime(QDate(2024, 5, 20), QTime(15, 0)), 2), QStringList({u"2024/05/18"_s}));
    EXPECT_EQ(hiddenAt(QDateTime(QDate(2024, 5, 20), QTime(15, 0)), 99), QStringList());
    EXPECT_EQ(column(u"SELECT count(*) FROM Tm_Cate2 WHERE Cate1CD <> 1 AND DELFlg = 1"_s), QStringList{u"0"_s})
        << "only the clipboard's categories";
}

TEST_F(PhraseTest, PurgeRemovesHiddenDataInOrderAndKeepsDictionaryOne)
{
    InsertDic(dm, {u"11"_s, u"d"_s, u"d"_s, false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"visible"_s, u"v"_s, false});
    InsertCate(dm, {u"11"_s, u"2"_s, u"hidden"_s, u"h"_s, true});
    auto add = [&](const QString& dic, const QString& cate, const QString& text, bool hidden) {
        InsertStrTxt(dm, {0, dic, cate, 1, text, QString(), false, hidden}, {});
    };
    add(u"1"_s, u"1"_s, u"clip"_s, false);
    add(u"11"_s, u"1"_s, u"kept"_s, false);
    add(u"11"_s, u"1"_s, u"hidden phrase"_s, true);
    add(u"11"_s, u"2"_s, u"visible in hidden category"_s, false);
    add(u"11"_s, u"9"_s, u"orphan without category row"_s, true);

    // The hidden phrase goes, and so does the hidden category together with the visible phrase
    // inside it. The orphan stays although it is hidden, because there is no row for its category
    // 9.
    PurgeHidden(dm);
    EXPECT_EQ(column(u"SELECT StrTxt FROM T_Str ORDER BY AutoNo"_s),
              QStringList({u"clip"_s, u"kept"_s, u"orphan without category row"_s}));
    EXPECT_EQ(column(u"SELECT Cate2Name FROM Tm_Cate2 ORDER BY Cate1CD, Cate2CD"_s), QStringList({u"c"_s, u"visible"_s}));

    UpdateDic(dm, {u"1"_s, u"クリップボード"_s, QString(), true});
    UpdateDic(dm, {u"11"_s, u"d"_s, u"d"_s, true});
    PurgeHidden(dm);
    // Hiding a dictionary takes its categories and phrases along, even those not hidden
    // themselves. The orphan outlives this purge too.
    EXPECT_EQ(column(u"SELECT StrTxt FROM T_Str"_s), QStringList{u"orphan without category row"_s});
    EXPECT_TRUE(column(u"SELECT Cate2Name FROM Tm_Cate2"_s).isEmpty());
    // The text is Cate1CD 1 followed by DELFlg 1, not code 11; a hidden dictionary 11 would read
    // "111". So only dictionary 1 is left.
    EXPECT_EQ(column(u"SELECT Cate1CD || DELFlg FROM Tm_Cate1"_s), QStringList{u"11"_s}) << "dictionary 1 stays, hidden";
}

} // namespace
} // namespace wk
