#include "core/Error.h"
#include "settings/ConversionTable.h"
#include "tests/support/TestFiles.h"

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
    ApplyCase{"Japanese", {{u"株式会社"_s, u"(株)"_s}}, u"株式会社ワク"_s, u"(株)ワク"_s}
));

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
    const QString text = TextCodec("Shift_JIS").decode(test::ReadBytes(path));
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

} // namespace
} // namespace wk
