/*
 * Gives the dialogs their common look through font lists and helpers that restyle a widget in
 * place. The colour helpers copy the widget's palette, change a few roles and set it back, so the
 * other roles keep their colours. SetUpGrid also attaches the model and takes the column widths
 * from it.
 */
#include "widgets/DialogLook.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace wk::look {

// Qt tries the families in the order given. The full-width letters belong to the font's name and
// must stay as they are.
QStringList GothicP() { return {u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"VL PGothic"_s}; }
QStringList Gothic() { return {u"ＭＳ ゴシック"_s, u"IPAGothic"_s, u"Noto Sans Mono CJK JP"_s, u"VL Gothic"_s}; }
QStringList Mincho() { return {u"ＭＳ 明朝"_s, u"IPAMincho"_s, u"Noto Serif CJK JP"_s}; }
QStringList MinchoP() { return {u"ＭＳ Ｐ明朝"_s, u"IPAPMincho"_s, u"Noto Serif CJK JP"_s}; }

// A size in pixels, unlike one in points, does not grow with the screen's resolution, so 12 pixel
// text keeps fitting the grid's 18 pixel rows.
QFont PixelFont(const QStringList& families, int pixels)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    return font;
}

// The view does not take ownership of the model, so the caller must keep it alive while the grid
// uses it.
void SetUpGrid(QTableView& grid, GridModel& model)
{
    grid.setModel(&model);
    grid.setFont(PixelFont(Gothic()));
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setDefaultSectionSize(18);
    grid.horizontalHeader()->setFont(PixelFont(GothicP()));
    grid.horizontalHeader()->setHighlightSections(false);
    // The colour goes in as #rrggbb: 166, 202, 240 becomes #a6caf0.
    grid.horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { background-color: %1; border: 1px solid gray; padding: 1px; }"_s.arg(
            kTitleRow.name()));
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Text, kGridText);
    // The current row stays marked while an editor has the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    grid.setPalette(palette);
    // Needs setModel to have run, since the header has no sections to size or hide before that.
    for (size_t c = 0; c < model.Columns().size(); ++c) {
        const int width = model.Columns()[c].width;
        grid.setColumnWidth(static_cast<int>(c), width);
        grid.setColumnHidden(static_cast<int>(c), width == 0);
    }
}

void SetBackground(QWidget& widget, const QColor& colour)
{
    // Text fields and lists paint their background from Base, buttons from Button; setting both
    // lets one helper serve either kind.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget.setPalette(palette);
}

void SetTextColour(QWidget& widget, const QColor& colour)
{
    // A new palette repaints the control; a counter is recoloured at every row.
    if (widget.palette().color(QPalette::WindowText) == colour && widget.palette().color(QPalette::Text) == colour)
        return;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

void SetUpModeLabel(QLabel& label)
{
    QFont font = label.font();
    font.setBold(true);
    label.setFont(font);
    SetTextColour(label, kModeText);
}

void SetUpCodeBox(QWidget& box)
{
    SetBackground(box, kCodeBox);
    // Without an input method, keys arrive as typed instead of being composed into Japanese first.
    box.setAttribute(Qt::WA_InputMethodEnabled, false);
}

} // namespace wk::look
