#pragma once

#include "store/Records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wk {

inline constexpr int kPopularMenuRows = 21;
inline const QString kQuitCaption = QStringLiteral("終了");

// The tray menu's captions: the count, right-aligned on the widest count so far, " ：  "
// and the label's first 24 characters on one line (a tab would push the rest into the
// shortcut column), with "…" when it goes on.
QStringList PopularCaptions(const QList<PopularRow>& rows);

} // namespace wk
