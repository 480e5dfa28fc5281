/*
 * Builds the surroundings of the dialog for each test and takes them down again. The constructor
 * makes the folders, copies the template database and puts recording functions into the shared
 * Messages(); the destructor puts the former ones back. A test prepares files and host.settings,
 * calls open(), then works the controls; the dialog calls back into host, and its messages land in
 * told, errors, asked and questions. The controls are looked up in the dialog, so their accessors
 * need open() first.
 */
#pragma once

// The options dialog on a settings file, conversion files and a database of a temporary
// data folder, with the main window's side recorded and the message boxes and file
// dialogs answered by the test.
#include "widgets/Messages.h"
#include "options/U2_Option.h"
#include "settings/SettingKeys.h"
#include "tests/support/TestFiles.h"
#include "tests/support/FindControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace wk::test {

inline QApplication& OptionsApp()
{
    // QApplication keeps a reference to argc and needs argv for its whole life, so both are
    // static.
    static int argc = 1;
    static char name[] = "options_tests";
    static char* argv[] = {name, nullptr};
    // Set before the application is made, as Qt picks its platform then; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing Qt down among the other static objects at exit crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The main window's side of the dialog, recorded.
struct RecordingHost : OptionHost {
    TActiveSettings settings;
    Folders folders;
    QString pending;
    QList<int> previews;
    QList<int> saved;
    int workClosed = 0;

    // The reference lets the dialog change these settings in place, where the test reads them
    // afterwards.
    TActiveSettings& ActiveSettings() override { return settings; }
    const Folders& FolderPaths() const override { return folders; }
    QString& PendingDbPath() override { return pending; }
    void PreviewOpacity(int alphaBlend) override { previews << alphaBlend; }
    void EnvironmentSaved(int environment) override { saved << environment; }
    void CloseWorkConnection() override { ++workClosed; }
};

class OptionFixture : public testing::Test {
protected:
    OptionFixture()
    {
        OptionsApp();
        host.folders = Folders::Under(dir.path(QStringLiteral("program")), dir.path(QStringLiteral("data")), dir.path(QStringLiteral("documents")));
        // QFile::copy makes no folders, so the target's has to exist first.
        QDir().mkpath(host.folders.DataFolder);
        QDir().mkpath(host.folders.DocumentsFolder);
        QFile::copy(QStringLiteral(WK_DB_TEMPLATE), host.folders.DefaultDbPath);
        // A copy takes over the template's permissions, and the template may be read-only.
        QFile::setPermissions(host.folders.DefaultDbPath, QFile::ReadOwner | QFile::WriteOwner);
        host.settings = ReadStartSettings(profile(), host.folders);
        Messages().inform = [this](QWidget*, const QString& text, const QString&) { told << text; };
        Messages().error = [this](QWidget*, const QString& text) { errors << text; };
        Messages().confirm = [this](QWidget*, const QString& text, const QString&) {
            asked << text;
            return answer;
        };
        // Shares asked and answer with confirm, so a test does not tell the two apart.
        Messages().ask = [this](QWidget*, const QString& text, const QString&) {
            asked << text;
            return answer;
        };
        Messages().chooseFile = [this](QWidget*, const FileQuestion& question) {
            questions.push_back(question);
            return chosen;
        };
    }
    ~OptionFixture() override
    {
        // The dialog goes while its host and the recording functions are still there.
        dialog.reset();
        Messages() = saved;
    }

    ProfileFile profile() const { return ProfileFile(host.folders.IniPath); }
    void open()
    {
        dialog = std::make_unique<TF2_Option>(host);
        dialog->show();
        // A failed ASSERT leaves only open(), and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <class T>
    T* control(const char* name) const
    {
        return test::FindControl<T>(*dialog, name);
    }
    QComboBox* environment() const { return control<QComboBox>("CB_OptNo"); }
    QLineEdit* name() const { return control<QLineEdit>("LE_OptName"); }
    QPushButton* apply() const { return control<QPushButton>("Bt_App"); }
    QPushButton* ok() const { return control<QPushButton>("BB_Ok"); }
    QPushButton* cancelButton() const { return control<QPushButton>("BB_Can"); }
    QTableWidget* table() const { return control<QTableWidget>("VLE_Cnv"); }
    QString status() const { return control<QStatusBar>("StatusBar1")->currentMessage(); }

    // What a user's pick of an environment does.
    void pickEnvironment(int n)
    {
        environment()->setCurrentIndex(n);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice.
        Q_EMIT environment()->activated(n);
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // "(none)" tells a missing key from one stored empty.
    QString key(QStringView section, QStringView name) const { return profile().Find(section, name).value_or(QStringLiteral("(none)")); }

    TempFolder dir;
    RecordingHost host;
    // Copied before the constructor's body replaces the functions.
    MessageBoxes saved = Messages();
    QStringList told, errors, asked;
    bool answer = true;
    std::vector<FileQuestion> questions;
    QString chosen;
    std::unique_ptr<TF2_Option> dialog;
};

} // namespace wk::test
