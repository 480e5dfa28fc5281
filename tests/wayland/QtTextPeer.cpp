// A Qt 6 text window for the Wayland tests: it writes its text to a file after every change
// and, given --copy, copies the bytes of a file at the first key it gets (the desktop takes
// a copy only with the serial of some input, and Qt's is its last key's), marked secret as
// password managers do with --secret.
//   wk_wayland_qt_peer --out FILE [--copy FILE] [--secret]
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(u"--out"_s);
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: wk_wayland_qt_peer --out FILE [--copy FILE] [--secret]\n");
        return 2;
    }
    const QString out = args[at + 1];
    const qsizetype copyAt = args.indexOf(u"--copy"_s);
    const QString copyFrom = copyAt >= 0 && copyAt + 1 < args.size() ? args[copyAt + 1] : QString();
    const bool secret = args.contains(u"--secret"_s);

    QPlainTextEdit edit;
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit, [&] {
        // Written in place: a reader that catches a half-written file looks again.
        QFile file(out);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(edit.toPlainText().toUtf8());
    });
    // Copies at the first key, which the window still handles as usual.
    class CopyAtFirstKey final : public QObject {
    public:
        CopyAtFirstKey(QString from, bool secret) : from_(std::move(from)), secret_(secret) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (done_ || event->type() != QEvent::KeyPress)
                return false;
            done_ = true;
            QFile file(from_);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(from_));
                return false;
            }
            auto* data = new QMimeData;
            data->setText(QString::fromUtf8(file.readAll()));
            if (secret_)
                data->setData(u"x-kde-passwordManagerHint"_s, "secret");
            QGuiApplication::clipboard()->setMimeData(data);
            return false;
        }

    private:
        QString from_;
        bool secret_;
        bool done_ = false;
    };
    CopyAtFirstKey copier(copyFrom, secret);
    if (!copyFrom.isEmpty())
        app.installEventFilter(&copier);
    edit.setWindowTitle(u"qt peer"_s);
    edit.resize(400, 300);
    edit.show();
    return QApplication::exec();
}
