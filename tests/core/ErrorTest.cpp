/*
 * Runs ForUser over a table of error texts and compares each result with the exact wording
 * expected.
 */
#include "core/Error.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(ForUser, EnglishFromTheEngineOrTheSystemGetsAJapaneseSentenceAndStays)
{
    struct Case {
        QString error;
        QString shown;
    };
    // Database errors get Japanese sentences in front, with the English kept on its own line.
    // Where a Japanese text ends in a system reason, only that reason is translated: "Permission
    // denied" moves into brackets behind its translation, and the path stays as it was.
    const Case cases[] = {
        {u"database is locked (/home/u/Wakuran.wkd)"_s,
         u"データベースまたはファイルを読み書きできませんでした。ほかのプログラムがデータベースを使用中です。\n"
         u"database is locked (/home/u/Wakuran.wkd)"_s},
        {u"database disk image is malformed"_s,
         u"データベースまたはファイルを読み書きできませんでした。データベースファイルが壊れています。\n"
         u"database disk image is malformed"_s},
        {u"/home/u/Wakuran.cnv に書き込めません: Permission denied"_s,
         u"/home/u/Wakuran.cnv に書き込めません: アクセスが許可されていません（Permission denied）"_s},
        {u"/media/x に書き込めません: No space left on device"_s,
         u"/media/x に書き込めません: ディスクの空きが足りません（No space left on device）"_s},
        // Ours already, or unknown: as they are.
        {u"登録語が未入力です"_s, u"登録語が未入力です"_s},
        {u"something unforeseen"_s, u"something unforeseen"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForUser(c.error), c.shown) << c.error.toStdString();
}

} // namespace
} // namespace wk
