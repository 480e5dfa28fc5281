/*
 * Lets the user put the phrases of one category into a new order and hands that order to
 * RenumberPhrases. Picking a category stores its code and loads its phrases into a table widget;
 * the arrow buttons then swap rows in that widget alone. The database is not written until
 * Bt_OKClick reads the AutoNo column from top to bottom. Column 0 thus carries the identity of
 * each row, and a swap has to move whole rows.
 */
#include "movenumber/U5_SeqNo.h"

#include "widgets/DialogLook.h"
#include "widgets/CentreOnScreen.h"
#include "widgets/ListAdapters.h"
#include "widgets/Messages.h"
#include "store/Data.h"
#include "ui_U5_SeqNo.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;
using namespace wk::look;

namespace wk {

TF5_SeqNo::TF5_SeqNo(TDataModule1& dataModule, std::function<QString()> connectionString, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF5_SeqNo>()), dm_(dataModule),
      connectionString_(std::move(connectionString))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(PixelFont(GothicP()));
    ui->setupUi(this);
    CentreEachShow(*this);
    setFixedSize(size());
    choice_ = std::make_unique<DicCateChoice>(dm_, *ui->CB_DicName, *ui->CB_CateName, *ui->Ed_DicCD, *ui->Ed_CateCD);

    ui->LV_StrList->setHorizontalHeaderLabels({u"管理№"_s, u"登録語"_s, u"読み方(説明)"_s});
    for (int c = 0; c < 3; ++c)
        ui->LV_StrList->setColumnWidth(c, std::array{75, 300, 180}[static_cast<size_t>(c)]);
    ui->LV_StrList->verticalHeader()->hide();
    ui->LV_StrList->verticalHeader()->setDefaultSectionSize(18);
    QPalette palette = ui->LV_StrList->palette();
    // The selected row stays marked while a button has the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ui->LV_StrList->setPalette(palette);
    ui->BB_Ue->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ui->BB_Sita->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ui->BB_Close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // Wraps a member function as a slot whose errors are reported. The pointer is captured by
    // value, since the slot outlives this constructor; the inner lambda may use references, as it
    // runs before the slot returns.
    const auto handle = [this](void (TF5_SeqNo::*handler)()) {
        return [this, handler] { ReportErrors(this, [&] { (this->*handler)(); }); };
    };
    connect(ui->CB_DicName, &QComboBox::activated, this,
            [this] { ReportErrors(this, [this] { choice_->CB_DicNameChange(ui->CB_DicName->currentText()); }); });
    connect(ui->CB_CateName, &QComboBox::activated, this,
            [this] { ReportErrors(this, [this] { CB_CateNameChange(ui->CB_CateName->currentText()); }); });
    connect(ui->BB_Ue, &QPushButton::clicked, this, handle(&TF5_SeqNo::BB_UeClick));
    connect(ui->BB_Sita, &QPushButton::clicked, this, handle(&TF5_SeqNo::BB_SitaClick));
    connect(ui->Bt_OK, &QPushButton::clicked, this, handle(&TF5_SeqNo::Bt_OKClick));
    // Cancelling is a fresh load: the rows come back in the database's order and swaps not yet
    // confirmed are dropped.
    connect(ui->Bt_Can, &QPushButton::clicked, this, handle(&TF5_SeqNo::LoadSeqList));
    connect(ui->BB_Close, &QPushButton::clicked, this, &QDialog::close);
    ReportErrors(this, [this] { FormCreate(); });
}

TF5_SeqNo::~TF5_SeqNo()
{
    FormDestroy();
}

void TF5_SeqNo::FormCreate()
{
    choice_->SetDicNameList();
    // Reloading makes no sense before a category is chosen; CB_CateNameChange enables the button
    // after its first successful load.
    ui->Bt_Can->setEnabled(false);
}

void TF5_SeqNo::FormDestroy()
{
    // LoadSeqList closes both itself when it succeeds; this covers a load that an error cut short.
    SwallowErrors([this] {
        ADOQuery8.Close();
        ADOConnection8.Close();
    });
    choice_->Close();
}

void TF5_SeqNo::CB_CateNameChange(const QString& picked)
{
    // The code must be in Ed_CateCD first, because LoadSeqList builds its query from the two code
    // fields.
    choice_->CB_CateNameChange(picked);
    LoadSeqList();
    ui->Bt_Can->setEnabled(true);
}

void TF5_SeqNo::LoadSeqList()
{
    // The channel is open for the length of one load, so nothing is held while the user rearranges
    // rows.
    OpenOwnQuery(ADOConnection8, ADOQuery8, connectionString_(), ConnectMode::Read,
                 SeqListQuery(ui->Ed_DicCD->text(), ui->Ed_CateCD->text()));
    // Going through zero rows deletes the old items before the table takes its new size.
    ui->LV_StrList->setRowCount(0);
    ui->LV_StrList->setRowCount(ADOQuery8.RecordCount());
    int row = 0;
    for (ADOQuery8.First(); !ADOQuery8.Eof(); ADOQuery8.Next(), ++row) {
        // Bt_OKClick reads this text back as the phrase's number, so the column must keep the bare
        // AutoNo.
        ui->LV_StrList->setItem(row, 0, new QTableWidgetItem(ADOQuery8.FieldByName(u"AutoNo"_s).AsString()));
        ui->LV_StrList->setItem(row, 1, new QTableWidgetItem(RowText(ADOQuery8.FieldByName(u"EdtStrTxt"_s).AsString())));
        ui->LV_StrList->setItem(row, 2, new QTableWidgetItem(ADOQuery8.FieldByName(u"Yomi"_s).AsString()));
    }
    ADOQuery8.Close();
    ADOConnection8.Close();
}

// takeItem hands over ownership without deleting, which leaves both cells free for setItem. The
// selection follows the moved phrase to `other`, so repeated clicks carry the same phrase on.
void TF5_SeqNo::SwapRows(int row, int other)
{
    for (int c = 0; c < ui->LV_StrList->columnCount(); ++c) {
        QTableWidgetItem* a = ui->LV_StrList->takeItem(row, c);
        QTableWidgetItem* b = ui->LV_StrList->takeItem(other, c);
        ui->LV_StrList->setItem(row, c, b);
        ui->LV_StrList->setItem(other, c, a);
    }
    ui->LV_StrList->selectRow(other);
    ui->LV_StrList->scrollToItem(ui->LV_StrList->item(other, 0));
}

void TF5_SeqNo::BB_UeClick()
{
    const QModelIndexList selected = ui->LV_StrList->selectionModel()->selectedRows();
    // The top row has no place above it; row 3 becomes SwapRows(3, 2).
    if (selected.isEmpty() || selected.first().row() == 0)
        return;
    const int row = selected.first().row();
    SwapRows(row, row - 1);
}

void TF5_SeqNo::BB_SitaClick()
{
    const QModelIndexList selected = ui->LV_StrList->selectionModel()->selectedRows();
    // The last row stays: of 5 rows, row 4 cannot move and row 3 changes places with row 4.
    if (selected.isEmpty() || selected.first().row() == ui->LV_StrList->rowCount() - 1)
        return;
    const int row = selected.first().row();
    SwapRows(row, row + 1);
}

void TF5_SeqNo::Bt_OKClick()
{
    // Rows showing 12, 7 and 30 from the top give the list 12, 7, 30; the position in it is the
    // order wanted.
    QList<int> order;
    for (int row = 0; row < ui->LV_StrList->rowCount(); ++row)
        order << ui->LV_StrList->item(row, 0)->text().toInt();
    RenumberPhrases(dm_, order);
    // Reached only if the renumbering did not throw.
    Messages().inform(this, u"完了しました"_s, windowTitle());
}

} // namespace wk
