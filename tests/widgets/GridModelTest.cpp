// The maintenance dialog's grids: what each page's query lists, on a real database made
// from the template, and what the grid shows of it.
#include "widgets/GridModel.h"
#include "store/Data.h"
#include "store/db/Db.h"
#include "tests/store/StoreFixture.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Rows are written through dm and read back over connection_, so a listing shows what has reached
// the database and not what dm holds in memory.
class GridTest : public test::StoreTest {
protected:
    // Category code 1 exists under both dictionary 11 and 12, so a category query that ignored its
    // dictionary would also list 別の辞書. The クリップボード dictionary that the tests expect is not added
    // here; it is there before this constructor runs.
    GridTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, u"しごと"_s, false});
        InsertDic(dm, {u"12"_s, u"隠した辞書"_s, QString(), true});
        InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, u"あいさつ"_s, false});
        InsertCate(dm, {u"11"_s, u"2"_s, u"結び"_s, QString(), true});
        InsertCate(dm, {u"12"_s, u"1"_s, u"別の辞書"_s, QString(), false});
    }

    // All phrases go into dictionary 11 with the same reading. The defaults give a plain, visible
    // phrase, so a test names just the flags it is about.
    void phrase(const QString& cate, int seqNo, const QString& text, bool timeFlg = false, bool hidden = false)
    {
        InsertStrTxt(dm, {0, u"11"_s, cate, seqNo, text, u"よみ"_s, timeFlg, hidden}, {});
    }

    // Opens a page's query on a connection of its own, as the dialog does at every reload.
    DbQuery& open(const ListQuery& query)
    {
        // Connection and query are members used again by each call, so both are closed before they
        // get new settings. The reference returned is to query_: the next open() ends the listing
        // a caller still holds.
        connection_.Close();
        connection_.ConnectionString = connectionString;
        query_.Close();
        query_.Connection = &connection_;
        query_.SQL = QStringList{query.sql};
        // Without this a parameter of the query before would stay bound when the new statement has
        // no such name.
        query_.ClearParameters();
        for (const auto& [name, value] : query.params)
            query_.SetParam(name, value);
        query_.Open();
        return query_;
    }

    QStringList fieldOfEveryRow(const ListQuery& query, const QString& name)
    {
        // An empty result is at its end at once, so the loop does not run and the list stays
        // empty, which is what the cases with nothing chosen compare against.
        DbQuery& q = open(query);
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values.append(q.FieldByName(name).AsString());
        return values;
    }

    // Declared before query_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the query goes first.
    DbConnection connection_;
    DbQuery query_;
};

TEST_F(GridTest, EachPageListsItsRowsInItsOrderHiddenOnesIncluded)
{
    // Numbers 3, 1, 2 are inserted in that order, so a listing in order of insertion would fail.
    // The phrase in category 2 must show up in no list of category 1.
    phrase(u"1"_s, 3, u"三"_s);
    phrase(u"1"_s, 1, u"日,+,1,yyyy/mm/dd"_s, true);
    phrase(u"1"_s, 2, u"隠した"_s, false, true);
    phrase(u"2"_s, 1, u"別のカテゴリ"_s);
    struct Case {
        const char* name;
        ListQuery query;
        QString field;
        QStringList rows;
    };
    // Both phrase queries run over the same three rows: the first lists them by number, the second
    // keeps just the one with timeFlg set. The code -1 means no choice and must match no row.
    const Case cases[] = {
        {"phrases", WordGridQuery(u"11"_s, u"1"_s), u"StrTxt"_s, {u"日,+,1,yyyy/mm/dd"_s, u"隠した"_s, u"三"_s}},
        {"date formats", DateWordGridQuery(u"11"_s, u"1"_s), u"StrTxt"_s, {u"日,+,1,yyyy/mm/dd"_s}},
        {"nothing chosen", WordGridQuery(u"-1"_s, u"-1"_s), u"StrTxt"_s, {}},
        {"no category chosen", DateWordGridQuery(u"11"_s, u"-1"_s), u"StrTxt"_s, {}},
        {"dictionaries", DicGridQuery(), u"Cate1Name"_s, {u"クリップボード"_s, u"仕事"_s, u"隠した辞書"_s}},
        {"categories", CateGridQuery(u"11"_s), u"Cate2Name"_s, {u"挨拶"_s, u"結び"_s}},
        {"no dictionary chosen", CateGridQuery(u"-1"_s), u"Cate2Name"_s, {}},
        // A code is only ever a number; anything else matches nothing and changes no statement.
        {"a code of statement text", WordGridQuery(u"11) OR (1=1"_s, u"1"_s), u"StrTxt"_s, {}},
        {"a category code of statement text", CateGridQuery(u"0 OR 1=1"_s), u"Cate2Name"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldOfEveryRow(c.query, c.field), c.rows);
    }
}

TEST_F(GridTest, APhraseGridShowsFiftyCharactersAndKeepsTheWholeTextForEditing)
{
    // あ is one unit and the emoji two, so each repeat is three units. The cut at 50 counts units:
    // 16 repeats make 48, and two more follow.
    const QString huge = u"あ😀"_s.repeated(50'000);  // 150 000 UTF-16 units
    phrase(u"1"_s, 1, huge);
    // At 43 characters this is below the cut, so the grid must show it whole, with quotes, percent
    // sign and dashes unchanged.
    phrase(u"1"_s, 2, u"O'Reilly; 100% \"quoted\" DROP TABLE T_Str;--"_s, false, true);
    GridModel model({{u"番号"_s, u"SeqNo"_s, 32, Qt::AlignRight},
                     {u"登録語"_s, u"EdtStrTxt"_s, 280, Qt::AlignLeft},
                     {u"読み方"_s, u"Yomi"_s, 175, Qt::AlignLeft},
                     {u"日時設定"_s, u"TimeFlg"_s, 55, Qt::AlignHCenter, true},
                     {u"削除設定"_s, u"DELFlg"_s, 55, Qt::AlignHCenter, true}});
    // The model gets a pointer to the fixture's query_, so no other query may be opened until the
    // checks on the model are done.
    model.Show(&open(WordGridQuery(u"11"_s, u"1"_s)));

    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 5);
    const QStringList titles = {u"番号"_s, u"登録語"_s, u"読み方"_s, u"日時設定"_s, u"削除設定"_s};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
        // The mask drops the vertical part of the alignment. Titles are centred even where the
        // cells are not, as over the right-aligned 番号.
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter);
    }
    const auto shown = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
    EXPECT_EQ(shown(0, 0), u"1"_s);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(shown(0, 1), huge.first(50));
    // Field reaches any field of the query by name, shown or not: StrTxt and AutoNo are not among
    // the columns above.
    EXPECT_EQ(model.Field(0, u"StrTxt"_s).toString(), huge);
    EXPECT_EQ(shown(0, 3), u"False"_s);
    EXPECT_EQ(shown(1, 1), u"O'Reilly; 100% \"quoted\" DROP TABLE T_Str;--"_s);
    EXPECT_EQ(shown(1, 4), u"True"_s);
    EXPECT_EQ(model.Field(1, u"AutoNo"_s).toInt(), model.Field(0, u"AutoNo"_s).toInt() + 1);

    // Nothing there: no row, no field, and a grid that shows no query.
    EXPECT_FALSE(model.Field(2, u"StrTxt"_s).isValid());
    EXPECT_FALSE(model.Field(0, u"NoSuchField"_s).isValid());
    model.Show(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

// The drop-down lists list every name by code; a picked name finds the last row with
// that name, so of two equal names the higher code is chosen.
TEST_F(GridTest, LookUpsListEveryNameAndAPickedNameFindsTheHighestCode)
{
    InsertDic(dm, {u"13"_s, u"仕事"_s, QString(), false});
    InsertCate(dm, {u"11"_s, u"3"_s, u"挨拶"_s, QString(), false});
    test::RecordingList names;
    // The look-up searches the rows of the last fill, so a fill has to come before it. Each fill
    // also replaces what the list held.
    FillDicLookup(dm, names);
    EXPECT_EQ(names.items, QStringList({u"クリップボード"_s, u"仕事"_s, u"隠した辞書"_s, u"仕事"_s}));
    EXPECT_EQ(LookUpDicCD(dm, u"仕事"_s), u"13"_s);
    EXPECT_EQ(LookUpDicCD(dm, u"隠した辞書"_s), u"12"_s);
    EXPECT_EQ(LookUpDicCD(dm, u"しごと"_s), QString()) << "a reading is no name";

    FillCateLookup(dm, u"11"_s, names);
    EXPECT_EQ(names.items, QStringList({u"挨拶"_s, u"結び"_s, u"挨拶"_s}));
    EXPECT_EQ(LookUpCateCD(dm, u"挨拶"_s), u"3"_s);
    EXPECT_EQ(LookUpDicCD(dm, u"仕事"_s), u"13"_s) << "each channel keeps its own rows";

    FillCateLookup(dm, u"-1"_s, names);
    EXPECT_TRUE(names.items.isEmpty());
    // The category is still in the database; the answer is empty because the last fill found no
    // rows.
    EXPECT_EQ(LookUpCateCD(dm, u"挨拶"_s), QString());
    FillCateLookup(dm, u"11 OR 1=1"_s, names);
    EXPECT_TRUE(names.items.isEmpty());
}

} // namespace
} // namespace wk
