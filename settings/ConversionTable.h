#pragma once

#include "core/TextCodec.h"

#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace wk {

// One row of a conversion table: every occurrence of `before` becomes `after`.
struct ConversionPair {
    QString before;
    QString after;
    friend bool operator==(const ConversionPair&, const ConversionPair&) = default;
};
using ConversionTable = QList<ConversionPair>;

// A line of a conversion file: "before","after" with inner quotes doubled. On reading,
// fields are split as a comma list; further fields are ignored, and a missing after-text
// (a line of one field, or an empty line) counts as empty.
QString FormatConversionLine(const ConversionPair& pair);
ConversionPair ParseConversionLine(QStringView line);

// How a conversion file is written: its byte-order mark (none: the locale's character
// set) and its line end. A file is saved again in the form it was read in.
struct ConversionFileForm {
    ByteOrderMark bom = ByteOrderMark::None;
    QString lineEnd = QStringLiteral("\r\n");
    friend bool operator==(const ConversionFileForm&, const ConversionFileForm&) = default;
};
struct ConversionFileContents {
    ConversionTable table;
    ConversionFileForm form;
};

// Reads a conversion file; a byte-order mark selects its encoding, else the locale's
// character set. Throws wk::Error when the file is missing or cannot be read, or when
// a symbolic link, FIFO, device or another user's file stands in its place.
ConversionTable ReadConversionFile(const QString& path);
// The same, with the form the file is in (its line end is that of its first line).
ConversionFileContents ReadConversionFileAndForm(const QString& path);
// Whether the file already holds exactly these rows, as read back: writing them would
// change nothing. False when the file is missing or cannot be read.
bool ConversionFileHolds(const QString& path, const ConversionTable& table);
// Replaces the file with one CR LF line per pair, in the locale's character set;
// an empty table is written as one line of two empty fields.
void WriteConversionFile(const QString& path, const ConversionTable& table,
                         const TextCodec& codec = TextCodec::Locale());
// Replaces the file in the given form. A text the encoding cannot hold (a kanji in a
// Latin-1 locale, a lone surrogate in UTF-8) is refused with wk::Error naming it, and the
// file is left as it was: a table is never saved changed.
void WriteConversionFile(const QString& path, const ConversionTable& table, const ConversionFileForm& form);

// A table made ready to apply many times: each row is indexed by a piece of its
// before-text (one character, or the pair of characters least shared with other rows),
// so that a long table costs little on a short text.
class LoadedConversionTable {
public:
    explicit LoadedConversionTable(ConversionTable table);
    // As ApplyConversionPairs.
    QString Apply(QString text) const;

private:
    ConversionTable table_;
    // For each key, the rows' places in the order of application (bottom row first),
    // ascending.
    std::unordered_map<quint32, std::vector<qsizetype>> rowsByKey_;
};

// Applies the table bottom row first: each row replaces, left to right and without
// overlap, the exact occurrences of its before-text in what the rows below it made.
QString ApplyConversionPairs(QString text, const ConversionTable& table);
// The table of a conversion file, read and indexed again only when the file has changed
// since the last call. Throws wk::Error as ReadConversionFile.
std::shared_ptr<const LoadedConversionTable> LoadConversionTable(const QString& path);
// Uses the file as it stands at every call, so a saved table takes effect at once; the
// table is read and indexed again only when the file has changed.
QString ApplyConversionTable(const QString& text, const QString& conversionFile);

} // namespace wk
