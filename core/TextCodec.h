#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace wk {

// Text files other than the database (settings, conversion tables, the log) are kept in
// the locale's character set, the way users' other tools on the desktop expect them.
class TextCodec {
public:
    // A charset name as ICU knows it ("UTF-8", "Shift_JIS", "EUC-JP", ...).
    // An unknown name falls back to UTF-8.
    explicit TextCodec(const QByteArray& charset);

    // The codec of the user's locale (LC_ALL / LC_CTYPE / LANG). A plain ASCII locale
    // counts as UTF-8, since ASCII cannot hold the Japanese texts the program keeps.
    static const TextCodec& Locale();
    static const TextCodec& Utf8();

    QString Decode(QByteArrayView bytes) const;
    QByteArray Encode(QStringView text) const;
    bool IsUtf8() const { return utf8_; }

private:
    QByteArray charset_;
    bool utf8_ = true;
};

// Byte-order marks, as found at the start of a file.
enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE };
ByteOrderMark DetectByteOrderMark(QByteArrayView bytes);
qsizetype ByteOrderMarkSize(ByteOrderMark bom);
QByteArrayView ByteOrderMarkBytes(ByteOrderMark bom);  // empty for None

// UTF-16 units to and from bytes in the given byte order, unit for unit and unchecked, so
// that a file's stray surrogate survives a round trip. An odd last byte is no unit and is
// left out.
QString DecodeUtf16(QByteArrayView bytes, bool littleEndian);
QByteArray EncodeUtf16(QStringView text, bool littleEndian);

// Decodes a whole file: a byte-order mark selects its encoding, else `fallback` is used.
QString DecodeFileText(QByteArrayView bytes, const TextCodec& fallback);

} // namespace wk
