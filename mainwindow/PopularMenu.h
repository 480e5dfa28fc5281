#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wk {

struct PopularRow {
    int autoNo = 0;
    int fovCount = 0;
    QString label;  // the phrase, date-format phrases rendered
};

inline constexpr int kPopularMenuRows = 21;
inline const QString kQuitCaption = QStringLiteral("終了");

// The tray menu's captions: the count, right-aligned on the widest count so far, " ：  "
// and the label's first 24 characters.
QStringList PopularCaptions(const QList<PopularRow>& rows);

} // namespace wk
