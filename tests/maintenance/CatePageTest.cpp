// The maintenance dialog's category page.
#include "widgets/RowColours.h"
#include "tests/maintenance/DicMenteFixture.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Drives the category page through its widgets and compares the result with the rows in Tm_Cate2.
// The constructor fills the database before any dialog exists; openDictionary() then builds the
// dialog and picks a dictionary. Dictionary 11 has one shown and one hidden category, dictionary
// 12 has none.
class CatePageTest : public test::DicMenteFixture {
protected:
    CatePageTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, QString(), false});
        InsertDic(dm, {u"12"_s, u"空の辞書"_s, QString(), false});
        // Codes 2 and 5 leave gaps on purpose: the next new code must be 6, not 3 as a count of
        // rows would give, nor 1 as the first free number.
        InsertCate(dm, {u"11"_s, u"2"_s, u"挨拶"_s, u"あいさつ"_s, false});
        InsertCate(dm, {u"11"_s, u"5"_s, u"古い"_s, QString(), true});
    }

    // The accessors below look inside the dialog, so they can be used only after it has been built
    // by this call or by openPage().
    void openDictionary(const QString& name)
    {
        openPage(3);
        pick(dicList(), name);
    }

    QComboBox* dicList() const { return control<QComboBox>("P3_CB_DicName"); }
    QTableView* grid() const { return control<QTableView>("P3_DBG_Cate"); }
    QLineEdit* code() const { return control<QLineEdit>("P3_Ed_CateCD"); }
    QLineEdit* name() const { return control<QLineEdit>("P3_Ed_CateName"); }
    QLineEdit* yomi() const { return control<QLineEdit>("P3_Ed_Yomi"); }
    QCheckBox* hidden() const { return control<QCheckBox>("P3_CB_DelFlg"); }
    QPushButton* newCate() const { return control<QPushButton>("P3_Bt_CreCate"); }
    QLabel* mode() const { return control<QLabel>("P3_Lb_Mode"); }
    QPushButton* save() const { return control<QPushButton>("P3_Bt_OK"); }
    QPushButton* cancel() const { return control<QPushButton>("P3_Bt_Can"); }

    QStringList editors() const
    {
        return {code()->text(), name()->text(), yomi()->text(), hidden()->isChecked() ? u"hidden"_s : u"shown"_s};
    }
    // Enabled flags in three groups: dictionary list and grid; new button, name, reading and
    // hidden box; save and cancel. "11 1111 00" is a page ready for editing with nothing changed,
    // "00 1111 01" is the start of a new category.
    QString states() const
    {
        const auto on = [](const QWidget* w) { return w->isEnabled() ? u"1"_s : u"0"_s; };
        return on(dicList()) + on(grid()) + u' ' + on(newCate()) + on(name()) + on(yomi()) + on(hidden()) + u' '
               + on(save()) + on(cancel());
    }
    // Reads one dictionary's rows from the database itself, in code order, as "code name reading
    // flag". An empty reading leaves two spaces in a row. The dic text goes straight into the SQL,
    // so pass a plain number.
    QStringList categories(const QString& dic = u"11"_s)
    {
        return column(u"SELECT Cate2CD || ' ' || Cate2Name || ' ' || Yomi || ' ' || DELFlg FROM Tm_Cate2 WHERE Cate1CD = "_s
                      + dic + u" ORDER BY Cate2CD"_s);
    }
};

TEST_F(CatePageTest, EnteringThePageLeavesOnlyTheDictionaryListAndTheGrid)
{
    openPage(3);
    EXPECT_EQ(tabs()->currentWidget()->objectName(), u"TabSheet2"_s);
    EXPECT_EQ(items(dicList()), QStringList({u"クリップボード"_s, u"仕事"_s, u"空の辞書"_s}));
    // No dictionary is preselected, which goes with the empty grid and the locked editors.
    EXPECT_EQ(dicList()->currentIndex(), -1);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    EXPECT_EQ(states(), u"11 0000 00"_s);

    const std::pair<const char*, QString> labels[] = {
        {"Label10", u"辞書名 選択"_s}, {"Label11", u"カテゴリ番号"_s}, {"Label13", u"カテゴリ名（必須入力）"_s},
        {"Label14", u"読み方（または説明）"_s}};
    for (const auto& [label, caption] : labels)
        EXPECT_EQ(control<QLabel>(label)->text(), caption) << label;
    EXPECT_EQ(newCate()->text(), u"新カテゴリ作成"_s);
    EXPECT_EQ(grid()->size(), QSize(529, 393));
    const QStringList titles = {u"No."_s, u"カテゴリ名"_s, u"読み方"_s, u"削除設定"_s};
    const int widths[] = {32, 200, 200, 56};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid()->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(grid()->columnWidth(c), widths[c]);
    }
    // The alignment value can carry vertical bits too, so the mask keeps the horizontal part for
    // the comparison.
    EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                  & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_FALSE(code()->focusPolicy() & Qt::TabFocus);
}

TEST_F(CatePageTest, ChoosingADictionaryListsItsCategoriesHiddenOnesInGrey)
{
    openDictionary(u"仕事"_s);
    EXPECT_EQ(states(), u"11 1111 00"_s);
    EXPECT_EQ(dialog->focusWidget(), name());
    ASSERT_EQ(grid()->model()->rowCount(), 2);
    EXPECT_EQ(editors(), QStringList({u"2"_s, u"挨拶"_s, u"あいさつ"_s, u"shown"_s}));
    EXPECT_EQ(shown(grid(), 1, 3), u"True"_s);
    auto* colours = qobject_cast<RowColours*>(grid()->itemDelegate());
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->TextColour(0), QColor(0, 0, 255));
    // Row 1 is category 5, inserted as hidden.
    EXPECT_EQ(colours->TextColour(1), QColor(128, 128, 128));
    goToRow(grid(), 1);
    EXPECT_EQ(editors(), QStringList({u"5"_s, u"古い"_s, u""_s, u"hidden"_s}));
    EXPECT_FALSE(save()->isEnabled()) << "moving is no change";
}

TEST_F(CatePageTest, NewCategoriesFollowTheHighestCode)
{
    openDictionary(u"仕事"_s);
    click(newCate());
    EXPECT_EQ(mode()->text(), u"新ｶﾃｺﾞﾘ作成モード"_s);
    // The highest code is 5, so the new one is 6. The hidden category counts here like a shown
    // one.
    EXPECT_EQ(editors(), QStringList({u"6"_s, u""_s, u""_s, u"shown"_s}));
    EXPECT_EQ(states(), u"00 1111 01"_s);
    type(name(), u"お礼"_s);
    type(yomi(), u"おれい"_s);
    click(save());
    EXPECT_EQ(categories().last(), u"6 お礼 おれい 0"_s);
    // A save stays in new-category mode: 6 has just been written, so empty editors with code 7 are
    // offered.
    EXPECT_EQ(editors(), QStringList({u"7"_s, u""_s, u""_s, u"shown"_s}));
    EXPECT_EQ(mode()->text(), u"新ｶﾃｺﾞﾘ作成モード"_s);
    EXPECT_EQ(states(), u"00 1111 01"_s);
    EXPECT_EQ(sounds().size(), 1);
    EXPECT_EQ(pauses.size(), 1u);

    // Cancel: back to editing the current row.
    click(cancel());
    // The grid stayed on its first row during the new entries, so cancelling fills the editors
    // from category 2 again.
    EXPECT_EQ(editors(), QStringList({u"2"_s, u"挨拶"_s, u"あいさつ"_s, u"shown"_s}));
    EXPECT_EQ(states(), u"11 1111 00"_s);

    // The clipboard dictionary takes categories like any other.
    pick(dicList(), u"クリップボード"_s);
    click(newCate());
    type(name(), u"メモ"_s);
    click(save());
    // Code 1 shows that numbering starts at 1 here, and the two spaces enclose the empty reading.
    EXPECT_EQ(categories(u"1"_s).last(), u"1 メモ  0"_s);
}

TEST_F(CatePageTest, ADictionaryWithoutCategoriesSavesNothingBeforeANewOne)
{
    openDictionary(u"空の辞書"_s);
    EXPECT_EQ(editors(), QStringList({u""_s, u""_s, u""_s, u"shown"_s}));
    type(name(), u"まだ"_s);
    // There is no row an edit could be saved to, so typing a name does not enable the button.
    EXPECT_FALSE(save()->isEnabled());
    click(newCate());
    EXPECT_EQ(code()->text(), u"1"_s);
    type(yomi(), u"よみだけ"_s);
    click(save());
    // The reading alone is enough to press save, but the missing name is refused with a message.
    // The focus moves to the name, and neither a row nor a sound follows.
    EXPECT_EQ(informed, QStringList{u"カテゴリ名は必須入力です"_s});
    EXPECT_EQ(dialog->focusWidget(), name());
    EXPECT_TRUE(categories(u"12"_s).isEmpty());
    EXPECT_TRUE(sounds().isEmpty());
}

TEST_F(CatePageTest, RenamingKeepsTheCategoryCurrentAndPageOneListsTheNewName)
{
    openDictionary(u"仕事"_s);
    goToRow(grid(), 1);
    // The quote and the SQL words are part of the name and have to reach the table unchanged.
    type(name(), u"x'); DROP TABLE Tm_Cate2;--"_s);
    // Category 5 starts out hidden, so this click clears the flag and the stored row ends in 0.
    hidden()->click();
    click(save());
    EXPECT_EQ(categories()[1], u"5 x'); DROP TABLE Tm_Cate2;--  0"_s);
    EXPECT_EQ(currentRow(grid()), 1);
    EXPECT_EQ(states(), u"11 1111 00"_s);
    EXPECT_EQ(mode()->text(), u"修正モード"_s);

    tabs()->setCurrentIndex(0);
    pick(control<QComboBox>("P0_CB_DicName"), u"仕事"_s);
    EXPECT_EQ(items(control<QComboBox>("P0_CB_CateName")), QStringList({u"挨拶"_s, u"x'); DROP TABLE Tm_Cate2;--"_s}));
}

} // namespace
} // namespace wk
