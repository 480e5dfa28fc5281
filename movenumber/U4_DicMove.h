#pragma once

#include "widgets/GridModel.h"
#include "movenumber/DicCateChoice.h"
#include "store/db/Db.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TF4_DicMove;
}

namespace wk {

// The move dialog: every phrase in a grid, any number of them selected and moved into one
// dictionary and category. Their numbers stay, so the dialog asks for a renumbering.
//
// Its controls come from U4_DicMove.ui:
//   GroupBox1 with RB_Sort1 … RB_Sort6   the grid's order
//   DBG_Txt        every phrase (a model over the grid query's rows), several selectable
//   Button1        lists the selected phrases in LB_StrTxt, their number in Ed_WDCount
//   CB_DicName, CB_CateName, Ed_DicCD, Ed_CateCD   where to, and its codes (hidden)
//   BB_Move        moves; BB_Close
class TF4_DicMove final : public QDialog {
    Q_OBJECT

public:
    // `connectionString` is asked at every reload, so the grid reads the database in use.
    TF4_DicMove(TDataModule1& dataModule, std::function<QString()> connectionString, QWidget* parent = nullptr);
    ~TF4_DicMove() override;

private:
    void FormCreate();
    void FormDestroy();
    void OpenMoveGrid(int sortNo);
    void RB_Sort1Click(int sortNo);
    void Button1Click();
    void BB_MoveClick();
    QList<int> SelectedRows() const;

    std::unique_ptr<Ui::TF4_DicMove> ui;
    TDataModule1& dm_;
    std::function<QString()> connectionString_;
    std::unique_ptr<DicCateChoice> choice_;
    int MoveSortOrder = 1;
    DbConnection ADOConnection7;
    DbQuery ADOQuery7;
    GridModel* DataSource7 = nullptr;
};

} // namespace wk
