/*
 * Shows the phrases in a grid and hands the AutoNo values of the selected rows, with a target
 * dictionary and category, to MovePhrases. The grid reads through the dialog's own ADOConnection7
 * and ADOQuery7, while the target lists go through DicCateChoice and the data module. Each load
 * runs through OpenMoveGrid, which detaches the model, reopens the query and attaches it again.
 * The slots that reach the database run inside ReportErrors.
 */
#include "movenumber/U4_DicMove.h"

#include "core/Pause.h"
#include "widgets/DialogLook.h"
#include "widgets/CentreOnScreen.h"
#include "widgets/ListAdapters.h"
#include "widgets/Messages.h"
#include "store/Data.h"
#include "ui_U4_DicMove.h"

#include <QHeaderView>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace wk::look;

namespace wk {

TF4_DicMove::TF4_DicMove(TDataModule1& dataModule, std::function<QString()> connectionString, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF4_DicMove>()), dm_(dataModule),
      connectionString_(std::move(connectionString))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(PixelFont(GothicP()));
    ui->setupUi(this);
    CentreEachShow(*this);
    setFixedSize(size());
    choice_ = std::make_unique<DicCateChoice>(dm_, *ui->CB_DicName, *ui->CB_CateName, *ui->Ed_DicCD, *ui->Ed_CateCD);

    // The dialog is the model's parent and deletes it, so FormDestroy only has to detach the
    // query.
    DataSource7 = new GridModel({{u"AutoNo"_s, u"AutoNo"_s, 0},
                                 {u"辞書名"_s, u"Cate1Name"_s, 110, Qt::AlignLeft, false, Qt::AlignHCenter, kDicList},
                                 {u"カテゴリ名"_s, u"Cate2Name"_s, 110, Qt::AlignLeft, false, Qt::AlignHCenter, kCateList},
                                 {u"登録語"_s, u"EdtStrTxt"_s, 220, Qt::AlignLeft}},
                                this);
    SetUpGrid(*ui->DBG_Txt, *DataSource7);
    SetTextColour(*ui->Ed_WDCount, kBlue);
    ui->BB_Move->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    ui->BB_Close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    const QRadioButton* orders[] = {ui->RB_Sort1, ui->RB_Sort2, ui->RB_Sort3, ui->RB_Sort4, ui->RB_Sort5, ui->RB_Sort6};
    for (const QRadioButton* order : orders) {
        // The order is the digit the button's name ends in.
        const int sortNo = order->objectName().back().digitValue();
        // sortNo is captured by value, because the loop is long over when a button is clicked.
        connect(order, &QRadioButton::clicked, this, [this, sortNo] { ReportErrors(this, [&] { RB_Sort1Click(sortNo); }); });
    }
    // QComboBox emits activated for a choice by the user, not for a selection set in code, so
    // filling the lists does not run these handlers.
    connect(ui->CB_DicName, &QComboBox::activated, this,
            [this] { ReportErrors(this, [this] { choice_->CB_DicNameChange(ui->CB_DicName->currentText()); }); });
    connect(ui->CB_CateName, &QComboBox::activated, this,
            [this] { ReportErrors(this, [this] { choice_->CB_CateNameChange(ui->CB_CateName->currentText()); }); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { Button1Click(); }); });
    connect(ui->BB_Move, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { BB_MoveClick(); }); });
    connect(ui->BB_Close, &QPushButton::clicked, this, &QDialog::close);
    ReportErrors(this, [this] { FormCreate(); });
}

TF4_DicMove::~TF4_DicMove()
{
    FormDestroy();
}

void TF4_DicMove::FormCreate()
{
    // Checking the button in code does not emit clicked, so the order is stored and the grid
    // opened by hand below.
    ui->RB_Sort1->setChecked(true);
    MoveSortOrder = 1;
    OpenMoveGrid(1);
    choice_->SetDicNameList();
}

void TF4_DicMove::FormDestroy()
{
    // The model, a child object, is deleted after the members, ADOQuery7 among them, so it must
    // let go of the rows before the query closes.
    DataSource7->Show(nullptr);
    SwallowErrors([this] {
        ADOQuery7.Close();
        ADOConnection7.Close();
    });
    choice_->Close();
}

void TF4_DicMove::OpenMoveGrid(int sortNo)
{
    DataSource7->Show(nullptr);  // the grid must not paint rows that are being replaced
    // If this throws, the Show below is not reached and the grid stays detached from the query.
    OpenOwnQuery(ADOConnection7, ADOQuery7, connectionString_(), ConnectMode::Read, MoveGridQuery(sortNo));
    DataSource7->Show(&ADOQuery7);
}

void TF4_DicMove::RB_Sort1Click(int sortNo)
{
    // Kept for BB_MoveClick, which reloads the grid in the same order.
    MoveSortOrder = sortNo;
    OpenMoveGrid(sortNo);
}

// The numbers index the rows of the query now open; after OpenMoveGrid they may stand for other
// phrases.
QList<int> TF4_DicMove::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& row : ui->DBG_Txt->selectionModel()->selectedRows())
        rows << row.row();
    return rows;
}

void TF4_DicMove::Button1Click()
{
    ui->LB_StrTxt->clear();
    for (int row : SelectedRows()) {
        const QString text = DbField(DataSource7->Field(row, u"StrTxt"_s)).AsString();
        auto* item = new QListWidgetItem(RowText(text), ui->LB_StrTxt);
        item->setToolTip(text.left(2000));
    }
    ui->Ed_WDCount->setText(QString::number(ui->LB_StrTxt->count()));
}

void TF4_DicMove::BB_MoveClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return Messages().inform(this, u"移動したい登録語が選択されていません"_s, windowTitle());
    if (ui->CB_DicName->currentIndex() < 0)
        return Messages().inform(this, u"移動先の辞書が選択されていません"_s, windowTitle());
    // The code is tested as well as the index: a newly picked dictionary sets it to "-1", and a
    // category name that is not found leaves it there.
    if (ui->CB_CateName->currentIndex() < 0 || ui->Ed_CateCD->text() == u"-1"_s)
        return Messages().inform(this, u"移動先のカテゴリが選択されていません"_s, windowTitle());
    // The AutoNo values are read before the move, while the row numbers still match the open
    // query.
    QList<int> autoNos;
    for (int row : rows)
        autoNos << DbField(DataSource7->Field(row, u"AutoNo"_s)).AsInteger();
    MovePhrases(dm_, autoNos, ui->Ed_DicCD->text(), ui->Ed_CateCD->text());
    // The move goes through dm_ and the grid reads over its own connection; half a second passes
    // between the two.
    Pause(std::chrono::milliseconds(500));
    OpenMoveGrid(MoveSortOrder);
    ui->DBG_Txt->viewport()->update();
    Messages().inform(this, u"完了しました。番号順並べ替えを実行してください。"_s, windowTitle());
}

} // namespace wk
