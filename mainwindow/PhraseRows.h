#pragma once

#include <QStyledItemDelegate>

namespace wk {

// Phrase rows are one line high and as wide as the list, whatever their text: the list
// then elides long rows the same way after every reload, instead of taking the first
// row's width (and a horizontal scroll bar) from whichever phrase comes first.
class OneLineRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A phrase's hint: every line of it as plain text (never read as markup), cut to what a
// screen can show.
QString PhraseHint(const QString& text);

} // namespace wk
