#pragma once

#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace wk {

// Phrase rows are one line high and as wide as the list, whatever their text: the list
// then elides long rows the same way after every reload, instead of taking the first
// row's width (and a horizontal scroll bar) from whichever phrase comes first.
class OneLineRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A row of several lines whose first "↵" the elision would hide keeps a "↵" at its
    // right end, so no one sends Enter keys unawares.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Whether a row's text shows its first line break within `width` pixels once elided.
bool LineBreakShows(const QString& row, const QFontMetrics& metrics, int width);

// A phrase's hint: every line of it as plain text (never read as markup), cut to what a
// screen can show.
QString PhraseHint(const QString& text);

} // namespace wk
