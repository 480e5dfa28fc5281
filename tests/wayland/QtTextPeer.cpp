// A Qt 6 text window for the Wayland tests: it writes its text to a file after every change.
//   wk_wayland_qt_peer --out FILE
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(u"--out"_s);
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: wk_wayland_qt_peer --out FILE\n");
        return 2;
    }
    const QString out = args[at + 1];
    QPlainTextEdit edit;
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit, [&] {
        // Written in place: a reader that catches a half-written file looks again.
        QFile file(out);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(edit.toPlainText().toUtf8());
    });
    edit.setWindowTitle(u"qt peer"_s);
    edit.resize(400, 300);
    edit.show();
    return QApplication::exec();
}
