// A Qt 5 text window, for typing tests against the older toolkit's input-method modules:
// it writes its text to a file after every change.
//   wk_qt5_peer FILE TITLE
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit edit;
    edit.setWindowTitle(QString::fromUtf8(argv[2]));
    QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(edit.toPlainText().toUtf8());
    });
    edit.resize(400, 200);
    edit.show();
    return app.exec();
}
