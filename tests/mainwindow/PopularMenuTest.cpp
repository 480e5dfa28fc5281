#include "mainwindow/PopularMenu.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(PopularMenu, CountsAlignOnTheRightAndLabelsAreCut)
{
    const QList<PopularRow> rows = {
        {1, 120, u"いつもお世話になっております。今後ともよろしくお願いいたします。"_s},
        {2, 35, u"b"_s}, {3, 35, u"c"_s}, {4, 7, u"d"_s}, {5, 1, u"e"_s}, {6, 1, u"f"_s},
    };
    EXPECT_EQ(PopularCaptions(rows), QStringList({
        u"120 ：  いつもお世話になっております。今後ともよろしくお"_s,
        u" 35 ：  b"_s, u" 35 ：  c"_s, u"  7 ：  d"_s, u"  1 ：  e"_s, u"  1 ：  f"_s}));
}

} // namespace
} // namespace wk
