/*
 * Runs a dialog that removes a user's Wakuran data after a confirmation. A click leads to
 * SpeedButton1Click, which checks that Wakuran is not running, asks, checks again, then passes the
 * folder from ReadShellFolder to RemoveWithProgress. The RemovalOutcome that comes back decides
 * which message appears and whether the window closes. The dialog holds references to the
 * desktop's windows and files, so both objects must outlive it.
 */
#include "cleaner/Unit1.h"

#include "widgets/CentreOnScreen.h"
#include "widgets/Messages.h"
#include "platform/DesktopFiles.h"
#include "platform/DesktopWindows.h"
#include "store/DataFolder.h"
#include "ui_Unit1.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Ten lines, as the window was laid out for: what goes, and what stays for apt to remove.
const QStringList kMemoLines{
    u"Wakuran4のデータフォルダ"_s,
    u"$XDG_DATA_HOME/Wakuran（通常は"_s,
    u"~/.local/share/Wakuran）をごみ箱へ移し、"_s,
    u"設定のDBNameが指すデータベースを削除します。"_s,
    QString(),
    u"メニューの項目とプログラム本体は、"_s,
    u"sudo apt remove wakuran で"_s,
    u"パッケージを削除するまで残ります。"_s,
    QString(),
    u"バックアップファイルは削除しません。"_s,
};

// The caption of the tool's message boxes.
const QString kCaption = u"WakuranClean"_s;

// Gives an empty text for an empty list, so callers can append it unconditionally and no heading
// stands without items.
QString Listed(const QString& heading, const QStringList& items)
{
    if (items.isEmpty())
        return QString();
    return u"\n\n"_s + heading + u"\n・"_s + items.join(u"\n・"_s);
}

} // namespace

TForm1::TForm1(DesktopWindows& windows, DesktopFiles& files, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm1>()), windows_(windows), files_(files)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    CentreEachShow(*this);
    // Fixed only after setupUi, which gives the dialog its designed size.
    setFixedSize(size());
    ui->Memo1->setPlainText(kMemoLines.join(u'\n'));
    QTextCursor all(ui->Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Alignment belongs to the text's blocks, so it is merged after setPlainText has created them.
    all.mergeBlockFormat(centred);
    ui->BB_Can->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(ui->SpeedButton1, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { SpeedButton1Click(); }); });
    connect(ui->BB_Can, &QPushButton::clicked, this, [this] { BB_CanClick(); });
}

// Defined here, where Ui::TForm1 is a complete type; the header only declares it, and unique_ptr
// cannot delete it there.
TForm1::~TForm1() = default;

QString TForm1::ReadShellFolder(const QString& valueName)
{
    if (valueName != u"AppData"_s)
        return QString();
    const QString folder = GetSpecialFolder(CSIDL_APPDATA);
    // An empty folder stays empty; adding the slash would turn it into the root folder.
    return folder.isEmpty() ? QString() : (folder.endsWith(u'/') ? folder : folder + u'/');
}

bool TForm1::WakuranRunning()
{
    // A hidden instance keeps its window, unmapped; one still starting holds the lock first.
    return windows_.FindTopLevelWindow(kWakuranWindowClass, kWakuranTitle) != 0
        || files_.IsSingleInstanceHeld(kWakuranTitle);
}

void TForm1::SpeedButton1Click()
{
    const auto refuseWhileRunning = [this] {
        if (!WakuranRunning())
            return false;
        Messages().inform(this, u"Wakuran4が動作中です。終了してください。"_s, kCaption);
        return true;
    };
    if (refuseWhileRunning())
        return;
    if (!Messages().ask(this, u"Wakuranのデータを削除します。よろしいですか？"_s, kCaption))
        return;
    // Wakuran may have been started while the question waited for an answer.
    if (refuseWhileRunning())
        return;
    const RemovalOutcome outcome = RemoveWithProgress(ReadShellFolder(u"AppData"_s));
    // Tested before `removed`, so finding no data is reported as information and not as an error.
    if (outcome.nothingThere) {
        Messages().inform(this, u"削除するWakuranのデータはありません。\n\nデータフォルダ %1 はありません。"_s.arg(outcome.dataFolder),
                          kCaption);
        close();
        return;
    }
    if (!outcome.removed) {
        // The window stays for another try or キャンセル.
        Messages().error(this, u"削除できませんでした。"_s + Listed(u"削除しなかったもの："_s, outcome.notDone)
                                   + Listed(u"削除したもの："_s, outcome.done));
        return;
    }
    // Even a successful removal can leave items in notDone, so both lists are shown.
    Messages().inform(this, u"削除しました。"_s + Listed(u"削除したもの："_s, outcome.done)
                                + Listed(u"削除しなかったもの："_s, outcome.notDone), kCaption);
    close();
}

// The progress dialog is local, so it is gone before the caller shows the result.
RemovalOutcome TForm1::RemoveWithProgress(const QString& appDataFolder)
{
    QProgressDialog progress(this);
    // Relies on the folder's trailing slash: "/home/u/.local/share/" becomes
    // "/home/u/.local/share/Wakuran".
    progress.setWindowTitle(appDataFolder + u"Wakuran"_s + u"の削除"_s);
    progress.setLabelText(u"ごみ箱へ移動しています…"_s);
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0);  // a rename has no steps to count
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    // Lets the dialog be drawn before the call below occupies this thread. User input is held
    // back, so a click cannot start a second removal from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return RemoveWakuranData(appDataFolder, [this](const QString& folder) { return files_.MoveFolderToTrash(folder); });
}

void TForm1::BB_CanClick()
{
    close();
}

} // namespace wk
