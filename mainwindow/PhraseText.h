#pragma once

#include "platform/Desktop.h"
#include "settings/ActiveSettings.h"

#include <QList>
#include <QString>

namespace wk {

// Frames a phrase with the texts before and after it: per line when the per-line
// options are set, else once around the whole text. Lines are rejoined with CR LF, so
// a final line break is lost and lone CR or LF become CR LF.
QString DecoratePhrase(const QString& text, const TActiveSettings& settings);

// A double-clicked phrase as typed: Tab and CR as keys with 20 ms after each, LF
// dropped, every other character with 10 ms after it.
QList<TypedChar> TypingSequence(const QString& text);

// A phrase from the tray menu: no pauses, and the LF of a CR LF dropped.
QList<TypedChar> TraySequence(const QString& text);

} // namespace wk
