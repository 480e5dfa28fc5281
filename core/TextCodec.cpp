/*
 * Converts text between bytes and QString, using Qt for UTF-8, ICU for other charsets and its own
 * loops for UTF-16. DecodeFileText ties these together: a byte-order mark picks the decoder and is
 * cut off, and without one the caller's codec decides. A TextCodec keeps just a charset name and a
 * flag, and opens a new converter for each conversion, so no conversion state passes from one call
 * to the next.
 */
#include "core/TextCodec.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>

#include <memory>
#include <vector>

namespace wk {
namespace {

using ConverterPtr = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

ConverterPtr OpenConverter(const QByteArray& charset)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset.constData(), &status);
    // A failed open yields an empty pointer, which callers test; unique_ptr does not call
    // ucnv_close on null.
    if (U_FAILURE(status))
        converter = nullptr;
    return ConverterPtr(converter, &ucnv_close);
}

bool IsUtf8Name(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    return lower == "utf-8" || lower == "utf8";
}

QByteArray LocaleCharset()
{
    // Ask without touching the process-wide locale, which Qt and others own.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return QByteArrayLiteral("UTF-8");
    // Copied into a QByteArray before freelocale, since the returned text may belong to the locale
    // object.
    QByteArray codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    const QByteArray lower = codeset.toLower();
    if (codeset.isEmpty() || lower == "ansi_x3.4-1968" || lower == "ascii" || lower == "us-ascii")
        return QByteArrayLiteral("UTF-8");
    return codeset;
}

} // namespace

TextCodec::TextCodec(const QByteArray& charset)
    : charset_(charset), utf8_(IsUtf8Name(charset))
{
    // Opens a converter just to test the name. On failure the name and the flag change together,
    // so IsUtf8 tells the encoding really used.
    if (!utf8_ && !OpenConverter(charset_)) {
        charset_ = QByteArrayLiteral("UTF-8");
        utf8_ = true;
    }
}

const TextCodec& TextCodec::Locale()
{
    // Built on the first call and kept, so a later change to the locale variables has no effect.
    static const TextCodec codec(LocaleCharset());
    return codec;
}

const TextCodec& TextCodec::Utf8()
{
    static const TextCodec codec(QByteArrayLiteral("UTF-8"));
    return codec;
}

QString TextCodec::Decode(QByteArrayView bytes) const
{
    if (utf8_ || bytes.isEmpty())
        return QString::fromUtf8(bytes);
    ConverterPtr converter = OpenConverter(charset_);
    if (!converter)
        return QString::fromUtf8(bytes);
    UErrorCode status = U_ZERO_ERROR;
    // No legacy charset yields more UTF-16 units than bytes, plus room for a replacement.
    std::vector<UChar> buffer(static_cast<size_t>(bytes.size()) * 2 + 2);
    const int32_t length = ucnv_toUChars(converter.get(), buffer.data(), static_cast<int32_t>(buffer.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // A failed conversion falls back to reading the same bytes as UTF-8, so the caller gets a text
    // and no error.
    if (U_FAILURE(status))
        return QString::fromUtf8(bytes);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

QByteArray TextCodec::Encode(QStringView text) const
{
    if (utf8_ || text.isEmpty())
        return text.toUtf8();
    ConverterPtr converter = OpenConverter(charset_);
    if (!converter)
        return text.toUtf8();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto sourceLength = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    // A first pass without a buffer only measures. ICU reports the overflow as an error while
    // returning the length needed, so that status is expected here.
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, sourceLength, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text.toUtf8();
    QByteArray out(needed, Qt::Uninitialized);
    // Must be reset: ICU functions do nothing when handed a status that already holds a failure.
    status = U_ZERO_ERROR;
    // The array has no room for a terminator beyond `needed`; ICU answers that with a warning, not
    // a failure.
    ucnv_fromUChars(converter.get(), out.data(), needed, source, sourceLength, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return text.toUtf8();
    return out;
}

ByteOrderMark DetectByteOrderMark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return ByteOrderMark::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return ByteOrderMark::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return ByteOrderMark::Utf16BE;
    return ByteOrderMark::None;
}

qsizetype ByteOrderMarkSize(ByteOrderMark bom)
{
    return ByteOrderMarkBytes(bom).size();
}

QByteArrayView ByteOrderMarkBytes(ByteOrderMark bom)
{
    switch (bom) {
    case ByteOrderMark::Utf8: return "\xEF\xBB\xBF";
    case ByteOrderMark::Utf16LE: return "\xFF\xFE";
    case ByteOrderMark::Utf16BE: return "\xFE\xFF";
    case ByteOrderMark::None: break;
    }
    return {};
}

QString DecodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    // Halving rounds down, so 5 bytes give 2 units, matching the loop's bound.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    // Read as unsigned, since a signed byte of 0x80 or more would extend its sign and spoil the
    // combined unit.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned lo = littleEndian ? data[i] : data[i + 1];
        const unsigned hi = littleEndian ? data[i + 1] : data[i];
        // Little-endian bytes 42 30 give lo 0x42 and hi 0x30, so the unit is 0x3042, あ.
        out[i / 2] = static_cast<char16_t>((hi << 8) | lo);
    }
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool littleEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const char lo = static_cast<char>(unit & 0xFF);
        const char hi = static_cast<char>(unit >> 8);
        // The reverse of DecodeUtf16: 0x3042 is written as 42 30 in little-endian order and 30 42
        // in big-endian.
        out[2 * i] = littleEndian ? lo : hi;
        out[2 * i + 1] = littleEndian ? hi : lo;
    }
    return bytes;
}

QString DecodeFileText(QByteArrayView bytes, const TextCodec& fallback)
{
    const ByteOrderMark bom = DetectByteOrderMark(bytes);
    // Without a mark the size is 0, so the body is the whole input. With one, the mark never
    // reaches the decoded text.
    const QByteArrayView body = bytes.sliced(ByteOrderMarkSize(bom));
    switch (bom) {
    case ByteOrderMark::Utf8: return QString::fromUtf8(body);
    case ByteOrderMark::Utf16LE: return DecodeUtf16(body, true);
    case ByteOrderMark::Utf16BE: return DecodeUtf16(body, false);
    case ByteOrderMark::None: break;
    }
    return fallback.Decode(body);
}

} // namespace wk
