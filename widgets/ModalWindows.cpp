#include "widgets/ModalWindows.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace wk {

bool EndModalWindowsAsCancel()
{
    bool any = false;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        any = true;
        if (QApplication::activePopupWidget() == popup)
            break;  // one that refuses to close is left to the loop's end
    }
    QList<QPointer<QDialog>> dialogs;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible() && dialog->isModal())
            dialogs.append(dialog);
    for (const QPointer<QDialog>& dialog : std::as_const(dialogs)) {
        // done() rather than reject(): a dialog that asks before it is cancelled must not ask now.
        if (dialog) {
            dialog->done(QDialog::Rejected);
            any = true;
        }
    }
    return any;
}

} // namespace wk
