/*
 * Exercises dictionary and category storage through dm, which every test hands to the store
 * functions under test. Rows go in through InsertDic, InsertCate or raw SQL and come back through
 * code lookups and list loads, with RecordingList catching the listed items. Codes are passed as
 * strings. Hidden rows drop out of the lists, yet they still count when a name is looked up or the
 * next code is chosen.
 */
#include "core/Error.h"
#include "tests/store/StoreFixture.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using test::RecordingList;
using test::StoreTest;

TEST_F(StoreTest, TemplateHoldsOnlyTheReservedRows)
{
    RecordingList dics;
    LoadDicList(dm, DicListQuery(), dics);
    EXPECT_EQ(dics.items, QStringList{u"クリップボード"_s});
    RecordingList cates;
    LoadCateList(dm, CateListQuery(u"クリップボード"_s), cates);
    EXPECT_TRUE(cates.items.isEmpty());
    EXPECT_EQ(LoadClipbdMemo(dm), QString());
}

TEST_F(StoreTest, NextDictionaryCodeNeverFillsGaps)
{
    // The setups run one after another on the same database, so each case builds on those before
    // it. SELECT 1 changes nothing and gives 2; code 15 then gives 16, leaving 2 to 14 unused;
    // hidden code 20 gives 21. With every row deleted, numbering starts at 11.
    struct Case { const char16_t* setup; QString next; };
    const Case cases[] = {
        {u"SELECT 1", u"2"_s},
        {u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name) VALUES (15, 'x')", u"16"_s},
        {u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, DELFlg) VALUES (20, 'hidden', 1)", u"21"_s},
        {u"DELETE FROM Tm_Cate1", u"11"_s},
    };
    for (const Case& c : cases) {
        sql(QString::fromUtf16(c.setup));
        EXPECT_EQ(NextDicCD(dm), c.next) << QString::fromUtf16(c.setup).toStdString();
    }
}

TEST_F(StoreTest, NextCategoryCodeIsPerDictionaryAndCountsHidden)
{
    EXPECT_EQ(NextCateCD(dm, u"1"_s), u"1"_s);
    InsertCate(dm, {u"1"_s, u"4"_s, u"a"_s, u"a"_s, true});
    InsertCate(dm, {u"2"_s, u"9"_s, u"b"_s, u"b"_s, false});
    // The hidden category 4 still occupies its code, so 5 follows; code 9 belongs to dictionary 2
    // and has no effect here.
    EXPECT_EQ(NextCateCD(dm, u"1"_s), u"5"_s);
    EXPECT_EQ(NextCateCD(dm, u"3"_s), u"1"_s);
}

TEST_F(StoreTest, NewDictionaryIsVisibleUntilUpdatedHidden)
{
    // The last value asks for a hidden dictionary, but an insert does not apply it. The same
    // values passed to UpdateDic do hide it.
    InsertDic(dm, {u"11"_s, u"仕事"_s, u"しごと"_s, true});
    RecordingList dics;
    LoadDicList(dm, DicListQuery(), dics);
    EXPECT_TRUE(dics.items.contains(u"仕事"_s));
    UpdateDic(dm, {u"11"_s, u"仕事"_s, u"しごと"_s, true});
    LoadDicList(dm, DicListQuery(), dics);
    EXPECT_FALSE(dics.items.contains(u"仕事"_s));
    EXPECT_EQ(FindDicCD(dm, u"仕事"_s), u"11"_s) << "hidden dictionaries are found";
}

TEST_F(StoreTest, DictionaryListByReadingThenCode)
{
    InsertDic(dm, {u"12"_s, u"B"_s, u"か"_s, false});
    InsertDic(dm, {u"11"_s, u"A"_s, u"か"_s, false});
    InsertDic(dm, {u"13"_s, u"C"_s, u"あ"_s, false});
    InsertDic(dm, {u"14"_s, u"D"_s, u"あ"_s, false});
    // Hiding takes an update, since an insert leaves the dictionary visible. Without this, D would
    // follow C in the expected list.
    UpdateDic(dm, {u"14"_s, u"D"_s, u"あ"_s, true});
    RecordingList dics;
    LoadDicList(dm, DicListQuery(), dics);
    EXPECT_EQ(dics.items, QStringList({u"クリップボード"_s, u"C"_s, u"A"_s, u"B"_s}));
    EXPECT_EQ(dics.selected, -1) << "the window selects, not the store";
}

TEST_F(StoreTest, CategoryListOrder)
{
    // These go into dictionary 1, the clipboard, whose categories list in descending order. Codes
    // 1, 2, 3 do not run in date order, so sorting by code could not give the expected result. The
    // hidden 2024/05/22 would come first if it were listed.
    for (const auto& [code, name] : {std::pair{u"1"_s, u"2024/05/20"_s}, {u"2"_s, u"2024/05/21"_s}, {u"3"_s, u"2024/05/19"_s}})
        InsertCate(dm, {u"1"_s, code, name, name, false});
    InsertCate(dm, {u"1"_s, u"4"_s, u"2024/05/22"_s, u"2024/05/22"_s, true});
    InsertDic(dm, {u"11"_s, u"辞書"_s, QString(), false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"い"_s, u"い"_s, false});
    InsertCate(dm, {u"11"_s, u"2"_s, u"あ"_s, u"あ"_s, false});

    RecordingList cates;
    LoadCateList(dm, CateListQuery(u"クリップボード"_s), cates);
    EXPECT_EQ(cates.items, QStringList({u"2024/05/21"_s, u"2024/05/20"_s, u"2024/05/19"_s}));
    LoadCateList(dm, CateListQuery(u"辞書"_s), cates);
    // An ordinary dictionary lists its categories in ascending order, so あ precedes い although its
    // code is higher. The same list object is reused, so the load must also replace the
    // clipboard's items.
    EXPECT_EQ(cates.items, QStringList({u"あ"_s, u"い"_s}));
}

TEST_F(StoreTest, CategoryNameIsNewCountsHiddenOnes)
{
    InsertCate(dm, {u"1"_s, u"1"_s, u"old"_s, u"old"_s, true});
    EXPECT_FALSE(CateNameIsNew(dm, u"1"_s, u"old"_s));
    EXPECT_TRUE(CateNameIsNew(dm, u"2"_s, u"old"_s));
    EXPECT_EQ(FindCateCD(dm, u"1"_s, u"old"_s), u"1"_s);
}

TEST_F(StoreTest, MissingNamesAndBadCodesAreClearErrors)
{
    EXPECT_THROW(FindDicCD(dm, u"無い"_s), Error);
    EXPECT_THROW(FindCateCD(dm, u"1"_s, u"無い"_s), Error);
    for (const QString& code : {QString(), u"1; DROP TABLE T_Str"_s, u"x"_s})
        EXPECT_THROW(NextCateCD(dm, code), Error) << code.toStdString();
    // The count can be read only if the table still exists, so this also shows that the DROP TABLE
    // text was not executed.
    EXPECT_EQ(column(u"SELECT count(*) FROM T_Str"_s), QStringList{u"0"_s});
}

// Names travel as bound values: whatever they hold is stored, found and listed unchanged.
TEST_F(StoreTest, HostileNamesSurviveUnchanged)
{
    // Covers quotes and percent signs, SQL text, a NUL inside the string, an unpaired surrogate,
    // wildcard characters and a name of 1,048,576 characters.
    const QString names[] = {
        u"say \"hi\": 100%"_s,
        u"'; DROP TABLE Tm_Cate1; --"_s,
        u"a\u0000b"_s,
        QString(1, QChar(0xD800)) + u"lone"_s,
        u"_%*?[]"_s,
        QString(1 << 20, u'長'),
    };
    // Codes run from 11 to 16 and are appended to the reading zz. As they all have two digits, the
    // readings sort in the order of the array, which the final comparison relies on.
    int code = 11;
    for (const QString& name : names) {
        const QString dic = QString::number(code++);
        InsertDic(dm, {dic, name, u"zz"_s + dic, false});
        EXPECT_EQ(FindDicCD(dm, name), dic);
        InsertCate(dm, {dic, u"1"_s, name, name, false});
        EXPECT_EQ(FindCateCD(dm, dic, name), u"1"_s);
        RecordingList cates;
        LoadCateList(dm, CateListQuery(name), cates);
        EXPECT_EQ(cates.items, QStringList{name});
    }
    RecordingList dics;
    LoadDicList(dm, DicListQuery(), dics);
    // Skips the clipboard entry, which comes first.
    EXPECT_EQ(dics.items.mid(1), QStringList(std::begin(names), std::end(names)));
}

} // namespace
} // namespace wk
