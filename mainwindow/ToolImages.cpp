/*
 * Paints the program's icons at run time. ToolImage picks a character and colour from a table and
 * Draw sets it in white on a rounded square; TrayImage renders an SVG resource instead. Both use
 * QPixmap, so the QGuiApplication must exist before they are called, and both paint afresh at each
 * call.
 */
#include "mainwindow/ToolImages.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace wk {
namespace {

struct Glyph {
    const char16_t* text;
    QColor color;
};

// In the order of ToolPicture.
const Glyph kGlyphs[] = {
    {u"貼", QColor(0x2e, 0x7d, 0x32)}, {u"⏎", QColor(0x15, 0x65, 0xc0)}, {u"⇥", QColor(0x15, 0x65, 0xc0)},
    {u"辞", QColor(0x6a, 0x1b, 0x9a)}, {u"?", QColor(0x00, 0x83, 0x8f)}, {u"隠", QColor(0x54, 0x6e, 0x7a)},
    {u"終", QColor(0xc6, 0x28, 0x28)}, {u"1", QColor(0xef, 0x6c, 0x00)}, {u"複", QColor(0xef, 0x6c, 0x00)},
    {u",", QColor(0xef, 0x6c, 0x00)}, {u"設", QColor(0x45, 0x5a, 0x64)}, {u"消", QColor(0xad, 0x14, 0x57)},
};

QIcon Draw(const QString& text, const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

} // namespace

// Erase has to stay the last enumerator for this to hold: its value 11 asks for 12 glyphs. A
// changed order would pass unnoticed.
static_assert(std::size(kGlyphs) == static_cast<size_t>(ToolPicture::Erase) + 1, "one glyph per picture");

QIcon ToolImage(ToolPicture picture)
{
    const Glyph& glyph = kGlyphs[static_cast<size_t>(picture)];
    return Draw(QString::fromUtf16(glyph.text), glyph.color);
}

QIcon TrayImage()
{
    // The picture the menu entry and the icon theme show, drawn at the tray's sizes.
    QSvgRenderer picture(QStringLiteral(":/org.wakuran.Wakuran.svg"));
    QIcon icon;
    // The drawing is rendered once per size, so the icon has sharp pixmaps to choose from instead
    // of scaling one.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        picture.render(&painter);
        // Painting ends before the icon takes its copy, as a pixmap should not be copied while a
        // painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace wk
