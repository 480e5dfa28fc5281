#include "maintenance/U3_DicMente.h"

#include "core/Pause.h"
#include "maintenance/RowColours.h"
#include "mainwindow/Messages.h"
#include "platform/DesktopFiles.h"
#include "store/Data.h"
#include "ui_U3_DicMente.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

constexpr int kDicPage = 2;
const QString kOkSound = u"OK.wav"_s;
const QString kReservedName = u"この辞書名は使えません"_s;
const QString kNameRequired = u"辞書名は必須入力です"_s;

const QColor kGridText(0, 0, 255);
const QColor kHiddenText(128, 128, 128);
const QColor kTitleRow(166, 202, 240);
const QColor kCodeBox(255, 255, 0);
const QColor kModeText(0, 128, 0);

// A .ui file names one family only; these fall back from the design's fonts.
QStringList GothicP() { return {u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"VL PGothic"_s}; }
QStringList Gothic() { return {u"ＭＳ ゴシック"_s, u"IPAGothic"_s, u"Noto Sans Mono CJK JP"_s, u"VL Gothic"_s}; }

QFont PixelFont(const QStringList& families, int pixels = 12)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    return font;
}

void SetUpGrid(QTableView& grid, GridModel& model)
{
    grid.setModel(&model);
    grid.setFont(PixelFont(Gothic()));
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setDefaultSectionSize(18);
    grid.horizontalHeader()->setFont(PixelFont(GothicP()));
    grid.horizontalHeader()->setHighlightSections(false);
    grid.horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { background-color: %1; border: 1px solid gray; padding: 1px; }"_s.arg(
            kTitleRow.name()));
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Text, kGridText);
    // The current row stays marked while an editor has the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    grid.setPalette(palette);
    for (size_t c = 0; c < model.Columns().size(); ++c)
        grid.setColumnWidth(static_cast<int>(c), model.Columns()[c].width);
}

} // namespace

TF3_DicMente::TF3_DicMente(DesktopFiles& files, TDataModule1& dataModule, std::function<QString()> connectionString,
                           QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF3_DicMente>()), files_(files), dm_(dataModule),
      connectionString_(std::move(connectionString))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(PixelFont(GothicP()));
    ui->setupUi(this);
    setFixedSize(792, 566);
    SetUpControls();
    ConnectControls();
    // Sees the wheel for the wheel rule and the presses of "更新" for the double click.
    qApp->installEventFilter(this);
}

TF3_DicMente::~TF3_DicMente()
{
    qApp->removeEventFilter(this);
    FormDestroy();
}

// What a .ui file cannot say: fonts with fallbacks, colours, the grids' columns.
void TF3_DicMente::SetUpControls()
{
    ui->PC_Dic->setFont(PixelFont(Gothic()));
    for (QWidget* page : {ui->TS_Word, ui->TS_Date, ui->TS_Dic, ui->TabSheet2})
        page->setFont(PixelFont(GothicP()));

    DataSource1 = new GridModel({{u"No."_s, u"Cate1CD"_s, 32, Qt::AlignRight},
                                 {u"辞書名"_s, u"Cate1Name"_s, 200, Qt::AlignLeft},
                                 {u"読み方"_s, u"Yomi"_s, 200, Qt::AlignLeft},
                                 {u"削除設定"_s, u"DELFlg"_s, 56, Qt::AlignHCenter, true}},
                                this);
    SetUpGrid(*ui->P2_DBG_Dic, *DataSource1);
    ui->P2_DBG_Dic->setItemDelegate(
        new RowColours([this](int row) { return P2_DBG_DicDrawColumnCell(row); }, ui->P2_DBG_Dic));

    QPalette codeBox = ui->P2_Ed_DicCD->palette();
    codeBox.setColor(QPalette::Base, kCodeBox);
    ui->P2_Ed_DicCD->setPalette(codeBox);
    ui->P2_Ed_DicCD->setAttribute(Qt::WA_InputMethodEnabled, false);

    QFont modeFont = ui->P2_Lb_Mode->font();
    modeFont.setBold(true);
    ui->P2_Lb_Mode->setFont(modeFont);
    QPalette mode = ui->P2_Lb_Mode->palette();
    mode.setColor(QPalette::WindowText, kModeText);
    ui->P2_Lb_Mode->setPalette(mode);

    ui->BitBtn4->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

void TF3_DicMente::ConnectControls()
{
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->PC_Dic, &QTabWidget::currentChanged, this, [this](int page) {
        ReportErrors(this, [&] { PC_DicChange(page); });
    });

    connect(ui->P2_DBG_Dic->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { P2_DBE_DicCDChange(); });
    connect(ui->P2_Ed_DicName, &QLineEdit::textChanged, this, [this] { P2_Ed_DicNameChange(); });
    connect(ui->P2_Ed_Yomi, &QLineEdit::textChanged, this, [this] { P2_Ed_YomiChange(); });
    connect(ui->P2_CB_DELFlg, &QCheckBox::toggled, this, [this] { P2_CB_DELFlgClick(); });
    connect(ui->P2_Bt_CreDic, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { P2_Bt_CreDicClick(); }); });
    connect(ui->P2_Bt_OK, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { P2_Bt_OKClick(); }); });
    connect(ui->P2_Bt_Can, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { P2_Bt_CanClick(); }); });
}

void TF3_DicMente::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Centred on the screen, not over the narrow main window.
    if (const QScreen* shownOn = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
    ReportErrors(this, [this] { FormShow(); });
}

void TF3_DicMente::FormShow()
{
    // Every opening starts on page 1 with nothing chosen; its controls come with the page.
    const QSignalBlocker quiet(ui->PC_Dic);
    ui->PC_Dic->setCurrentIndex(0);
}

void TF3_DicMente::PC_DicChange(int page)
{
    switch (page) {
    case kDicPage:
        OpenDicGrid();
        P2_FocusEditor();
        P2_InitMode();
        break;
    default:
        // Pages 1, 2 and 4 get their controls and steps with their own editing.
        break;
    }
}

void TF3_DicMente::FormDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    DataSource1->Show(nullptr);
    SwallowErrors([this] {
        for (auto [connection, query] : {std::pair{&ADOConnection3, &ADOQuery3}, std::pair{&ADOConnection6, &ADOQuery6},
                                         std::pair{&ADOConnection1, &ADOQuery1}, std::pair{&ADOConnection2, &ADOQuery2},
                                         std::pair{&dm_.ADOConnection4, &dm_.ADOQuery4},
                                         std::pair{&dm_.ADOConnection5, &dm_.ADOQuery5}}) {
            query->Close();
            connection->Close();
        }
    });
}

bool TF3_DicMente::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->P2_Bt_OK) {
        // The second press of a double click would save again the row just saved (or,
        // for a new dictionary, complain about the name just cleared).
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::MouseButtonPress) {
            const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
            const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
            const bool second = lastSavePress_ && at >= *lastSavePress_ && at - *lastSavePress_ < interval;
            lastSavePress_ = at;
            if (second)
                return true;
        }
    }
    if (event->type() == QEvent::Wheel)
        return ApplicationEvents1Message(watched, event);
    return QDialog::eventFilter(watched, event);
}

bool TF3_DicMente::ApplicationEvents1Message(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    // A sideways wheel, and the start and end marks of a touchpad's scroll, are no notch.
    if (delta.y() == 0 && (delta.x() != 0 || wheel->phase() != Qt::NoScrollPhase))
        return false;
    QWidget* focused = QApplication::focusWidget();
    QWidget* target = focused && (focused == this || isAncestorOf(focused)) ? focused : widget;
    QKeyEvent key(QEvent::KeyPress, delta.y() > 0 ? Qt::Key_Up : Qt::Key_Down, wheel->modifiers());
    QCoreApplication::sendEvent(target, &key);
    return true;
}

void TF3_DicMente::OpenGrid(DbConnection& connection, DbQuery& query, GridModel& model, const ListQuery& statement)
{
    model.Show(nullptr);  // the grid must not paint rows that are being replaced
    query.Close();
    connection.Close();
    connection.ConnectionString = connectionString_();
    connection.Mode = ConnectMode::ReadWrite;
    connection.LoginPrompt = false;
    query.Connection = &connection;
    query.SQL = QStringList{statement.sql};
    query.ClearParameters();
    for (const auto& [name, value] : statement.params)
        query.SetParam(name, value);
    query.Open();
    model.Show(&query);
}

void TF3_DicMente::AfterWrite()
{
    Pause(std::chrono::milliseconds(500));
}

void TF3_DicMente::SaveFinished()
{
    files_.PlaySound(kOkSound);
}

// Page 3: dictionaries.

void TF3_DicMente::OpenDicGrid()
{
    OpenGrid(ADOConnection1, ADOQuery1, *DataSource1, DicGridQuery());
    if (DataSource1->rowCount() > 0)
        ui->P2_DBG_Dic->setCurrentIndex(DataSource1->index(0, 0));
    else
        P2_DBE_DicCDChange();
}

void TF3_DicMente::P2_InitMode()
{
    ui->P2_Lb_Mode->setText(kEditModeCaption);
    // Coming back from a new dictionary, the name editor was left enabled for any row.
    P2_EnableNameEditor(ui->P2_Ed_DicCD->text());
    ui->P2_DBG_Dic->setEnabled(true);
    ui->P2_Bt_OK->setEnabled(false);
    ui->P2_Bt_Can->setEnabled(false);
}

int TF3_DicMente::P2_CurrentRow() const
{
    const QModelIndex current = ui->P2_DBG_Dic->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TF3_DicMente::P2_EditMode() const
{
    return ui->P2_Lb_Mode->text() == kEditModeCaption;
}

void TF3_DicMente::P2_DBE_DicCDChange()
{
    const int row = P2_CurrentRow();
    const auto field = [&](const QString& name) {
        return row < 0 ? QString() : DbField(DataSource1->Field(row, name)).AsString();
    };
    ui->P2_Ed_DicCD->setText(field(u"Cate1CD"_s));
    ui->P2_Ed_DicName->setText(field(u"Cate1Name"_s));
    ui->P2_Ed_Yomi->setText(field(u"Yomi"_s));
    ui->P2_CB_DELFlg->setChecked(row >= 0 && DbField(DataSource1->Field(row, u"DELFlg"_s)).AsBoolean());
    P2_EnableNameEditor(ui->P2_Ed_DicCD->text());
}

void TF3_DicMente::P2_EnableNameEditor(const QString& code)
{
    // The clipboard dictionary keeps its name; a new dictionary needs one whatever row
    // the grid shows.
    ui->P2_Ed_DicName->setEnabled(!P2_EditMode() || code != u"1"_s);
}

void TF3_DicMente::P2_EnableSave()
{
    ui->P2_Bt_OK->setEnabled(true);
    ui->P2_Bt_Can->setEnabled(true);
}

void TF3_DicMente::P2_Ed_DicNameChange()
{
    P2_EnableSave();
}

void TF3_DicMente::P2_Ed_YomiChange()
{
    P2_EnableSave();
}

void TF3_DicMente::P2_CB_DELFlgClick()
{
    P2_EnableSave();
}

void TF3_DicMente::P2_FocusEditor()
{
    if (ui->P2_Ed_DicName->isEnabled())
        ui->P2_Ed_DicName->setFocus();
    else
        ui->P2_Ed_Yomi->setFocus();
}

void TF3_DicMente::P2_Bt_CreDicClick()
{
    ui->P2_Lb_Mode->setText(kNewDicModeCaption);
    ui->P2_Ed_DicName->setEnabled(true);
    ui->P2_Ed_DicCD->setText(NextDicCD(dm_));
    ui->P2_Ed_DicName->clear();
    ui->P2_Ed_Yomi->clear();
    ui->P2_CB_DELFlg->setChecked(false);
    P2_FocusEditor();
    ui->P2_DBG_Dic->setEnabled(false);
    ui->P2_Bt_OK->setEnabled(false);
    ui->P2_Bt_Can->setEnabled(true);
    ui->P2_DBG_Dic->viewport()->update();
}

void TF3_DicMente::P2_Bt_OKClick()
{
    const QString code = ui->P2_Ed_DicCD->text();
    const QString name = ui->P2_Ed_DicName->text();
    if (code != u"1"_s && name == kClipboardDicName) {
        Messages().inform(this, kReservedName, windowTitle());
        ui->P2_Ed_DicName->setFocus();
        return;
    }
    if (name.isEmpty()) {
        Messages().inform(this, kNameRequired, windowTitle());
        ui->P2_Ed_DicName->setFocus();
        return;
    }
    const TDicRec rec{code, name, ui->P2_Ed_Yomi->text(), ui->P2_CB_DELFlg->isChecked()};
    if (!P2_EditMode()) {
        InsertDic(dm_, rec);
        AfterWrite();
        OpenDicGrid();
        ui->P2_Ed_DicCD->setText(NextDicCD(dm_));
        ui->P2_Ed_DicName->clear();
        ui->P2_Ed_Yomi->clear();
        ui->P2_CB_DELFlg->setChecked(false);
    } else {
        const int row = P2_CurrentRow();
        UpdateDic(dm_, rec);
        AfterWrite();
        OpenDicGrid();
        if (row >= 0 && row < DataSource1->rowCount())
            ui->P2_DBG_Dic->setCurrentIndex(DataSource1->index(row, 0));
    }
    SaveFinished();
    P2_FocusEditor();
}

void TF3_DicMente::P2_Bt_CanClick()
{
    ui->P2_Lb_Mode->setText(kEditModeCaption);
    P2_DBE_DicCDChange();
    P2_FocusEditor();
    ui->P2_DBG_Dic->setEnabled(true);
    ui->P2_Bt_OK->setEnabled(false);
    ui->P2_Bt_Can->setEnabled(false);
    ui->P2_DBG_Dic->viewport()->update();
}

QColor TF3_DicMente::P2_DBG_DicDrawColumnCell(int row) const
{
    return DbField(DataSource1->Field(row, u"DELFlg"_s)).AsBoolean() ? kHiddenText : kGridText;
}

} // namespace wk
