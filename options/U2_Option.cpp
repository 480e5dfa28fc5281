/*
 * Edits the settings and conversion table of one environment at a time and carries out database
 * relocation, backup and restore. LoadEnvironment fills the controls from the files, and
 * SaveEnvironment writes them back and makes them the active settings held by the host. The
 * enabled state of Bt_App doubles as the mark for unsaved changes: control signals set it, and
 * loading and applying clear it. A new database place is just noted when picked and is moved to
 * during a save, whereas backup and restore act at once. Table edits are checked cell by cell
 * against duplicate keys and equals signs.
 */
#include "options/U2_Option.h"

#include "core/Error.h"
#include "widgets/CentreOnScreen.h"
#include "widgets/Messages.h"
#include "store/DatabaseFiles.h"
#include "store/DatabaseMove.h"
#include "store/db/Db.h"
#include "ui_U2_Option.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

const QColor kTableBackground(0xEB, 0xEB, 0xFF);
const QColor kTitleRow(166, 202, 240);
const QString kDataPrefix = u"データ："_s;
const QString kOverwriteCaption = u"上書き確認"_s;
const QString kOverwrite = u"同名のファイルが存在します。上書きしてよろしいですか？"_s;
const QString kDataFilter = u"Wakuranデータ (*.wkd)"_s;
const QString kDataFileName = u"Wakuran.wkd"_s;

// Keeps the closing slash: "/data/b.wkd" gives "/data/", and a path without a slash gives an empty
// string.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

TF2_Option::TF2_Option(OptionHost& host, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF2_Option>()), host_(host)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    setFixedSize(size());
    SetUpControls();
    ConnectControls();
    // Runs after the signals are connected, so filling the controls also sets off their slots;
    // LoadEnvironment clears the Apply button afterwards for that reason.
    ReportErrors(this, [this] { FormCreate(); });
}

// Defined here because the unique_ptr needs the complete Ui::TF2_Option to delete it.
TF2_Option::~TF2_Option() = default;

void TF2_Option::SetUpControls()
{
    ui->VLE_Cnv->setHorizontalHeaderLabels({u"変換前"_s, u"変換後"_s});
    ui->VLE_Cnv->setColumnWidth(0, 150);
    ui->VLE_Cnv->setColumnWidth(1, 173);
    ui->VLE_Cnv->verticalHeader()->hide();
    ui->VLE_Cnv->verticalHeader()->setDefaultSectionSize(20);
    ui->VLE_Cnv->horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { background-color: %1; border: 1px solid gray; padding: 1px; }"_s.arg(kTitleRow.name()));
    // The dialog sees the table's keys before the table does, which eventFilter uses for inserting
    // and deleting rows.
    ui->VLE_Cnv->installEventFilter(this);
    SetConversionRows({});
}

void TF2_Option::ConnectControls()
{
    const auto apply = [this] { EnableApply(); };
    for (QLineEdit* edit : {ui->LE_OptName, ui->Edt_BefWText, ui->Edt_AftWText})
        connect(edit, &QLineEdit::textChanged, this, apply);
    for (QSpinBox* count : {ui->Edt_HidTime, ui->Edt_DelDate})
        connect(count, &QSpinBox::valueChanged, this, apply);
    for (QCheckBox* box : {ui->CB_WindowTop, ui->CB_CrLf, ui->CB_Bunkatsu, ui->CB_BefWLine, ui->CB_AftWLine, ui->CB_StrCnv,
                           ui->CB_DelErase, ui->CB_ClipErr, ui->CB_ClipSave})
        connect(box, &QCheckBox::toggled, this, apply);
    // These boxes also decide which other controls are visible, so their slot refreshes the
    // display as well as the Apply button.
    for (QCheckBox* box : {ui->CB_AutoHid, ui->CB_BefWord, ui->CB_AftWord, ui->CB_ClipDel}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            EnableApply();
            ShowDependents();
        });
    }
    // Handled apart from the group above, because clearing this box also clears CB_Bunkatsu.
    connect(ui->CB_1Line, &QCheckBox::toggled, this, [this] { CB_1LineClick(); });
    connect(ui->TB_AlphaBlend, &QSlider::valueChanged, this, [this](int position) { TB_AlphaBlendChange(position); });
    connect(ui->VLE_Cnv, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) { VLE_CnvSetEditText(cell); });
    // A click on the current cell edits it at once. Qt's own trigger for that waits a
    // double-click's time first, and keys typed meanwhile were lost or, when its editor
    // opened at last, went into whichever cell was current by then.
    connect(ui->VLE_Cnv, &QTableWidget::clicked, this, [this](const QModelIndex& cell) {
        if (cell == ui->VLE_Cnv->currentIndex())
            ui->VLE_Cnv->edit(cell);
    });
    connect(ui->CB_OptNo, &QComboBox::activated, this, [this] { ReportErrors(this, [this] { CB_OptNoChange(); }); });
    const auto handle = [this](void (TF2_Option::*handler)()) {
        return [this, handler] { ReportErrors(this, [&] { (this->*handler)(); }); };
    };
    connect(ui->Bt_DicFolder, &QPushButton::clicked, this, handle(&TF2_Option::Bt_DicFolderClick));
    connect(ui->Bt_Bkup, &QPushButton::clicked, this, handle(&TF2_Option::Bt_BkupClick));
    connect(ui->Bt_Restore, &QPushButton::clicked, this, handle(&TF2_Option::Bt_RestoreClick));
    connect(ui->BB_Ok, &QPushButton::clicked, this, handle(&TF2_Option::BB_OkClick));
    connect(ui->Bt_App, &QPushButton::clicked, this, handle(&TF2_Option::Bt_AppClick));
    connect(ui->BB_Can, &QPushButton::clicked, this, handle(&TF2_Option::BB_CanClick));
}

void TF2_Option::FormCreate()
{
    // Setting the index in code does not emit activated, so CB_OptNoChange does not run and the
    // environment is loaded explicitly.
    ui->CB_OptNo->setCurrentIndex(host_.ActiveSettings().ActiveEnvironment);
    LoadEnvironment(host_.ActiveSettings().ActiveEnvironment);
}

void TF2_Option::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimized window is
    // restored. Running FormShow then would disable Apply although edits may be waiting.
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    FormShow();
}

void TF2_Option::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with a plain reject; this way the key also closes the work
    // connection, as the cancel button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ReportErrors(this, [this] { BB_CanClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF2_Option::FormShow()
{
    ui->Bt_App->setEnabled(false);
}

// The password is taken out of the connection string in use each time, so that string must still
// be whole when this is called.
QString TF2_Option::Password() const
{
    return ParseConnectionString(host_.ActiveSettings().ConnectionString).password;
}

// With nothing selected the index is -1, which becomes 0, the standard environment.
int TF2_Option::SelectedEnvironment() const
{
    return std::max(0, ui->CB_OptNo->currentIndex());
}

// CB_OptNoChange reads this enabled state to decide whether there is anything to ask about.
void TF2_Option::EnableApply()
{
    ui->Bt_App->setEnabled(true);
}

// Hiding a control does not clear it: ControlValues reads hidden ones too, so their values survive
// switching the box off and on.
void TF2_Option::ShowDependents()
{
    const bool hiding = ui->CB_AutoHid->isChecked();
    ui->Edt_HidTime->setVisible(hiding);
    ui->Label4->setVisible(hiding);
    ui->Edt_BefWText->setVisible(ui->CB_BefWord->isChecked());
    ui->CB_BefWLine->setVisible(ui->CB_BefWord->isChecked());
    ui->Edt_AftWText->setVisible(ui->CB_AftWord->isChecked());
    ui->CB_AftWLine->setVisible(ui->CB_AftWord->isChecked());
    ui->CB_Bunkatsu->setVisible(ui->CB_1Line->isChecked());
    ui->Edt_DelDate->setVisible(ui->CB_ClipDel->isChecked());
    ui->Label2->setVisible(ui->CB_ClipDel->isChecked());
}

void TF2_Option::CB_1LineClick()
{
    EnableApply();
    // CB_Bunkatsu is visible only together with this box, so it is cleared here and cannot stay
    // checked out of sight after the user switches the box off.
    if (!ui->CB_1Line->isChecked())
        ui->CB_Bunkatsu->setChecked(false);
    ShowDependents();
}

void TF2_Option::TB_AlphaBlendChange(int position)
{
    EnableApply();
    // The slot also runs when SetControls moves the slider, so loading an environment with another
    // opacity previews it too.
    host_.PreviewOpacity(position);
}

void TF2_Option::SetControls(const TActiveSettings& v)
{
    ui->LE_OptName->setText(v.OptName);
    ui->CB_WindowTop->setChecked(v.StayOnTop);
    ui->CB_AutoHid->setChecked(v.Hidden);
    // A spin box clamps to its range, so a stored number outside it is shown, and later saved, as
    // the nearest limit.
    ui->Edt_HidTime->setValue(v.HiddenTime);
    ui->TB_AlphaBlend->setValue(v.AlphaBlend);
    ui->CB_CrLf->setChecked(v.CrLf);
    ui->CB_BefWord->setChecked(v.BefWord);
    ui->Edt_BefWText->setText(v.BefWText);
    ui->CB_BefWLine->setChecked(v.BefWLine);
    ui->CB_AftWord->setChecked(v.AftWord);
    ui->Edt_AftWText->setText(v.AftWText);
    ui->CB_AftWLine->setChecked(v.AftWLine);
    ui->CB_1Line->setChecked(v.OneLine);
    // Set after CB_1Line, whose clearing would uncheck this box; in the other order a stored
    // CommaWord could be lost during loading.
    ui->CB_Bunkatsu->setChecked(v.CommaWord);
    ui->CB_StrCnv->setChecked(v.StrCnv);
    ui->CB_ClipDel->setChecked(v.ClipDel);
    ui->Edt_DelDate->setValue(v.Deldate);
    ui->CB_DelErase->setChecked(v.DelErase);
    ui->CB_ClipSave->setChecked(v.ClipSave);
    ui->CB_ClipErr->setChecked(v.ClipDelay);
}

TActiveSettings TF2_Option::ControlValues(const TActiveSettings& base) const
{
    // Starting from `base` carries over the fields that have no control here, such as DbPath,
    // ConnectionString and BackupPath.
    TActiveSettings v = base;
    v.OptName = ui->LE_OptName->text();
    v.StayOnTop = ui->CB_WindowTop->isChecked();
    v.Hidden = ui->CB_AutoHid->isChecked();
    v.HiddenTime = ui->Edt_HidTime->value();
    v.AlphaBlend = ui->TB_AlphaBlend->value();
    v.CrLf = ui->CB_CrLf->isChecked();
    v.BefWord = ui->CB_BefWord->isChecked();
    v.BefWText = ui->Edt_BefWText->text();
    v.BefWLine = ui->CB_BefWLine->isChecked();
    v.AftWord = ui->CB_AftWord->isChecked();
    v.AftWText = ui->Edt_AftWText->text();
    v.AftWLine = ui->CB_AftWLine->isChecked();
    v.OneLine = ui->CB_1Line->isChecked();
    v.CommaWord = ui->CB_Bunkatsu->isChecked();
    v.StrCnv = ui->CB_StrCnv->isChecked();
    v.ClipDel = ui->CB_ClipDel->isChecked();
    v.Deldate = ui->Edt_DelDate->value();
    v.DelErase = ui->CB_DelErase->isChecked();
    v.ClipSave = ui->CB_ClipSave->isChecked();
    v.ClipDelay = ui->CB_ClipErr->isChecked();
    return v;
}

void TF2_Option::LoadEnvironment(int n)
{
    const Folders& folders = host_.FolderPaths();
    SetControls(ReadEnvironmentForEditing(ProfileFile(folders.IniPath), n, host_.ActiveSettings()));
    ShowDataPath(host_.ActiveSettings().DbPath);
    ShowDependents();
    // Environment 0 has a fixed name, and the controls listed below can be changed there alone;
    // the other environments show them disabled.
    const bool standard = n == 0;
    ui->LE_OptName->setEnabled(!standard);
    // Replaces whatever name SetControls has just put in.
    if (standard)
        ui->LE_OptName->setText(kStandardEnvironmentName);
    for (QWidget* own : std::initializer_list<QWidget*>{ui->CB_ClipDel, ui->Edt_DelDate, ui->Label2, ui->CB_DelErase,
                                                        ui->CB_ClipErr, ui->Bt_DicFolder, ui->Bt_Bkup, ui->Bt_Restore})
        own->setEnabled(standard);
    // A table is shown only when the environment has its own file; otherwise the rows shown
    // stay, and a save makes them this environment's.
    const QString table = ConversionFile(folders, n);
    if (QFileInfo::exists(table))
        LoadConversionRows(table);
    QPalette palette = ui->VLE_Cnv->palette();
    palette.setColor(QPalette::Base, kTableBackground);
    ui->VLE_Cnv->setPalette(palette);
    // Has to come after the controls are filled, because their change signals have enabled the
    // button on the way.
    ui->Bt_App->setEnabled(false);
    // When the user picks another environment, CB_OptNo already shows the new one; this remembers
    // which one the controls belong to, so CB_OptNoChange can save the right one.
    LoadedEnvironment = SelectedEnvironment();
}

// Works in a fixed order: conversion table, settings file, settings in memory, database move,
// connection string, host. An error thrown by either file write leaves the active settings as they
// were, while a failed move is reported and the rest still runs.
void TF2_Option::SaveEnvironment(int n)
{
    const Folders& folders = host_.FolderPaths();
    TActiveSettings& active = host_.ActiveSettings();
    // A separate copy, assigned to `active` only when both files have been written.
    const TActiveSettings edited = ControlValues(active);
    // The table first: one its file's encoding cannot hold is refused before anything is
    // written. The keys go in one replacement of the file, so none is left half written.
    // A table as its file holds it is not written again: a change of a check box alone
    // then needs room only for the settings.
    const QString table = ConversionFile(folders, n);
    // conversionForm_ is what the last table read from a file came with, and it is passed back for
    // the rewrite.
    if (const ConversionTable rows = ConversionRows(); !ConversionFileHolds(table, rows))
        WriteConversionFile(table, rows, conversionForm_);
    ProfileFile(folders.IniPath).WriteAll(EnvironmentSaveEntries(edited, n));
    active = edited;
    // The database must not be held open by the program's own channels while its file is moved.
    host_.CloseWorkConnection();

    QString& pending = host_.PendingDbPath();
    // The pending path is not emptied after a move. DbPath then equals it, so SameFile keeps the
    // next save from moving again.
    if (!pending.isEmpty() && !SameFile(pending, active.DbPath)) {
        QString leftBehind;
        const std::optional<QString> failure = RunCatching([&] {
            leftBehind = MoveDatabaseRecorded(folders.IniPath, active.DbPath, pending, Password());
        });
        if (failure) {
            // The old file stays in use and the move is tried again at the next save.
            Messages().error(this, ForUser(*failure));
        } else {
            active.DbPath = pending;
            // The move itself has succeeded here; a text in leftBehind is an additional message
            // for the user, and the new path stays in use.
            if (!leftBehind.isEmpty())
                Messages().error(this, ForUser(leftBehind));
        }
    }
    // Rebuilt whether or not a move took place. Password() is evaluated on the old string before
    // the assignment replaces it.
    active.ConnectionString = BuildConnectionString(active.DbPath, Password());
    active.ActiveEnvironment = n;
    host_.EnvironmentSaved(n);
}

void TF2_Option::CB_OptNoChange()
{
    // If the user declines, the edits are lost: LoadEnvironment below fills the controls anew.
    if (ui->Bt_App->isEnabled()) {
        if (Messages().ask(this, kSaveQuestion, kSaveQuestionCaption)) {
            ui->Bt_App->setEnabled(false);
            SaveEnvironment(LoadedEnvironment);
        }
    }
    LoadEnvironment(SelectedEnvironment());
}

void TF2_Option::BB_OkClick()
{
    // Saves whether or not Apply is enabled. If the save throws, accept is not reached and the
    // dialog stays open with the edits.
    SaveEnvironment(SelectedEnvironment());
    accept();
}

void TF2_Option::Bt_AppClick()
{
    ui->Bt_App->setEnabled(false);
    SaveEnvironment(SelectedEnvironment());
}

void TF2_Option::BB_CanClick()
{
    // Control values reach the active settings only through SaveEnvironment, so unsaved ones go
    // away with the dialog.
    host_.CloseWorkConnection();
    reject();
}

void TF2_Option::ShowDataPath(const QString& path)
{
    ui->StatusBar1->showMessage(kDataPrefix + path);
}

// ---- The database file ----

void TF2_Option::Bt_DicFolderClick()
{
    // Picking a place moves nothing yet: it is noted with the host, and SaveEnvironment does the
    // move. Cancelling the file dialog leaves an earlier choice in force.
    EnableApply();
    const QString chosen = Messages().chooseFile(
        this, {true, host_.FolderPaths().DataFolder, kDataFileName, kDataFilter, u"wkd"_s});
    if (chosen.isEmpty())
        return;
    if (QFileInfo::exists(chosen) && !Messages().confirm(this, kOverwrite, kOverwriteCaption))
        return;
    host_.PendingDbPath() = chosen;
    ShowDataPath(chosen);
}

void TF2_Option::Bt_BkupClick()
{
    EnableApply();
    TActiveSettings& active = host_.ActiveSettings();
    const QString chosen =
        Messages().chooseFile(this, {true, FolderOf(active.BackupPath), kDataFileName, kDataFilter, u"wkd"_s});
    if (chosen.isEmpty())
        return;
    // Source and target would be one file, so this is refused before the overwrite question.
    if (SameFile(chosen, active.DbPath)) {
        Messages().inform(this, u"現在利用中のデータにバックアップはできません"_s, windowTitle());
        return;
    }
    if (QFileInfo::exists(chosen) && !Messages().confirm(this, kOverwrite, kOverwriteCaption))
        return;
    BackUpDatabase(active.DbPath, Password(), chosen);
    Messages().inform(this, u"バックアップが完了しました"_s, windowTitle());
    // Reached only after a successful backup; the next backup or restore dialog opens in this
    // file's folder.
    active.BackupPath = chosen;
}

void TF2_Option::Bt_RestoreClick()
{
    EnableApply();
    TActiveSettings& active = host_.ActiveSettings();
    const QString chosen =
        Messages().chooseFile(this, {false, FolderOf(active.BackupPath), kDataFileName, kDataFilter, u"wkd"_s});
    if (chosen.isEmpty())
        return;
    // The database in use cannot be its own restore source.
    if (SameFile(chosen, active.DbPath)) {
        Messages().inform(this, u"バックアップデータを指定してください"_s, windowTitle());
        return;
    }
    if (!QFileInfo::exists(chosen))
        return;
    // Refused before the question, so nothing is asked about a file that cannot be restored.
    CheckRestoreSource(chosen, Password());
    if (!Messages().confirm(this, u"バックアップファイルで上書きします。よろしいですか？"_s, kOverwriteCaption))
        return;
    // Closed before the file is replaced, so that no channel keeps the former database open; the
    // next statement opens the restored one.
    host_.CloseWorkConnection();
    RestoreDatabase(chosen, active.DbPath, Password());
    Messages().inform(this, u"復元が完了しました"_s, windowTitle());
}

// ---- The conversion-table editor ----

void TF2_Option::SetConversionRows(const ConversionTable& rows)
{
    // Filling the cells would otherwise emit itemChanged for each one, run the key check on a
    // half-filled table and enable Apply.
    const QSignalBlocker quiet(ui->VLE_Cnv);
    ui->VLE_Cnv->setRowCount(0);
    // An empty table is shown as a single blank row, which leaves the user a cell to type in.
    const ConversionTable shown = rows.isEmpty() ? ConversionTable{{}} : rows;
    ui->VLE_Cnv->setRowCount(static_cast<int>(shown.size()));
    for (int r = 0; r < shown.size(); ++r) {
        auto* key = new QTableWidgetItem(shown[r].before);
        key->setData(Qt::UserRole, shown[r].before);  // the last accepted before-text
        ui->VLE_Cnv->setItem(r, 0, key);
        ui->VLE_Cnv->setItem(r, 1, new QTableWidgetItem(shown[r].after));
    }
}

// Gives the rows in the order shown, blank ones included; a cell without an item counts as empty
// text.
ConversionTable TF2_Option::ConversionRows() const
{
    ConversionTable rows;
    for (int r = 0; r < ui->VLE_Cnv->rowCount(); ++r) {
        const QTableWidgetItem* key = ui->VLE_Cnv->item(r, 0);
        const QTableWidgetItem* value = ui->VLE_Cnv->item(r, 1);
        rows.append({key ? key->text() : QString(), value ? value->text() : QString()});
    }
    return rows;
}

void TF2_Option::LoadConversionRows(const QString& file)
{
    const ConversionFileContents contents = ReadConversionFileAndForm(file);
    const ConversionTable& lines = contents.table;
    conversionForm_ = contents.form;
    // Taken bottom up, as rows inserted at the top: a line that may not stand stops the
    // load there, and the rows below it stay.
    ConversionTable accepted;
    // Holds the case-folded keys accepted so far. Blank keys are not entered, so several of them
    // may stand side by side.
    QSet<QString> keys;
    QString refusal;
    // With the keys "a", "b", "A" in file order, "A" and "b" are accepted, then "a" folds to a key
    // already held and stops the loop. The table shows "b", "A", and the message names "a".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString& key = lines[i].before;
        if (key.contains(u'='))
            refusal = u"キーは等号記号（“=”）を含めません。"_s;
        else if (!key.isEmpty() && keys.contains(key.toCaseFolded()))
            refusal = u"キー名 \"%1\" はすでに存在します"_s.arg(key);
        if (!refusal.isEmpty())
            break;
        if (!key.isEmpty())
            keys.insert(key.toCaseFolded());
        // Prepending undoes the backward walk, so accepted rows keep the order of the file.
        accepted.prepend(lines[i]);
    }
    SetConversionRows(accepted);
    if (!refusal.isEmpty())
        Messages().error(this, refusal);
}

// Returns the message to show, or an empty string when the key may stand. The row being edited is
// skipped, since its cell already holds the new text. With "cat" in row 0, typing "CAT" into row 1
// is refused; blank keys may repeat.
QString TF2_Option::KeyRefusal(int row, const QString& key) const
{
    if (key.contains(u'='))
        return u"キーは等号記号（“=”）を含めません。"_s;
    if (key.isEmpty())
        return QString();
    for (int r = 0; r < ui->VLE_Cnv->rowCount(); ++r) {
        const QTableWidgetItem* other = ui->VLE_Cnv->item(r, 0);
        if (r != row && other && other->text().compare(key, Qt::CaseInsensitive) == 0)
            return u"キー名 \"%1\" はすでに存在します"_s.arg(key);
    }
    return QString();
}

void TF2_Option::VLE_CnvSetEditText(QTableWidgetItem* cell)
{
    // itemChanged arrives when the cell already holds the new text, so a refusal has to put back
    // the last accepted key from UserRole. Column 1 takes any text.
    if (cell->column() == 0) {
        const QString refusal = KeyRefusal(cell->row(), cell->text());
        if (!refusal.isEmpty()) {
            {
                // Putting the text back changes the item again and would re-enter this slot. The
                // inner block ends before the message appears, so the table's signals work again
                // while it is open.
                const QSignalBlocker quiet(ui->VLE_Cnv);
                cell->setText(cell->data(Qt::UserRole).toString());
            }
            Messages().error(this, refusal);
            return;
        }
        // setData emits itemChanged just as an edit does, hence the second blocker.
        const QSignalBlocker quiet(ui->VLE_Cnv);
        cell->setData(Qt::UserRole, cell->text());
    }
    EnableApply();
}

void TF2_Option::InsertConversionRow()
{
    // The new row goes above the current one: with row 2 current it becomes row 2 and the old one
    // row 3. Without a current row, -1 becomes 0 and it goes to the top.
    const int at = std::max(0, ui->VLE_Cnv->currentRow());
    const QSignalBlocker quiet(ui->VLE_Cnv);
    ui->VLE_Cnv->insertRow(at);
    auto* key = new QTableWidgetItem;
    // Gives a refused first entry something to fall back to, namely a blank key.
    key->setData(Qt::UserRole, QString());
    ui->VLE_Cnv->setItem(at, 0, key);
    ui->VLE_Cnv->setItem(at, 1, new QTableWidgetItem);
    ui->VLE_Cnv->setCurrentCell(at, 0);
}

void TF2_Option::DeleteConversionRow()
{
    const int at = ui->VLE_Cnv->currentRow();
    // currentRow is -1 when no cell is current, and there is nothing to remove.
    if (at < 0)
        return;
    if (ui->VLE_Cnv->rowCount() == 1) {
        SetConversionRows({});  // the editor always keeps a row
        return;
    }
    const QSignalBlocker quiet(ui->VLE_Cnv);
    ui->VLE_Cnv->removeRow(at);
}

bool TF2_Option::eventFilter(QObject* watched, QEvent* event)
{
    // Insert adds a row and Ctrl+Delete removes the current one. Returning true keeps the key from
    // the table; everything else goes on to QDialog.
    if (watched == ui->VLE_Cnv && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            InsertConversionRow();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteConversionRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wk
