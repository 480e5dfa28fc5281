/*
 * Keeps a label laid over a list's viewport and shows it only while the list is empty. Row changes
 * and resizes of the viewport all lead to Follow, which works out width, height and visibility
 * afresh.
 */
#include "mainwindow/EmptyListHint.h"

#include <QEvent>
#include <QListWidget>

namespace wk {

EmptyListHint::EmptyListHint(QListWidget& list, const QString& text) : QLabel(text, list.viewport()), list_(list)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette grey = palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    setPalette(grey);
    QAbstractItemModel* rows = list.model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &EmptyListHint::Follow);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &EmptyListHint::Follow);
    // QListWidget::clear resets the model instead of reporting removed rows, so this signal is
    // needed too.
    connect(rows, &QAbstractItemModel::modelReset, this, &EmptyListHint::Follow);
    list.viewport()->installEventFilter(this);
    Follow();
}

bool EmptyListHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_.viewport() && event->type() == QEvent::Resize)
        Follow();
    return QLabel::eventFilter(watched, event);
}

void EmptyListHint::Follow()
{
    // The width comes first: adjustSize wraps the text to it to find the height.
    setFixedWidth(list_.viewport()->width());
    adjustSize();
    setVisible(list_.count() == 0);
}

} // namespace wk
