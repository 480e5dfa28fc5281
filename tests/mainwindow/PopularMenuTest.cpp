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
        u"120 ：  いつもお世話になっております。今後ともよろしくお…"_s,
        u" 35 ：  b"_s, u" 35 ：  c"_s, u"  7 ：  d"_s, u"  1 ：  e"_s, u"  1 ：  f"_s}));
}

// A tab would push the rest of the item into the menu's shortcut column, and a line break
// would make it a row of two lines.
TEST(PopularMenu, LabelsStayOnOneLineAndSayWhenTheyAreCut)
{
    const QString face = u"😀"_s;  // two UTF-16 units
    struct Case {
        const char* name;
        QString label;
        QString shown;
    };
    const Case cases[] = {
        {"a tab", u"名前\t電話"_s, u"名前 電話"_s},
        {"line breaks", u"一\r\n二\n三\r四"_s, u"一↵二↵三↵四"_s},
        {"exactly 24 characters", QString(24, u'x'), QString(24, u'x')},
        {"25 characters", QString(25, u'x'), QString(24, u'x') + u'…'},
        {"a pair across the cut", QString(23, u'x') + face + u'y', QString(23, u'x') + u'…'},
        {"a tab past the cut", QString(24, u'x') + u'\t', QString(24, u'x') + u'…'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopularCaptions({{1, 3, c.label}}), QStringList{u"3 ：  "_s + c.shown});
    }
}

} // namespace
} // namespace wk
