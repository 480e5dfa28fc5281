/*
 * Builds the captions in a single pass, so earlier rows are not padded again for a wider count
 * that follows.
 */
#include "mainwindow/PopularMenu.h"

#include "store/TextSplit.h"

namespace wk {

QStringList PopularCaptions(const QList<PopularRow>& rows)
{
    QStringList captions;
    qsizetype widest = 0;
    for (const PopularRow& row : rows) {
        const QString count = QString::number(row.fovCount);
        widest = std::max(widest, count.size());
        // Counts 120 and 7 give "120" and "  7".
        captions.append(QString(widest - count.size(), u' ') + count + u" ：  " + OnOneLine(CutWithEllipsis(row.label, 24)));
    }
    return captions;
}

} // namespace wk
