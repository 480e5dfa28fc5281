#pragma once

#include <QString>
#include <functional>
#include <optional>

class QCoreApplication;
class QMessageBox;
class QWidget;

namespace wk {

// What a file dialog asks: to save (a new or existing file) or to open one.
struct FileQuestion {
    bool save = false;
    QString folder;
    QString fileName;       // proposed
    QString filter;         // in Qt's form: "Wakuranデータ (*.wkd)"
    QString defaultSuffix;  // without the dot
};

// The answer to a question that may also be withdrawn: はい / いいえ / キャンセル.
enum class Answer { Yes, No, Cancel };

// The program's message boxes and file dialogs, one function each, so tests can answer them.
struct MessageBoxes {
    std::function<void(QWidget* parent, const QString& text, const QString& caption)> inform;
    std::function<bool(QWidget* parent, const QString& text, const QString& caption)> confirm;  // OK / Cancel
    std::function<void(QWidget* parent, const QString& text)> error;
    std::function<bool(QWidget* parent, const QString& text, const QString& caption)> ask;  // Yes / No
    std::function<Answer(QWidget* parent, const QString& text, const QString& caption)> askOrCancel;
    // The chosen file's path; empty when the user cancels.
    std::function<QString(QWidget* parent, const FileQuestion& question)> chooseFile;
};
MessageBoxes& Messages();

// Qt's own texts (button captions, the file dialog) in Japanese; false when the
// translations are not installed, and Qt then speaks English.
bool InstallJapaneseQtTexts(QCoreApplication& app);
// Makes a message box wide enough that the window manager does not cut its title.
void WidenForTitle(QMessageBox& box);

// Runs a handler; the text of the error it ended with, or nothing. Never throws.
std::optional<QString> RunCatching(const std::function<void()>& handler);
// Runs a handler and shows any error in the general error report, so no exception ever
// reaches the event loop.
void ReportErrors(QWidget* parent, const std::function<void()>& handler);
// Runs a handler that must stay silent (the clipboard capture, the timer tick).
void SwallowErrors(const std::function<void()>& handler);

} // namespace wk
