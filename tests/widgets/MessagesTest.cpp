/*
 * Checks two helpers on real Qt widgets: one gives Qt's own buttons and dialogs Japanese captions,
 * the other widens a message box until its title fits. Both tests call App() first, because no
 * widget can be built before the application object exists. It is created on the first call and
 * shared from then on, on a platform that needs no display.
 */
#include "widgets/Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast the call.
    static int argc = 1;
    static char name[] = "widgets_tests";
    static char* argv[] = {name, nullptr};
    // Has to be set before the constructor below, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Qt's own captions are the user's too: はい, いいえ, キャンセル, whatever the locale.
TEST(Messages, QtsOwnButtonsAndFileDialogSpeakJapanese)
{
    App();
    // Comes before the box and the dialog are built, so that their captions are looked up in
    // Japanese.
    ASSERT_TRUE(InstallJapaneseQtTexts(App())) << "Qt's Japanese translations are not installed";
    QMessageBox box(QMessageBox::Question, u"確認"_s, u"変更を保存しますか？"_s,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
    struct Case {
        QMessageBox::StandardButton button;
        QString caption;
    };
    for (const Case& c : {Case{QMessageBox::Yes, u"はい"_s}, Case{QMessageBox::No, u"いいえ"_s},
                          Case{QMessageBox::Cancel, u"キャンセル"_s}, Case{QMessageBox::Ok, u"OK"_s}}) {
        // Only the start is compared, since a translated caption may end in a shortcut mark, as in
        // はい(&Y).
        EXPECT_TRUE(box.button(c.button)->text().startsWith(c.caption)) << box.button(c.button)->text().toStdString();
    }
    QFileDialog dialog(nullptr, QString(), QString(), u"Wakuranデータ (*.wkd)"_s);
    // A native dialog would have no QPushButton children to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QStringList captions;
    for (const QPushButton* button : buttons)
        captions << button->text();
    EXPECT_TRUE(captions.join(u'|').contains(u"保存"_s)) << captions.join(u'|').toStdString();
}

// The window manager cuts a title longer than its box; the box is made wide enough.
TEST(Messages, ABoxIsAtLeastAsWideAsItsTitle)
{
    App();
    const QString title = u"Wakuran動作環境設定 — とても長い題名のある確認の箱"_s;
    QMessageBox box(QMessageBox::Information, title, u"OK"_s, QMessageBox::Ok);
    WidenForTitle(box);
    box.show();
    QApplication::processEvents();
    EXPECT_GT(box.width(), QFontMetrics(QApplication::font()).horizontalAdvance(title));
    box.hide();
}

} // namespace
} // namespace wk
