#include "widgets/Messages.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace wk {

MessageBoxes& Messages()
{
    static MessageBoxes boxes{
        [](QWidget* parent, const QString& text, const QString& caption) {
            QMessageBox::information(parent, caption, text);
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                         QMessageBox::Cancel)
                == QMessageBox::Ok;
        },
        [](QWidget* parent, const QString& text) {
            // "Wakuran4" in the program, "WakuranClean" in the removal tool.
            QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                == QMessageBox::Yes;
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            // Qt's own captions for these buttons are English without a translation installed.
            QMessageBox box(QMessageBox::Question, caption, text,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
            box.setDefaultButton(QMessageBox::Yes);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
            box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
            switch (box.exec()) {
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
        Messages().error(parent, *error);
}

void SwallowErrors(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
    }
}

} // namespace wk
