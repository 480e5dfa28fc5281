#pragma once

// How the dialogs look: colours, fonts with their fall-backs, grids.
#include "widgets/GridModel.h"

#include <QColor>
#include <QFont>
#include <QStringList>

class QLabel;
class QTableView;
class QWidget;

namespace wk::look {

inline const QColor kBlue(0, 0, 255);
inline const QColor kGridText = kBlue;
inline const QColor kHiddenText(128, 128, 128);
inline const QColor kDateText(128, 0, 0);
inline const QColor kTitleRow(166, 202, 240);
inline const QColor kCodeBox(255, 255, 0);
inline const QColor kModeText(0, 128, 0);
inline const QColor kDicList(192, 220, 192);
inline const QColor kCateList(255, 251, 240);
inline const QColor kNavy(0, 0, 128);
inline const QColor kRed(255, 0, 0);

// A .ui file names one family only; these fall back from the design's fonts.
QStringList GothicP();
QStringList Gothic();
QStringList Mincho();
QStringList MinchoP();
QFont PixelFont(const QStringList& families, int pixels = 12);

void SetUpGrid(QTableView& grid, GridModel& model);
void SetBackground(QWidget& widget, const QColor& colour);
void SetTextColour(QWidget& widget, const QColor& colour);
void SetUpModeLabel(QLabel& label);
void SetUpCodeBox(QWidget& box);

} // namespace wk::look
