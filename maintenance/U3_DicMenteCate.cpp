// Page 4 of the maintenance dialog: the categories of one dictionary.
#include "widgets/DialogLook.h"
#include "maintenance/U3_DicMente.h"
#include "widgets/Messages.h"
#include "store/Data.h"
#include "ui_U3_DicMente.h"

using namespace Qt::StringLiterals;
using namespace wk::look;

namespace wk {
namespace {

// Edits the categories of the dictionary picked in P3_CB_DicName. Picking one stores its code and
// reopens the grid, whose current row fills the editors; p3Shown_ keeps what they then held, and
// the difference from it decides whether saving is enabled. The mode label chooses between
// updating the current row and inserting a new category. While a new category is being made, the
// dictionary list and the grid are disabled, so its code and dictionary stay matched.
const QString kCateNameRequired = u"カテゴリ名は必須入力です"_s;

} // namespace

// The callback covers a dictionary without categories: no row becomes current then, and the
// editors would keep showing the previous dictionary's category.
void TF3_DicMente::OpenCateGrid()
{
    OpenGrid(ADOConnection2, ADOQuery2, *ui->P3_DBG_Cate, *DataSource2, CateGridQuery(ui->P3_Ed_DicCD->text()),
             [this] { P3_DBE_CateCDChange(); });
}

void TF3_DicMente::P3_InitMode()
{
    ui->P3_Lb_Mode->setText(kEditModeCaption);
    ui->P3_CB_DicName->setEnabled(true);
    ui->P3_DBG_Cate->setEnabled(true);
    P3_EnableEditors(false);
    ui->P3_Bt_OK->setEnabled(false);
    ui->P3_Bt_Can->setEnabled(false);
}

void TF3_DicMente::P3_EnableEditors(bool enabled)
{
    for (QWidget* editor :
         std::initializer_list<QWidget*>{ui->P3_Bt_CreCate, ui->P3_Ed_CateName, ui->P3_Ed_Yomi, ui->P3_CB_DelFlg})
        editor->setEnabled(enabled);
}

void TF3_DicMente::P3_CB_DicNameChange(const QString& picked)
{
    // With no code found, the dictionary chosen before stays and its grid is simply read again.
    const QString code = LookUpDicCD(dm_, picked);
    if (!code.isEmpty()) {
        ui->P3_Ed_DicCD->setText(code);
        ui->P3_Ed_CateCD->clear();
    }
    OpenCateGrid();
    P3_EnableEditors(true);
    // P3_EnableSave leaves the buttons as they are when no category code is set, so they are
    // switched off here.
    ui->P3_Bt_OK->setEnabled(false);
    ui->P3_Bt_Can->setEnabled(false);
    ui->P3_Ed_CateName->setFocus();
}

void TF3_DicMente::P3_DBE_CateCDChange()
{
    const int row = CurrentRow(*ui->P3_DBG_Cate);
    const auto field = [&](const QString& name) { return row < 0 ? QVariant() : DataSource2->Field(row, name); };
    ui->P3_Ed_CateCD->setText(DbField(field(u"Cate2CD"_s)).AsString());
    ui->P3_Ed_CateName->setText(DbField(field(u"Cate2Name"_s)).AsString());
    ui->P3_Ed_Yomi->setText(DbField(field(u"Yomi"_s)).AsString());
    ui->P3_CB_DelFlg->setChecked(DbField(field(u"DELFlg"_s)).AsBoolean());
    // Taken after the last editor is filled; any earlier, the remaining refills would count as an
    // edit.
    p3Shown_ = P3_EditorState();
    P3_EnableSave();
}

QStringList TF3_DicMente::P3_EditorState() const
{
    return {ui->P3_Ed_CateName->text(), ui->P3_Ed_Yomi->text(), ui->P3_CB_DelFlg->isChecked() ? u"1"_s : u"0"_s};
}

void TF3_DicMente::P3_EnableSave()
{
    // Nothing can be saved before there is a category to save it to.
    if (!IsChosen(ui->P3_Ed_CateCD->text()))
        return;
    // Moving to a row refills the editors, which is no change; a new category can always
    // be withdrawn.
    const bool changed = P3_EditorState() != p3Shown_;
    // With a stored name "A", typing "AB" enables saving and deleting the "B" disables it again.
    ui->P3_Bt_OK->setEnabled(changed);
    ui->P3_Bt_Can->setEnabled(changed || ui->P3_Lb_Mode->text() != kEditModeCaption);
}

void TF3_DicMente::P3_ClearEditors()
{
    ui->P3_Ed_CateName->clear();
    ui->P3_Ed_Yomi->clear();
    ui->P3_CB_DelFlg->setChecked(false);
}

void TF3_DicMente::P3_Bt_CreCateClick()
{
    // Comes before the mode label changes, because saving the pending edit reads that label to
    // choose between update and insert.
    if (!MayLeaveEdit(kCatePage))
        return;
    ui->P3_Lb_Mode->setText(kNewCateModeCaption);
    ui->P3_Ed_CateCD->setText(NextCateCD(dm_, ui->P3_Ed_DicCD->text()));
    P3_ClearEditors();
    p3Shown_ = P3_EditorState();
    ui->P3_Ed_CateName->setFocus();
    ui->P3_CB_DicName->setEnabled(false);
    ui->P3_DBG_Cate->setEnabled(false);
    ui->P3_Bt_OK->setEnabled(false);
    ui->P3_Bt_Can->setEnabled(true);
    ui->P3_DBG_Cate->viewport()->update();
}

bool TF3_DicMente::P3_Bt_OKClick()
{
    if (ui->P3_Ed_CateName->text().isEmpty()) {
        Messages().inform(this, kCateNameRequired, windowTitle());
        ui->P3_Ed_CateName->setFocus();
        return false;
    }
    // Collected before the grid is reopened, since the reload refills the editors from the first
    // row.
    const TCateRec rec{ui->P3_Ed_DicCD->text(), ui->P3_Ed_CateCD->text(), ui->P3_Ed_CateName->text(),
                       ui->P3_Ed_Yomi->text(), ui->P3_CB_DelFlg->isChecked()};
    if (ui->P3_Lb_Mode->text() != kEditModeCaption) {
        InsertCate(dm_, rec);
        AfterWrite();
        OpenCateGrid();
        // The mode stays on new entry, so categories can be added one after another. The reload
        // has put a row into the editors, hence the new code and the blanks come after it.
        ui->P3_Ed_CateCD->setText(NextCateCD(dm_, rec.DicCD));
        P3_ClearEditors();
        p3Shown_ = P3_EditorState();
        P3_EnableSave();
    } else {
        // Noted before the reload, which makes the first row current: after saving row 4 the grid
        // stands on row 0 until GoToRow returns to 4.
        const int row = CurrentRow(*ui->P3_DBG_Cate);
        UpdateCate(dm_, rec);
        AfterWrite();
        OpenCateGrid();
        GoToRow(*ui->P3_DBG_Cate, row);
        ui->P3_Bt_OK->setEnabled(false);
        ui->P3_Bt_Can->setEnabled(false);
    }
    SaveFinished();
    ui->P3_Ed_CateName->setFocus();
    return true;
}

void TF3_DicMente::P3_Bt_CanClick()
{
    ui->P3_Lb_Mode->setText(kEditModeCaption);
    // Refills from the row already loaded, without a new query, which drops whatever was typed.
    P3_DBE_CateCDChange();
    ui->P3_CB_DicName->setEnabled(true);
    ui->P3_DBG_Cate->setEnabled(true);
    ui->P3_Bt_OK->setEnabled(false);
    ui->P3_Bt_Can->setEnabled(false);
    ui->P3_Ed_CateName->setFocus();
    ui->P3_DBG_Cate->viewport()->update();
}

QColor TF3_DicMente::P3_DBG_CateDrawColumnCell(int row) const
{
    return DbField(DataSource2->Field(row, u"DELFlg"_s)).AsBoolean() ? kHiddenText : kGridText;
}

} // namespace wk
