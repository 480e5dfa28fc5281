#include "core/Error.h"
#include "settings/ConversionTable.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

struct ApplyCase {
    const char* name;
    ConversionTable table;  // top row first
    QString text;
    QString expected;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class ApplyPairs : public testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyPairs, Converts)
{
    EXPECT_EQ(ApplyConversionPairs(GetParam().text, GetParam().table), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyPairs, testing::Values(
    ApplyCase{"bottom row first", {{u"a"_s, u"b"_s}, {u"b"_s, u"c"_s}}, u"ab"_s, u"bc"_s},
    ApplyCase{"no loop on a growing text", {{u"a"_s, u"aa"_s}}, u"aaa"_s, u"aaaaaa"_s},
    ApplyCase{"exact letter case", {{u"abc"_s, u"x"_s}}, u"ABC abc"_s, u"ABC x"_s},
    ApplyCase{"exact width", {{u"ABC"_s, u"x"_s}}, u"ＡＢＣ"_s, u"ＡＢＣ"_s},
    ApplyCase{"no overlap", {{u"aa"_s, u"b"_s}}, u"aaa"_s, u"ba"_s},
    ApplyCase{"no overlap, rare letter inside", {{u"aba"_s, u"x"_s}}, u"ababa"_s, u"xba"_s},
    ApplyCase{"match found by a later letter", {{u"aab"_s, u"x"_s}}, u"aaab aab"_s, u"ax x"_s},
    ApplyCase{"before-text longer than the text", {{u"abcd"_s, u"x"_s}}, u"abc"_s, u"abc"_s},
    ApplyCase{"empty before-text does nothing", {{QString(), u"x"_s}}, u"abc"_s, u"abc"_s},
    ApplyCase{"empty table", {}, u"abc"_s, u"abc"_s},
    ApplyCase{"Japanese", {{u"株式会社"_s, u"(株)"_s}}, u"株式会社ワク"_s, u"(株)ワク"_s},
    // Rows above see what the rows below made, including what arises across the ends of
    // an inserted text, or where an empty after-text joins its neighbours.
    ApplyCase{"match made across the left end", {{u"xy"_s, u"!"_s}, {u"b"_s, u"y"_s}}, u"xb"_s, u"!"_s},
    ApplyCase{"match made across the right end", {{u"yz"_s, u"!"_s}, {u"b"_s, u"y"_s}}, u"bz"_s, u"!"_s},
    ApplyCase{"match made inside an after-text", {{u"pq"_s, u"!"_s}, {u"b"_s, u"pq"_s}}, u"b"_s, u"!"_s},
    ApplyCase{"match made by a deletion", {{u"ac"_s, u"!"_s}, {u"b"_s, QString()}}, u"abc"_s, u"!"_s},
    ApplyCase{"a letter new to the text", {{u"y"_s, u"!"_s}, {u"b"_s, u"y"_s}}, u"b"_s, u"!"_s},
    ApplyCase{"rows below never see what rows above make", {{u"b"_s, u"c"_s}, {u"c"_s, u"d"_s}}, u"bc"_s, u"cd"_s},
    ApplyCase{"a removed text stays removed", {{u"ab"_s, u"!"_s}, {u"ab"_s, u"x"_s}}, u"ab"_s, u"x"_s},
    ApplyCase{"same key, later row", {{u"abc"_s, u"1"_s}, {u"abd"_s, u"2"_s}}, u"abc abd"_s, u"1 2"_s},
    ApplyCase{"surrogate pairs", {{u"😀x"_s, u"y"_s}, {u"a"_s, u"😀"_s}}, u"ax"_s, u"y"_s}
));

// The rows applied one by one over the whole text, as plain replacing does: what the
// indexed application must equal.
QString ApplyOneByOne(QString text, const ConversionTable& table)
{
    for (auto pair = table.crbegin(); pair != table.crend(); ++pair) {
        if (!pair->before.isEmpty())
            text.replace(pair->before, pair->after);
    }
    return text;
}

TEST(ApplyPairsAtRandom, MatchesRowByRowReplacing)
{
    // Few letters, so that rows often match, overlap and make matches for each other.
    QRandomGenerator random(20240520);
    auto word = [&](int maxLength) {
        QString w;
        const int length = random.bounded(maxLength + 1);
        for (int i = 0; i < length; ++i)
            w += QChar(u"abc語"[random.bounded(4)]);
        return w;
    };
    for (int round = 0; round < 2000; ++round) {
        ConversionTable table;
        for (int rows = random.bounded(12); rows > 0; --rows)
            table.append({word(3), word(3)});
        const QString text = word(30);
        ASSERT_EQ(ApplyConversionPairs(text, table), ApplyOneByOne(text, table)) << "round " << round;
    }
}

TEST(ConversionFile, LinesQuoteAndParse)
{
    EXPECT_EQ(FormatConversionLine({u"abc"_s, u"xyz"_s}), u"\"abc\",\"xyz\""_s);
    EXPECT_EQ(FormatConversionLine({u"say \"hi\""_s, u"a,b"_s}), u"\"say \"\"hi\"\"\",\"a,b\""_s);

    struct Case { QString line; ConversionPair pair; };
    const Case cases[] = {
        {u"\"a\",\"b\",\"ignored\""_s, {u"a"_s, u"b"_s}},
        {u"abc,xyz"_s, {u"abc"_s, u"xyz"_s}},
        {u"\"only\""_s, {u"only"_s, QString()}},  // one field: the after-text is empty
        {QString(), {}},
        {u"two words,x"_s, {u"two"_s, u"words"_s}},  // an unquoted field ends at a blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseConversionLine(c.line), c.pair) << c.line.toStdString();
}

TEST(ConversionFile, TableSurvivesSaveAndLoad)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran1.cnv"_s);
    const ConversionTable table = {
        {u"a,b"_s, u"\"q\""_s}, {u" blank "_s, u""_s}, {u"全角，カンマ"_s, u"日本語"_s}, {QString(), u"x"_s}};
    WriteConversionFile(path, table, TextCodec("Shift_JIS"));
    EXPECT_TRUE(test::ReadBytes(path).startsWith("\"a,b\",\"\"\"q\"\"\"\r\n"));
    EXPECT_EQ(ReadConversionFile(path).size(), table.size());

    // Read back through the Shift_JIS bytes by way of a UTF-16 mark, which selects the encoding.
    const QString text = TextCodec("Shift_JIS").Decode(test::ReadBytes(path));
    QByteArray utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    test::WriteBytes(path, utf16);
    EXPECT_EQ(ReadConversionFile(path), table);
}

TEST(ConversionFile, EmptyTableIsOneEmptyPairThatChangesNothing)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.cnv"_s);
    WriteConversionFile(path, {});
    EXPECT_EQ(test::ReadBytes(path), QByteArray("\"\",\"\"\r\n"));
    EXPECT_EQ(ReadConversionFile(path), ConversionTable({{}}));
    EXPECT_EQ(ApplyConversionTable(u"abc"_s, path), u"abc"_s);
}

TEST(ConversionFile, ApplyReadsTheFileAtEveryUse)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.cnv"_s);
    EXPECT_THROW(ApplyConversionTable(u"abc"_s, path), Error) << "a missing file is unreadable";
    test::WriteBytes(path, "\"a\",\"b\"\r\n\"b\",\"c\"\r\n");
    EXPECT_EQ(ApplyConversionTable(u"ab"_s, path), u"bc"_s);
    test::WriteBytes(path, "\"a\",\"z\"\n");
    EXPECT_EQ(ApplyConversionTable(u"ab"_s, path), u"zb"_s);
}

// A table is read and indexed again only when its file changed; every change is seen,
// even one that keeps the size and comes within the same clock tick.
TEST(ConversionFile, TableIsReusedUntilTheFileChanges)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.cnv"_s);
    auto dateBack = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    };

    test::WriteBytes(path, "\"a\",\"b\"\r\n");
    dateBack();
    const auto first = LoadConversionTable(path);
    EXPECT_EQ(LoadConversionTable(path), first) << "an unchanged file is not read again";
    EXPECT_EQ(ApplyConversionTable(u"a"_s, path), u"b"_s);

    // Same size, rewritten in place, then dated back to the same moment.
    test::WriteBytes(path, "\"a\",\"c\"\r\n");
    dateBack();
    EXPECT_EQ(ApplyConversionTable(u"a"_s, path), u"c"_s);

    // Same size, replaced by another file, dated back the same.
    const QString other = dir.path(u"other.cnv"_s);
    test::WriteBytes(other, "\"a\",\"d\"\r\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    dateBack();
    EXPECT_EQ(ApplyConversionTable(u"a"_s, path), u"d"_s);

    // Rewritten quickly, one after the other, at the same size.
    for (const char* after : {"e", "f", "g", "h"}) {
        test::WriteBytes(path, QByteArray("\"a\",\"") + after + "\"\r\n");
        EXPECT_EQ(ApplyConversionTable(u"a"_s, path), QString::fromLatin1(after));
    }

    // A table used elsewhere in between does not stand in for this one.
    const QString second = dir.path(u"second.cnv"_s);
    test::WriteBytes(second, "\"a\",\"z\"\r\n");
    EXPECT_EQ(ApplyConversionTable(u"a"_s, second), u"z"_s);
    EXPECT_EQ(ApplyConversionTable(u"a"_s, path), u"h"_s);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_THROW(ApplyConversionTable(u"a"_s, path), Error) << "a removed table is not used from memory";
}

TEST(ConversionFile, IsSavedAgainInTheEncodingAndLineEndsItWasReadIn)
{
    test::TempFolder dir;
    const QString path = dir.path(u"table.cnv"_s);
    const ConversionTable table = {{u"前"_s, u"後, \"引用\""_s}, {QString(1000000, u'長'), u"x"_s},
                                   {u"a"_s + QChar(0xD800), u"lone"_s}};
    struct Case {
        const char* name;
        ConversionFileForm form;
        QByteArray start;
    };
    const Case cases[] = {
        {"UTF-16LE, LF", {ByteOrderMark::Utf16LE, u"\n"_s}, QByteArray("\xFF\xFE\"\0", 4)},
        {"UTF-16BE, CR LF", {ByteOrderMark::Utf16BE, u"\r\n"_s}, QByteArray("\xFE\xFF\0\"", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteConversionFile(path, table, c.form);
        EXPECT_TRUE(test::ReadBytes(path).startsWith(c.start));
        const ConversionFileContents read = ReadConversionFileAndForm(path);
        EXPECT_EQ(read.table, table);
        EXPECT_EQ(read.form, c.form);
    }
    // Ten thousand rows, UTF-8 with its mark.
    ConversionTable many;
    for (int i = 0; i < 10000; ++i)
        many.append({u"語%1"_s.arg(i), u"\"%1\",%1"_s.arg(i)});
    WriteConversionFile(path, many, {ByteOrderMark::Utf8, u"\r"_s});
    EXPECT_EQ(ReadConversionFileAndForm(path).table, many);
    EXPECT_EQ(ReadConversionFileAndForm(path).form, (ConversionFileForm{ByteOrderMark::Utf8, u"\r"_s}));
}

TEST(ConversionFile, WhatTheEncodingCannotHoldIsRefusedAndTheFileKept)
{
    test::TempFolder dir;
    const QString path = dir.path(u"table.cnv"_s);
    test::WriteBytes(path, "\"old\",\"table\"\r\n");
    // UTF-8 holds no lone surrogate.
    EXPECT_THROW(WriteConversionFile(path, {{u"ok"_s, u"fine"_s}, {u"a"_s + QChar(0xDC00), u"b"_s}},
                                     ConversionFileForm{ByteOrderMark::Utf8, u"\r\n"_s}),
                 Error);
    EXPECT_EQ(test::ReadBytes(path), "\"old\",\"table\"\r\n");
}

} // namespace
} // namespace wk
