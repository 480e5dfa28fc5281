/*
 * Defines which texts count as integers: the whole text has to fit the grammar and the range, or
 * there is no value at all. Each row is put to both the reader and the yes-or-no check, so the two
 * cannot drift apart. A separate test narrows the range to 32 bits, the width used for date
 * offsets.
 */
#include "Cases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

struct IntCase {
    QString text;
    std::optional<qint64> value; // nullopt: does not read as a 64-bit integer
};

// Quotes around the text make blanks at either end visible in a failure message.
void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.text.toStdString() << '"'; }

class IntText : public testing::TestWithParam<IntCase> {};

TEST_P(IntText, ReadsWholeTextOrNothing)
{
    EXPECT_EQ(ReadIntText(GetParam().text), GetParam().value);
    // The expected answer is derived from the same row, so a row without a value must be refused
    // here as well.
    EXPECT_EQ(IsIntText(GetParam().text), GetParam().value.has_value());
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Accepted are leading blanks, one optional sign and then decimal digits, or hex digits after $, x
// or 0x; -$10 is therefore -16. A tab, a trailing blank and full-width digits are refused. The
// limits are tested one step to each side, and $8000000000000000 has to fail rather than wrap
// round to the smallest negative value.
INSTANTIATE_TEST_SUITE_P(Cases, IntText, testing::Values(
    IntCase{u"0"_s, 0}, IntCase{u"123"_s, 123}, IntCase{u"007"_s, 7},
    IntCase{u"+5"_s, 5}, IntCase{u"-5"_s, -5}, IntCase{u"   12"_s, 12}, IntCase{u"  -12"_s, -12},
    IntCase{u"$FF"_s, 255}, IntCase{u"x1f"_s, 31}, IntCase{u"X1F"_s, 31}, IntCase{u"0x10"_s, 16},
    IntCase{u"0XaB"_s, 171}, IntCase{u"-$10"_s, -16}, IntCase{u"+0x1"_s, 1},
    IntCase{u"9223372036854775807"_s, kMax}, IntCase{u"-9223372036854775808"_s, kMin},
    IntCase{u"$7FFFFFFFFFFFFFFF"_s, kMax},
    // not integers
    IntCase{QString(), std::nullopt}, IntCase{u" "_s, std::nullopt}, IntCase{u"+"_s, std::nullopt},
    IntCase{u"12 "_s, std::nullopt}, IntCase{u"1 2"_s, std::nullopt}, IntCase{u"12a"_s, std::nullopt},
    IntCase{u"++5"_s, std::nullopt}, IntCase{u"+-5"_s, std::nullopt}, IntCase{u"- 5"_s, std::nullopt},
    IntCase{u"$"_s, std::nullopt}, IntCase{u"0x"_s, std::nullopt}, IntCase{u"x"_s, std::nullopt},
    IntCase{u"$G"_s, std::nullopt}, IntCase{u"1e3"_s, std::nullopt}, IntCase{u"1.0"_s, std::nullopt},
    IntCase{u"\t5"_s, std::nullopt}, IntCase{u"１２"_s, std::nullopt},
    IntCase{u"9223372036854775808"_s, std::nullopt}, IntCase{u"-9223372036854775809"_s, std::nullopt},
    IntCase{u"$8000000000000000"_s, std::nullopt}, IntCase{u"99999999999999999999999"_s, std::nullopt}
));

TEST(IntText, OffsetReadsAsThirtyTwoBits)
{
    EXPECT_EQ(ReadIntText(u"2147483647", 32), 2147483647);
    // The lower limit reaches one further than the upper one, so the sign has to be taken into
    // account before the range is judged.
    EXPECT_EQ(ReadIntText(u"-2147483648", 32), -2147483648LL);
    EXPECT_EQ(ReadIntText(u"2147483648", 32), std::nullopt);
    // This is 4294967295; it must be refused and not read as the bit pattern of -1.
    EXPECT_EQ(ReadIntText(u"$FFFFFFFF", 32), std::nullopt);
}

} // namespace
} // namespace wk
