#include "store/TextSplit.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

struct SplitCase {
    QString text;
    QStringList items;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.text.toStdString() << '"'; }

class CommaList : public testing::TestWithParam<SplitCase> {};

TEST_P(CommaList, Splits)
{
    EXPECT_EQ(SplitCommaList(GetParam().text), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommaList, testing::Values(
    SplitCase{u"a,b c"_s, {u"a"_s, u"b"_s, u"c"_s}},
    SplitCase{u"\"a, b\",c"_s, {u"a, b"_s, u"c"_s}},                 // quotes keep commas and blanks
    SplitCase{u"\"say \"\"hi\"\"\""_s, {u"say \"hi\""_s}},           // doubled marks stand for one
    SplitCase{u"  \t\r\na"_s, {u"a"_s}},                               // leading blanks and controls skipped
    SplitCase{u"a , b"_s, {u"a"_s, u"b"_s}},
    SplitCase{u"a,,b"_s, {u"a"_s, QString(), u"b"_s}},
    SplitCase{u"a,"_s, {u"a"_s, QString()}},                           // a trailing comma adds one empty item
    SplitCase{u"a, "_s, {u"a"_s}},
    SplitCase{u",,,"_s, {QString(), QString(), QString(), QString()}},
    SplitCase{QString(), {}},
    SplitCase{u"\"open"_s, {u"open"_s}},                               // an unclosed quote runs to the end
    SplitCase{u"\"ab\"cd,e"_s, {u"ab"_s, u"cd"_s, u"e"_s}},
    SplitCase{u"日,+,2,yyyy年m月d日"_s, {u"日"_s, u"+"_s, u"2"_s, u"yyyy年m月d日"_s}},
    SplitCase{u"a\u0000b"_s, {u"a"_s, u"b"_s}}                         // NUL separates rather than ending the text
));

class Lines : public testing::TestWithParam<SplitCase> {};

TEST_P(Lines, Splits)
{
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lines, testing::Values(
    SplitCase{u"a\r\n\r\nb"_s, {u"a"_s, QString(), u"b"_s}},            // the three-line example: a, empty, b
    SplitCase{u"a\rb\nc\r\n"_s, {u"a"_s, u"b"_s, u"c"_s}},              // CR, LF, CR LF; the last break adds nothing
    SplitCase{u"a\n\r b"_s, {u"a"_s, QString(), u" b"_s}},              // LF CR is two breaks
    SplitCase{u"\r\n"_s, {QString()}},
    SplitCase{QString(), {}},
    SplitCase{u"one, line"_s, {u"one, line"_s}}
));

} // namespace
} // namespace wk
