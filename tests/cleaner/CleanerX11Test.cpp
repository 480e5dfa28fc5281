// WakuranClean's running check against a real window of Wakuran's class and title on the
// X server, shown and hidden in the tray, with no instance lock to give it away.
#include "cleaner/Unit1.h"
#include "widgets/Messages.h"
#include "tests/x11/X11Support.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk::test {
namespace {

TEST(CleanerOnX, RefusesWhileAWakuranWindowExistsShownOrHidden)
{
    TempFolder dir;
    ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(dir.path(u"data"_s)));
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QDir().mkpath(dir.path(u"data/Wakuran"_s));
    WriteBytes(dir.path(u"data/Wakuran/Wakuran.ini"_s), "[Window]\r\n");
    const MessageBoxes saved = Messages();
    QStringList told;
    Messages().inform = [&](QWidget*, const QString& text, const QString&) { told << text; };

    X11Desktop desktop;
    auto wakuran = std::make_unique<QWidget>();
    wakuran->setWindowTitle(u"Wakuran4"_s);
    wakuran->resize(200, 300);
    desktop.SetWindowClass(*wakuran, u"TF1_Main"_s);
    TForm1 form(desktop, desktop);
    form.show();
    auto* start = form.findChild<QPushButton*>(u"SpeedButton1"_s);

    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        wakuran->setVisible(shown);
        ASSERT_TRUE(WaitUntil([&] { return desktop.IsWindowVisible(wakuran->winId()) == shown; }));
        told.clear();
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_EQ(told, QStringList{u"Wakuran4が動作中です。終了してください。"_s});
        EXPECT_TRUE(QFileInfo::exists(dir.path(u"data/Wakuran/Wakuran.ini"_s)));
    }

    // Once it is gone, the data folder goes to the trash.
    wakuran.reset();
    ASSERT_TRUE(WaitUntil([&] { return desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s) == 0; }));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(told.last(), u"削除しました。"_s);
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"data/Wakuran"_s)));
    EXPECT_TRUE(QFileInfo::exists(dir.path(u"data/Trash/files/Wakuran/Wakuran.ini"_s)));
    Messages() = saved;
}

} // namespace
} // namespace wk::test
