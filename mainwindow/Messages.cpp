/*
 * Holds the message boxes and runs handlers whose exceptions must not escape. ReportErrors shows
 * its text through Messages(), so a replaced error function receives those reports as well.
 */
#include "mainwindow/Messages.h"

#include "core/Error.h"

#include <QMessageBox>

namespace wk {

// The set is built at the first call and shared: a function assigned through the reference stays
// in force for later callers.
MessageBoxes& Messages()
{
    static MessageBoxes boxes{
        [](QWidget* parent, const QString& text, const QString& caption) {
            QMessageBox::information(parent, caption, text);
        },
        [](QWidget* parent, const QString& text, const QString& caption) {
            // Cancel is the default button, so a stray Enter does not confirm.
            return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                         QMessageBox::Cancel)
                == QMessageBox::Ok;
        },
        [](QWidget* parent, const QString& text) {
            QMessageBox::critical(parent, QStringLiteral("Wakuran4"), text);
        },
    };
    return boxes;
}

void ReportErrors(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Error& e) {
        Messages().error(parent, e.message());
    } catch (const std::exception& e) {
        Messages().error(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Reached by a thrown value of some other type, which has no text to show.
        Messages().error(parent, QStringLiteral("予期しないエラーが発生しました"));
    }
}

void SwallowErrors(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
    }
}

} // namespace wk
