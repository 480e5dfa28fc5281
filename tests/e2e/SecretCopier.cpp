// Copies a text the way password managers do, marked secret, and keeps owning the
// clipboard until it is ended.   wk_secret_copier TEXT
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    auto* data = new QMimeData;
    data->setText(QString::fromLocal8Bit(argv[1]));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->setMimeData(data);
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
