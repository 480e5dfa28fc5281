/*
 * Sizes and paints list rows at one line each, and builds the hint for a phrase. While painting,
 * LineBreakShows decides between the ordinary row and a narrower one with a "↵" drawn in the strip
 * left free at its right. PhraseHint works apart from the delegate, on whatever text it is given.
 */
#include "mainwindow/PhraseRows.h"

#include <QApplication>
#include <QPainter>
#include <QStringList>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace wk {

QSize OneLineRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Measured on a stand-in text: the row's own text never decides its height.
    QStyleOptionViewItem one(option);
    initStyleOption(&one, index);
    // Set after initStyleOption, which would put the row's own text back.
    one.text = u"Ag"_s;
    const QStyle* style = one.widget ? one.widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), one.widget);
    size.setWidth(1);  // the list stretches every row to its own width
    return size;
}

// A row without "↵" counts as showing it, so paint adds no mark. Eliding at the right keeps the
// beginning of the text, so a "↵" found after the cut means that the first one is visible.
bool LineBreakShows(const QString& row, const QFontMetrics& metrics, int width)
{
    const qsizetype lineBreak = row.indexOf(u'↵');
    if (lineBreak < 0)
        return true;
    return metrics.elidedText(row, Qt::ElideRight, width).contains(u'↵');
}

void OneLineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    const QStyle* style = row.widget ? row.widget->style() : QApplication::style();
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &row, row.widget);
    // The style keeps a margin on each side of the text.
    const int textWidth = textArea.width() - 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, &row, row.widget) + 1);
    // With a text area of 200 pixels and a focus margin of 2, textWidth is 200 - 2 * 3 = 194.
    if (LineBreakShows(row.text, row.fontMetrics, textWidth)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int markWidth = row.fontMetrics.horizontalAdvance(u"↵"_s) + 6;
    QStyleOptionViewItem narrower(option);
    // QRect::right() is the last pixel inside. With right at 199 and markWidth 16, the row now
    // ends at 183 and the mark covers 184 to 199.
    narrower.rect.setRight(option.rect.right() - markWidth);
    QStyledItemDelegate::paint(painter, narrower, index);
    const QRect mark(option.rect.right() - markWidth + 1, option.rect.top(), markWidth, option.rect.height());
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The base class paints only the narrowed row, so the strip needs its own highlight.
    if (selected)
        painter->fillRect(mark, option.palette.brush(QPalette::Highlight));
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(128, 128, 128));
    painter->setFont(row.font);
    painter->drawText(mark, Qt::AlignCenter, u"↵"_s);
    painter->restore();
}

QString PhraseHint(const QString& text)
{
    constexpr qsizetype kLines = 40;
    constexpr qsizetype kLineLength = 200;
    QString normalized = text;
    // CR LF goes first; replacing lone CRs before it would turn each CR LF into two breaks.
    normalized.replace(u"\r\n"_s, u"\n"_s);
    normalized.replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    const bool moreLines = lines.size() > kLines;
    if (moreLines)
        lines.resize(kLines);
    QString html = u"<p style='white-space:pre'>"_s;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.size() > kLineLength)
            line = line.first(kLineLength) + u'…';
        if (i > 0)
            html += u"<br>"_s;
        // Escaped after the cut, so an entity such as "&lt;" is never cut in half.
        html += line.toHtmlEscaped();
    }
    if (moreLines)
        html += u"<br>…"_s;
    return html + u"</p>"_s;
}

} // namespace wk
