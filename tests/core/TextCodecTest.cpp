/*
 * Pins down the codec by round trips and by exact bytes, since a round trip alone would also pass
 * if encoding and decoding shared one mistake. The cases go from named charsets, through the UTF-8
 * fallback for an unknown name, to whole-file decoding, where a byte order mark outranks the
 * charset given by the caller. The UTF-16 cases use the same text in both byte orders, so the two
 * expected arrays differ just in the order within each pair.
 */
#include "core/TextCodec.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(TextCodec, LegacyJapaneseCharsetsRoundTrip)
{
    const QString text = u"日本語の定型文、ｶﾅ ABC ①"_s;
    for (const char* charset : {"Shift_JIS", "EUC-JP", "UTF-8"}) {
        const TextCodec codec{QByteArray(charset)};
        EXPECT_EQ(codec.Decode(codec.Encode(text)), text) << charset;
    }
    // The bytes are spelled out to prove that real Shift_JIS is written: 日 is 93 FA and 本 is 96
    // 7B.
    EXPECT_EQ(TextCodec("Shift_JIS").Encode(u"日本"), QByteArray("\x93\xfa\x96\x7b"));
}

TEST(TextCodec, UnknownCharsetFallsBackToUtf8)
{
    const TextCodec codec("no-such-charset");
    EXPECT_TRUE(codec.IsUtf8());
    EXPECT_EQ(codec.Encode(u"語"), QByteArray("\xe8\xaa\x9e"));
}

TEST(TextCodec, ByteOrderMarkSelectsTheEncoding)
{
    const TextCodec sjis("Shift_JIS");
    struct Case { QByteArray bytes; QString text; };
    // The UTF-16 entries pass their length because they hold zero bytes; without it QByteArray
    // would stop at the first one and drop the rest of the comma's unit.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF\xE8\xAA\x9E"), u"語"_s},
        {QByteArray("\xFF\xFE\x9E\x8A,\x00", 6), u"語,"_s},
        {QByteArray("\xFE\xFF\x8A\x9E\x00,", 6), u"語,"_s},
        {QByteArray("\x8C\xEA"), u"語"_s},  // no mark: the fallback charset
        {QByteArray(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeFileText(c.bytes, sjis), c.text) << c.bytes.toHex().toStdString();
}

TEST(TextCodec, Utf16UnitsRoundTripInEitherByteOrder)
{
    // An unpaired surrogate is kept as it is: a file's other lines must come back unchanged.
    const QString text = u"語,😀"_s + QChar(0xD800) + u"x"_s;
    // Six units make 12 bytes: 語, the comma, two surrogates for 😀, the lone D800 and x.
    const QByteArray little("\x9E\x8A,\x00\x3D\xD8\x00\xDE\x00\xD8x\x00", 12);
    const QByteArray big("\x8A\x9E\x00,\xD8\x3D\xDE\x00\xD8\x00\x00x", 12);
    EXPECT_EQ(EncodeUtf16(text, true).toHex(' '), little.toHex(' '));
    EXPECT_EQ(EncodeUtf16(text, false).toHex(' '), big.toHex(' '));
    EXPECT_EQ(DecodeUtf16(little, true), text);
    EXPECT_EQ(DecodeUtf16(big, false), text);
    EXPECT_EQ(DecodeUtf16(QByteArray(big + 'z'), false), text) << "an odd last byte is no unit";
    EXPECT_TRUE(EncodeUtf16(QString(), true).isEmpty());

    for (ByteOrderMark bom : {ByteOrderMark::Utf8, ByteOrderMark::Utf16LE, ByteOrderMark::Utf16BE}) {
        EXPECT_EQ(DetectByteOrderMark(ByteOrderMarkBytes(bom)), bom);
        EXPECT_EQ(ByteOrderMarkBytes(bom).size(), ByteOrderMarkSize(bom));
    }
    EXPECT_TRUE(ByteOrderMarkBytes(ByteOrderMark::None).isEmpty());
}

} // namespace
} // namespace wk
