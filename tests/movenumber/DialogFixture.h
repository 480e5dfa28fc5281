#pragma once

// The move, renumbering and version dialogs on a real database made from the template,
// with the message boxes and the wait after a move answered by the test.
#include "core/Pause.h"
#include "widgets/Messages.h"
#include "tests/store/StoreFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace wk::test {

inline QApplication& DialogsApp()
{
    static int argc = 1;
    static char name[] = "movenumber_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing Qt down among the other static objects at exit crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class DialogFixture : public StoreTest {
protected:
    DialogFixture()
    {
        DialogsApp();
        Messages().inform = [this](QWidget*, const QString& text, const QString&) { told << text; };
        Messages().error = [this](QWidget*, const QString& text) { errors << text; };
    }
    ~DialogFixture() override { Messages() = saved; }

    // What a user's pick of an item does.
    static void Pick(QComboBox* list, const QString& item)
    {
        const int index = list->findText(item, Qt::MatchExactly);
        ASSERT_GE(index, 0) << item.toStdString();
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }

    MessageBoxes saved = Messages();
    QStringList told;
    QStringList errors;
    std::vector<std::chrono::milliseconds> pauses;
    ScopedPause pause{[this](std::chrono::milliseconds d) { pauses.push_back(d); }};
};

} // namespace wk::test
