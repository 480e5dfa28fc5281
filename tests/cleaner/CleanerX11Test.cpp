// WakuranClean's running check against a real window of Wakuran's class and title on the
// X server, shown and hidden in the tray, with no instance lock to give it away; then its
// question, a real message box answered with real keys.
#include "cleaner/Unit1.h"
#include "widgets/Messages.h"
#include "tests/x11/X11Support.h"

#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk::test {
namespace {

// Presses `key` on the next message box of this process once the window manager has given
// it the focus; what it read there goes to `question`. The box runs its own event loop, so
// this watches from a timer inside it.
class KeyOnNextBox {
public:
    KeyOnNextBox(X11Desktop& desktop, const QString& key, QString& question)
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, &desktop, key, &question] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer_.stop();
            question = box->text();
            if (Focus(desktop, box->winId()) == 0) {
                box->reject();  // never stuck here: the test finds no answer
                return;
            }
            RunProgram(u"xdotool"_s, {u"key"_s, key});
            // A key that went astray fails the test instead of holding it up for good.
            QTimer::singleShot(std::chrono::seconds(20), box, &QDialog::reject);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

TEST(CleanerOnX, RefusesWhileAWakuranWindowExistsThenAsksBeforeRemoving)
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
        QString question;
        {
            // Should the window be missed, the deletion question is answered いいえ rather than waited on.
            KeyOnNextBox no(desktop, u"Escape"_s, question);
            QTest::mouseClick(start, Qt::LeftButton);
        }
        EXPECT_EQ(question, QString());
        EXPECT_EQ(told, QStringList{u"Wakuran4が動作中です。終了してください。"_s});
        EXPECT_TRUE(QFileInfo::exists(dir.path(u"data/Wakuran/Wakuran.ini"_s)));
    }

    // Once it is gone, the tool asks first: いいえ (Esc) leaves everything, はい (Return,
    // the box's default) sends the data folder to the trash.
    wakuran.reset();
    ASSERT_TRUE(WaitUntil([&] { return desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s) == 0; }));
    told.clear();
    QString question;
    {
        KeyOnNextBox no(desktop, u"Escape"_s, question);
        QTest::mouseClick(start, Qt::LeftButton);
    }
    EXPECT_EQ(question, u"Wakuranのデータを削除します。よろしいですか？"_s);
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path(u"data/Wakuran/Wakuran.ini"_s)));
    EXPECT_TRUE(form.isVisible());

    question.clear();
    {
        KeyOnNextBox yes(desktop, u"Return"_s, question);
        QTest::mouseClick(start, Qt::LeftButton);
    }
    EXPECT_EQ(question, u"Wakuranのデータを削除します。よろしいですか？"_s);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(u"削除しました。"_s)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(dir.path(u"data/Wakuran"_s) + u" をごみ箱へ移しました"_s)) << told[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"data/Wakuran"_s)));
    EXPECT_TRUE(QFileInfo::exists(dir.path(u"data/Trash/files/Wakuran/Wakuran.ini"_s)));
    Messages() = saved;
}

} // namespace
} // namespace wk::test
