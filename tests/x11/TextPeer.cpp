// A Qt text window run as a separate process by the X11 tests: it writes its text to a
// file after every change, and a marker file when it is asked to close.
//   wk_text_peer --out FILE [--wm-class NAME] [--window-title TEXT] [--hidden] [--desktop-type]
#include "platform/x11/X11Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class Peer : public QPlainTextEdit {
public:
    explicit Peer(QString out) : out_(std::move(out))
    {
        connect(this, &QPlainTextEdit::textChanged, this, &Peer::Save);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QFile marker(out_ + u".closed"_s);
        if (marker.open(QIODevice::WriteOnly))
            marker.write("closed");
        event->accept();
        QCoreApplication::exit(0);
    }

private:
    void Save()
    {
        // No QSaveFile: its sync per keystroke would make the peer the slowest part.
        // A reader that catches a half-written file simply looks again.
        QFile file(out_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(toPlainText().toUtf8());
    }

    QString out_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"wkpeer"_s);
    QCommandLineParser parser;
    parser.addOptions({{u"out"_s, u"file"_s, u"path"_s},
                       {u"wm-class"_s, u"WM_CLASS"_s, u"name"_s},
                       {u"window-title"_s, u"title"_s, u"text"_s},
                       {u"hidden"_s, u"never show the window"_s},
                       {u"desktop-type"_s, u"mark the window as the desktop"_s}});
    parser.process(app);  // (Qt itself takes -title and -name, hence the longer names)

    wk::X11Desktop desktop;
    Peer peer(parser.value(u"out"_s));
    peer.setWindowTitle(parser.isSet(u"window-title"_s) ? parser.value(u"window-title"_s) : u"peer"_s);
    peer.resize(400, 300);
    if (parser.isSet(u"wm-class"_s))
        desktop.SetWindowClass(peer, parser.value(u"wm-class"_s));
    if (parser.isSet(u"desktop-type"_s))
        peer.setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
    if (!parser.isSet(u"hidden"_s)) {
        peer.show();
        peer.activateWindow();
    }
    std::printf("%llu\n", static_cast<unsigned long long>(peer.winId()));
    std::fflush(stdout);
    return QApplication::exec();
}
