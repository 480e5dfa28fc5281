#pragma once

#include "movenumber/DicCateChoice.h"
#include "store/db/Db.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TF5_SeqNo;
}

namespace wk {

// The renumbering dialog: one category's phrases by number, moved up and down one place
// at a time, then numbered 1, 2, 3 … in the order shown.
//
// Its controls come from U5_SeqNo.ui:
//   CB_DicName, CB_CateName, Ed_DicCD, Ed_CateCD   the category, and its codes (hidden)
//   LV_StrList     the phrases: AutoNo ("管理№"), the first 100 characters, the reading
//   BB_Ue, BB_Sita move the selected row up or down; Bt_OK numbers; Bt_Can reloads; BB_Close
class TF5_SeqNo final : public QDialog {
    Q_OBJECT

public:
    TF5_SeqNo(TDataModule1& dataModule, std::function<QString()> connectionString, QWidget* parent = nullptr);
    ~TF5_SeqNo() override;

private:
    void FormCreate();
    void FormDestroy();
    void CB_CateNameChange(const QString& picked);
    void LoadSeqList();
    void BB_UeClick();
    void BB_SitaClick();
    void Bt_OKClick();
    void SwapRows(int row, int other);

    std::unique_ptr<Ui::TF5_SeqNo> ui;
    TDataModule1& dm_;
    std::function<QString()> connectionString_;
    std::unique_ptr<DicCateChoice> choice_;
    DbConnection ADOConnection8;
    DbQuery ADOQuery8;
};

} // namespace wk
