#pragma once

#include "cleaner/Removal.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TForm1;
}

namespace wk {

class DesktopFiles;
class DesktopWindows;

// How WakuranClean recognises a running Wakuran: its main window's class and title, and
// the lock every instance holds. They must stay as the program spells them.
inline const QString kWakuranWindowClass = QStringLiteral("TF1_Main");
inline const QString kWakuranTitle = QStringLiteral("Wakuran4");

// WakuranClean's only window: what the removal does, a button to start it and one to
// leave without removing anything.
//
// Its controls come from Unit1.ui: Memo1 the explanation, SpeedButton1 start the removal,
// BB_Can close without removing (Esc too).
class TForm1 final : public QDialog {
    Q_OBJECT

public:
    TForm1(DesktopWindows& windows, DesktopFiles& files, QWidget* parent = nullptr);
    ~TForm1() override;

    // The user's application-data folder for `valueName` ("AppData") with a trailing '/',
    // or an empty text when there is none.
    static QString ReadShellFolder(const QString& valueName);

private:
    void SpeedButton1Click();
    void BB_CanClick();
    bool WakuranRunning();
    RemovalOutcome RemoveWithProgress(const QString& appDataFolder);

    std::unique_ptr<Ui::TForm1> ui;
    DesktopWindows& windows_;
    DesktopFiles& files_;
};

} // namespace wk
