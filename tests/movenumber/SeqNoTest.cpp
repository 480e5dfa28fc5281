// The renumbering dialog: the list, moving rows up and down, numbering, reloading.
#include "movenumber/U5_SeqNo.h"
#include "tests/movenumber/DialogFixture.h"
#include "tests/support/FindControl.h"

#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Puts the renumbering dialog on one category of three phrases. rows() and selected() tell what
// the list shows, numbers() what the database holds; the two differ while rows are moved and agree
// again only after Bt_OK or Bt_Can.
class SeqNoTest : public test::DialogFixture {
protected:
    SeqNoTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, QString(), false});
        // Two phrases share number 3 and 7 leaves a gap, so numbering has something to repair. c
        // is inserted second and therefore has AutoNo 2.
        for (const auto& [seqNo, text] : {std::pair{3, u"a"_s}, std::pair{7, u"c"_s}, std::pair{3, u"b"_s}})
            InsertStrTxt(dm, {0, u"11"_s, u"1"_s, seqNo, text, u"よみ"_s + text, false, false}, {});
        dialog = std::make_unique<TF5_SeqNo>(dm, [this] { return connectionString; });
        dialog->show();
    }
    template <class T>
    T* control(const char* name) const
    {
        return test::FindControl<T>(*dialog, name);
    }
    QTableWidget* list() const { return control<QTableWidget>("LV_StrList"); }
    QStringList rows() const
    {
        QStringList shown;
        for (int r = 0; r < list()->rowCount(); ++r)
            shown << list()->item(r, 1)->text();
        return shown;
    }
    // Gives the first selected row, or -1 when there is none.
    int selected() const
    {
        const QModelIndexList rows = list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    // The dictionary has to be picked first, as the categories on offer depend on it.
    void openGreetings()
    {
        Pick(control<QComboBox>("CB_DicName"), u"仕事"_s);
        Pick(control<QComboBox>("CB_CateName"), u"挨拶"_s);
    }
    // Sorting by text within a number gives equal numbers a fixed order: a3, b3, c7 at the start.
    QStringList numbers() { return column(u"SELECT StrTxt || SeqNo FROM T_Str ORDER BY SeqNo, StrTxt"_s); }

    std::unique_ptr<TF5_SeqNo> dialog;
};

TEST_F(SeqNoTest, ACategoryIsListedByNumberAndNumberedOneTwoThree)
{
    EXPECT_EQ(dialog->windowTitle(), u"Wakuran番号順並べ替え"_s);
    EXPECT_FALSE(control<QPushButton>("Bt_Can")->isEnabled());
    openGreetings();
    EXPECT_TRUE(control<QPushButton>("Bt_Can")->isEnabled());
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->horizontalHeaderItem(0)->text(), u"管理№"_s);
    EXPECT_EQ(list()->columnWidth(1), 300);
    // Only the last place is certain, since a and b have the same number. Their order is taken
    // from the list as shown and compared with the database after numbering.
    EXPECT_EQ(rows().last(), u"c"_s) << "number 7 last";
    EXPECT_EQ(list()->item(2, 0)->text(), u"2"_s) << "the AutoNo";
    EXPECT_EQ(list()->item(2, 2)->text(), u"よみc"_s);
    const QStringList order = rows();

    // Renumbering is not an edit of the phrase, so the update dates must come through unchanged.
    const QStringList datesBefore = column(u"SELECT UpdDate FROM T_Str ORDER BY AutoNo"_s);
    click("Bt_OK");
    EXPECT_EQ(told, QStringList{u"完了しました"_s});
    EXPECT_EQ(column(u"SELECT StrTxt FROM T_Str ORDER BY SeqNo"_s), order);
    EXPECT_EQ(column(u"SELECT SeqNo FROM T_Str ORDER BY SeqNo"_s), QStringList({u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(column(u"SELECT UpdDate FROM T_Str ORDER BY AutoNo"_s), datesBefore);
}

TEST_F(SeqNoTest, RowsMoveOnePlaceAndTheEdgesStay)
{
    openGreetings();
    const QStringList start = rows();
    struct Step {
        int select;
        const char* button;
        QList<int> order;  // places of the starting rows
        int selectedAfter;
    };
    // The steps run on one list, each from the order the last one left. An order of 0, 2, 1 means
    // that the second and third starting rows have changed places, which the fourth step undoes.
    const Step steps[] = {
        {0, "BB_Ue", {0, 1, 2}, 0},     // the first row up: nothing
        {2, "BB_Sita", {0, 1, 2}, 2},   // the last row down: nothing
        {1, "BB_Sita", {0, 2, 1}, 2},   // the second-to-last down becomes the last
        {2, "BB_Ue", {0, 1, 2}, 1},
        {1, "BB_Ue", {1, 0, 2}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " from " + std::to_string(step.select));
        list()->selectRow(step.select);
        click(step.button);
        QStringList expected;
        for (int place : step.order)
            expected << start[place];
        EXPECT_EQ(rows(), expected);
        // The selection goes with the moved row, so repeated clicks carry the same phrase further.
        EXPECT_EQ(selected(), step.selectedAfter);
    }
    // Cancel reads the list again; nothing was written.
    click("Bt_Can");
    EXPECT_EQ(rows(), start);
    // Reading the list again has left no row selected, so the button has nothing to move.
    click("BB_Sita");  // nothing selected: nothing
    EXPECT_EQ(rows(), start);
}

TEST_F(SeqNoTest, WithoutACategoryNothingIsWrittenAndTheMessageStillComes)
{
    const QStringList before = numbers();
    // No dictionary or category was picked, so the list is empty and there is nothing to number.
    click("Bt_OK");
    EXPECT_EQ(told, QStringList{u"完了しました"_s});
    EXPECT_EQ(numbers(), before);
}

TEST_F(SeqNoTest, AFailureLeavesTheOldNumbers)
{
    openGreetings();
    const QStringList before = numbers();
    // Holds the database's write lock through the click, so the dialog's own write cannot get
    // through. The old numbers are read before it is taken.
    test::HeldWriteLock lock(connectionString);
    click("Bt_OK");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(told.isEmpty());
    // Released before the numbers are read back; they must be the old ones throughout, with no row
    // renumbered on its own.
    lock.Release();
    EXPECT_EQ(numbers(), before);
}

} // namespace
} // namespace wk
