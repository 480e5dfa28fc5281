#include "mainwindow/PhraseRows.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace wk {

QSize OneLineRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Measured on a stand-in text: the row's own text never decides its height.
    QStyleOptionViewItem one(option);
    initStyleOption(&one, index);
    one.text = u"Ag"_s;
    const QStyle* style = one.widget ? one.widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), one.widget);
    size.setWidth(1);  // the list stretches every row to its own width
    return size;
}

QString PhraseHint(const QString& text)
{
    constexpr qsizetype kLines = 40;
    constexpr qsizetype kLineLength = 200;
    QString normalized = text;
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
        html += line.toHtmlEscaped();
    }
    if (moreLines)
        html += u"<br>…"_s;
    return html + u"</p>"_s;
}

} // namespace wk
