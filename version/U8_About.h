#pragma once

#include <QDialog>
#include <QIcon>
#include <memory>

namespace Ui {
class TF8_About;
}

namespace wk {

class DesktopFiles;

// The version dialog: the program's name and file version. A click on its picture shows
// the end of the activity log and trims the log file to it.
//
// Its controls come from U8_About.ui: ProgramIcon the picture, ProductName, Version,
// Memo2 the log's end (hidden until the picture is clicked), BitBtn1 close.
class TF8_About final : public QDialog {
    Q_OBJECT

public:
    TF8_About(DesktopFiles& files, QString logPath, const QIcon& programIcon, QWidget* parent = nullptr);
    ~TF8_About() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void ProgramIconClick();

    std::unique_ptr<Ui::TF8_About> ui;
    DesktopFiles& files_;
    QString logPath_;
};

} // namespace wk
