#include "widgets/Messages.h"

#include "core/Error.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace wk {

void WidenForTitle(QMessageBox& box)
{
    // A box is as wide as its text; the window manager then cuts a longer title. Room for
    // the title, the frame's buttons and its margins.
    const int title = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle()) + 140;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

namespace {

QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton preferred)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(preferred);
    WidenForTitle(box);
    const int answer = box.exec();
    // Closing the box by its frame or Esc answers its escape button, or nothing.
    return box.clickedButton() ? box.standardButton(box.clickedButton())
                               : static_cast<QMessageBox::StandardButton>(answer);
}

} // namespace

bool InstallJapaneseQtTexts(QCoreApplication& app)
{
    // Every text of the program is Japanese, so Qt's own buttons and dialogs are too,
    // whatever the locale.
    auto* qtTexts = new QTranslator(&app);
    if (!qtTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), u"qtbase"_s, u"_"_s,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}

MessageBoxes& Messages()
{
    static MessageBoxes boxes{
        [](QWidget* parent, const QString& text, const QString& caption) {
            Show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            return Show(parent, QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                        QMessageBox::Cancel)
                == QMessageBox::Ok;
        },
        [](QWidget* parent, const QString& text) {
            // "Wakuran4" in the program, "WakuranClean" in the removal tool.
            Show(parent, QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                 QMessageBox::Ok);
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            return Show(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Yes)
                == QMessageBox::Yes;
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            switch (Show(parent, QMessageBox::Question, caption, text,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
            case QMessageBox::Yes:
                return Answer::Yes;
            case QMessageBox::No:
                return Answer::No;
            default:
                return Answer::Cancel;
            }
        },
        [](QWidget* parent, const FileQuestion& question) {
            QFileDialog dialog(parent, QString(), question.folder, question.filter);
            dialog.setAcceptMode(question.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            dialog.setFileMode(question.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(question.defaultSuffix);
            // The overwrite question is the program's own, with its own wording.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.selectFile(question.fileName);
            // Wide enough for the name, size, type and date columns in Japanese, each column
            // as wide as what it holds.
            dialog.resize(760, 460);
            if (auto* details = dialog.findChild<QTreeView*>(u"treeView"_s)) {
                details->header()->setStretchLastSection(false);
                details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
                details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            }
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                          : QString();
        },
    };
    return boxes;
}

std::optional<QString> RunCatching(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Error& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("予期しないエラーが発生しました");
    }
    return std::nullopt;
}

void ReportErrors(QWidget* parent, const std::function<void()>& handler)
{
    if (const std::optional<QString> error = RunCatching(handler))
        Messages().error(parent, ForUser(*error));
}

void SwallowErrors(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
    }
}

} // namespace wk
