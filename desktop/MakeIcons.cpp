// Draws the program's icon at the sizes of the hicolor theme from its one picture:
//   wk_make_icons <picture.svg> <output folder>
// writes <output folder>/<N>x<N>/apps/<name>.png for each size.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wk_make_icons <picture.svg> <output folder>\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(picture);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "wk_make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString name = QFileInfo(picture).completeBaseName();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const QString folder = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + u'/' + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "wk_make_icons: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    return 0;
}
