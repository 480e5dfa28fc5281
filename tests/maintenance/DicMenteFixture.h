#pragma once

// The maintenance dialog driven through its controls on a real database made from the
// template, with the desktop's sound recorded and the message boxes and the wait after a
// write answered by the test.
#include "core/Pause.h"
#include "maintenance/U3_DicMente.h"
#include "widgets/Messages.h"
#include "platform/fake/FakeFiles.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/FindControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

namespace wk::test {

inline QApplication& MaintenanceApp()
{
    static int argc = 1;
    static char name[] = "maintenance_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing Qt down among the other static objects at exit crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class DicMenteFixture : public StoreTest {
protected:
    DicMenteFixture()
    {
        MaintenanceApp();
        Messages().inform = [this](QWidget*, const QString& text, const QString&) { informed << text; };
        Messages().error = [this](QWidget*, const QString& text) { errors << text; };
        // A question no test expected fails it: moving about without an edit asks nothing.
        Messages().askOrCancel = [this](QWidget*, const QString& text, const QString&) {
            asked << text;
            if (!answer) {
                ADD_FAILURE() << "an unexpected question: " << text.toStdString();
                return Answer::Cancel;
            }
            return *answer;
        };
    }
    ~DicMenteFixture() override
    {
        dialog.reset();
        Messages() = saved;
    }

    // The dialog made and shown, on its first page.
    void openDialog()
    {
        dialog = std::make_unique<TF3_DicMente>(files, dm, [this] { return connectionString; },
                                                [this] { return split; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        calls0 = files.calls.size();
    }
    void openPage(int page)
    {
        openDialog();
        tabs()->setCurrentIndex(page);
        ASSERT_EQ(tabs()->currentIndex(), page);
    }

    void phrase(const QString& dic, const QString& cate, int seqNo, const QString& text, const QString& yomi,
                bool timeFlg = false, bool delFlg = false)
    {
        InsertStrTxt(dm, {0, dic, cate, seqNo, text, yomi, timeFlg, delFlg}, {});
    }

    template <class T>
    T* control(const char* name) const
    {
        return test::FindControl<T>(*dialog, name);
    }
    QTabWidget* tabs() const { return control<QTabWidget>("PC_Dic"); }

    // Japanese arrives committed by the input method, a whole text at once.
    static void commit(QWidget* editor, const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(editor, &event);
    }
    void type(QLineEdit* editor, const QString& text)
    {
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        commit(editor, text);
    }
    void type(QPlainTextEdit* editor, const QString& text)
    {
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        commit(editor, text);
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // What a user's pick of an item does; the list's current index alone is no pick.
    void pick(QComboBox* list, const QString& item)
    {
        const int index = list->findText(item, Qt::MatchExactly);
        ASSERT_GE(index, 0) << item.toStdString();
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }
    static QStringList items(const QComboBox* list)
    {
        QStringList all;
        for (int i = 0; i < list->count(); ++i)
            all << list->itemText(i);
        return all;
    }
    static int currentRow(const QTableView* grid) { return grid->currentIndex().row(); }
    static void goToRow(QTableView* grid, int row) { grid->setCurrentIndex(grid->model()->index(row, 0)); }
    static QString shown(const QTableView* grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }
    QStringList sounds() const { return files.calls.mid(calls0); }

    MessageBoxes saved = Messages();
    QStringList informed;
    QStringList errors;
    QStringList asked;
    std::optional<Answer> answer;  // how the test answers はい / いいえ / キャンセル
    std::vector<std::chrono::milliseconds> pauses;
    ScopedPause pause{[this](std::chrono::milliseconds d) { pauses.push_back(d); }};
    FakeFiles files;
    SplitMode split;
    qsizetype calls0 = 0;
    std::unique_ptr<TF3_DicMente> dialog;
};

} // namespace wk::test
