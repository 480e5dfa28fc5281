/*
 * Shows the program's icon and file version, and after a left click on the icon the end of the
 * activity log. The version is read at each showing by way of showEvent and FormShow, while the
 * log is left alone until eventFilter sees the click. Both steps run inside ReportErrors.
 */
#include "version/U8_About.h"

#include "widgets/Messages.h"
#include "platform/DesktopFiles.h"
#include "store/ActivityLog.h"
#include "ui_U8_About.h"

#include <QMouseEvent>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

constexpr int kLogLinesShown = 100;

} // namespace

TF8_About::TF8_About(DesktopFiles& files, QString logPath, const QIcon& programIcon, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF8_About>()), files_(files), logPath_(std::move(logPath))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    // Has to follow setupUi, which applies the form's own size; before it, size() would fix a
    // different one.
    setFixedSize(size());
    ui->ProgramIcon->setPixmap(programIcon.pixmap(50, 50));
    ui->ProgramIcon->installEventFilter(this);
    QFont name = ui->ProductName->font();
    name.setBold(true);
    name.setPixelSize(18);
    ui->ProductName->setFont(name);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here because the header only declares Ui::TF8_About, and unique_ptr needs the complete
// type to delete it.
TF8_About::~TF8_About() = default;

void TF8_About::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized dialog, and
    // needs no new reading.
    if (!event->spontaneous())
        ReportErrors(this, [this] { FormShow(); });
}

void TF8_About::FormShow()
{
    // Without a readable version record the label keeps "バージョン".
    if (const std::optional<FileVersion> version = files_.ProgramFileVersion())
        ui->Version->setText(u"%1.%2.%3.%4"_s.arg((*version)[0]).arg((*version)[1]).arg((*version)[2]).arg((*version)[3]));
}

bool TF8_About::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->ProgramIcon && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ReportErrors(this, [this] { ProgramIconClick(); });
        // The press ends here and is not passed on to the icon.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TF8_About::ProgramIconClick()
{
    ui->Memo2->setVisible(true);
    ui->Memo2->setPlainText(TrimLog(logPath_, kLogLinesShown).join(u'\n'));
}

} // namespace wk
