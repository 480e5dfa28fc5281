// The move dialog: its grid in six orders, the selection listed, the three refusals, the move.
#include "movenumber/U4_DicMove.h"
#include "tests/movenumber/DialogFixture.h"
#include "tests/support/FindControl.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Puts the move dialog on a small database: dictionary 11 with one category and three phrases, 12
// with nothing in it, and 13 with two categories and one phrase. The helpers act on the dialog's
// controls, while phrases() reads the table itself, so a test can tell what is shown from what is
// stored.
class DicMoveTest : public test::DialogFixture {
protected:
    DicMoveTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, QString(), false});
        // Dictionaries 12 and 13 share a name on purpose, so that picking by name has to settle on
        // one of the codes.
        InsertDic(dm, {u"12"_s, u"趣味"_s, QString(), false});
        InsertDic(dm, {u"13"_s, u"趣味"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, QString(), false});
        InsertCate(dm, {u"13"_s, u"1"_s, u"釣り"_s, QString(), false});
        // The last field marks this category as hidden; it must still be offered as a target.
        InsertCate(dm, {u"13"_s, u"2"_s, u"山"_s, QString(), true});
        int seq = 1;
        // The phrases get the numbers 1, 2 and 3 in category 11/1. The second has a line break, to
        // show how the grid displays one.
        for (const QString& text : {u"一"_s, u"二\n二行目"_s, u"三"_s})
            InsertStrTxt(dm, {0, u"11"_s, u"1"_s, seq++, text, QString(), false, false}, {});
        InsertStrTxt(dm, {0, u"13"_s, u"1"_s, 5, u"魚"_s, QString(), false, true}, {});
        dialog = std::make_unique<TF4_DicMove>(dm, [this] { return connectionString; });
        dialog->show();
    }
    template <class T>
    T* control(const char* name) const
    {
        return test::FindControl<T>(*dialog, name);
    }
    QTableView* grid() const { return control<QTableView>("DBG_Txt"); }
    QString shown(int row, int column) const { return grid()->model()->index(row, column).data().toString(); }
    // The old selection is cleared first, so exactly the given rows end up selected; each index in
    // column 0 is widened to its whole row.
    void select(std::initializer_list<int> rows)
    {
        grid()->clearSelection();
        for (int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // One string per phrase, in order of entry: text, dictionary, category and number, such as "一
    // 11/1/1". A move changes the codes but not the place in this list.
    QStringList phrases()
    {
        return column(u"SELECT StrTxt || ' ' || Cate1CD || '/' || Cate2CD || '/' || SeqNo FROM T_Str ORDER BY AutoNo"_s);
    }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

    std::unique_ptr<TF4_DicMove> dialog;
};

TEST_F(DicMoveTest, TheGridListsEveryPhraseWithItsNamesInTheChosenOrder)
{
    EXPECT_EQ(dialog->windowTitle(), u"Wakuran辞書間移動"_s);
    EXPECT_TRUE(control<QRadioButton>("RB_Sort1")->isChecked());
    ASSERT_EQ(grid()->model()->rowCount(), 4);
    EXPECT_TRUE(grid()->isColumnHidden(0));
    EXPECT_EQ(grid()->columnWidth(1), 110);
    EXPECT_EQ(grid()->columnWidth(3), 220);
    EXPECT_EQ(grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(shown(0, 1), u"仕事"_s);
    EXPECT_EQ(shown(0, 2), u"挨拶"_s);
    // The grid shows the stored line feed as a mark, which keeps the phrase on one line.
    EXPECT_EQ(shown(1, 3), u"二↵二行目"_s);
    EXPECT_EQ(shown(3, 3), u"魚"_s) << "hidden phrases are listed too";
    EXPECT_EQ(grid()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));
    EXPECT_EQ(grid()->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));

    // 魚 was inserted last and 一 first, so the top row tells the two orders apart.
    control<QRadioButton>("RB_Sort3")->click();
    EXPECT_EQ(shown(0, 3), u"魚"_s) << "newest entry first";
    control<QRadioButton>("RB_Sort4")->click();
    EXPECT_EQ(shown(0, 3), u"一"_s);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(DicMoveTest, TheSelectionIsListedWithItsCount)
{
    // Nothing is selected yet, so the list stays empty and the count reads 0, not blank.
    click("Button1");
    EXPECT_EQ(control<QListWidget>("LB_StrTxt")->count(), 0);
    EXPECT_EQ(control<QLineEdit>("Ed_WDCount")->text(), u"0"_s);
    select({1, 2});
    click("Button1");
    ASSERT_EQ(control<QListWidget>("LB_StrTxt")->count(), 2);
    EXPECT_EQ(control<QListWidget>("LB_StrTxt")->item(0)->text(), u"二↵二行目"_s);
    EXPECT_EQ(control<QLineEdit>("Ed_WDCount")->text(), u"2"_s);
}

TEST_F(DicMoveTest, RefusalsSayWhatIsMissing)
{
    struct Step {
        std::function<void()> before;
        QString message;
    };
    // The steps build on each other: the row selected in the second stays selected for the later
    // ones, so each step gets one condition further before it is refused.
    const Step steps[] = {
        {[] {}, u"移動したい登録語が選択されていません"_s},
        {[&] { select({0}); }, u"移動先の辞書が選択されていません"_s},
        {[&] { Pick(control<QComboBox>("CB_DicName"), u"趣味"_s); }, u"移動先のカテゴリが選択されていません"_s},
        // Another dictionary clears the category chosen before.
        {[&] {
             Pick(control<QComboBox>("CB_CateName"), u"釣り"_s);
             Pick(control<QComboBox>("CB_DicName"), u"仕事"_s);
         },
         u"移動先のカテゴリが選択されていません"_s},
    };
    const QStringList before = phrases();
    for (const Step& step : steps) {
        // Cleared for every step, so the comparison also shows that a refusal gives exactly one
        // message.
        told.clear();
        step.before();
        click("BB_Move");
        EXPECT_EQ(told, QStringList{step.message});
    }
    EXPECT_EQ(phrases(), before);
    // The wait belongs to a finished move; a refusal must not reach it.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(DicMoveTest, MovingKeepsTheNumbersAndAsksForARenumbering)
{
    // In the starting order rows 0 and 2 are 一 and 三, which leaves the phrase between them behind.
    select({0, 2});
    Pick(control<QComboBox>("CB_DicName"), u"趣味"_s);
    EXPECT_EQ(control<QLineEdit>("Ed_DicCD")->text(), u"13"_s) << "of equal names the higher code";
    // Both belong to 13, 釣り and the hidden 山. Dictionary 12 has no categories, so the count also
    // shows whose list was loaded.
    EXPECT_EQ(control<QComboBox>("CB_CateName")->count(), 2) << "hidden categories are offered too";
    Pick(control<QComboBox>("CB_CateName"), u"釣り"_s);
    click("BB_Move");
    EXPECT_EQ(told, QStringList{u"完了しました。番号順並べ替えを実行してください。"_s});
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)});
    // Only the codes change: 一 and 三 keep 1 and 3, so category 13/1 now holds 1, 3 and 5. Such
    // gaps are why the message asks for a renumbering.
    EXPECT_EQ(phrases(), QStringList({u"一 13/1/1"_s, u"二\n二行目 11/1/2"_s, u"三 13/1/3"_s, u"魚 13/1/5"_s}));
    EXPECT_EQ(shown(0, 1), u"仕事"_s) << "the grid is read again";
    // Row 1 belonged to 仕事 before the move, so the new name there can only come from a fresh read.
    EXPECT_EQ(shown(1, 1), u"趣味"_s);
}

TEST_F(DicMoveTest, AFailedMoveMovesNothing)
{
    select({0, 1});
    Pick(control<QComboBox>("CB_DicName"), u"趣味"_s);
    Pick(control<QComboBox>("CB_CateName"), u"釣り"_s);
    // SQLite keeps the -wal and -shm files beside a database in write-ahead mode, so they are
    // removed along with it. The selection and both picks are made before this, so the click gets
    // past the refusals and fails in the move itself.
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(dbPath + suffix);
    click("BB_Move");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(told.isEmpty()) << "no completion message";
}

} // namespace
} // namespace wk
