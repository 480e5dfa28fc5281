#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace wk {

// A comma list as users type it: items are separated by commas and by runs of blanks
// and control characters; such characters at the start are skipped; a trailing comma
// adds one empty item; an item opened by a double quotation mark runs to its closing
// mark (a doubled mark inside stands for one) and may hold commas and blanks.
QStringList SplitCommaList(QStringView text);

// Where the text goes on behind the separator that ends the first `count` items of the
// comma list (blanks after that comma are not skipped); the text's end when it has fewer.
qsizetype CommaListItemsEnd(QStringView text, int count);

// Lines ended by CR LF, a lone CR or a lone LF; a break at the very end adds no empty line.
QStringList SplitLines(QStringView text);

// The text on one line, as a row or a menu item shows it: each line break (CR LF, CR, LF,
// the Unicode line and paragraph separators) becomes "↵" and a tab a blank.
QString OnOneLine(QString text);

// At most `characters` UTF-16 units of the text, never cutting a surrogate pair, and "…"
// after it when something was cut.
QString CutWithEllipsis(const QString& text, qsizetype characters);

} // namespace wk
