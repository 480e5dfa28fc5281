#pragma once

#include <QString>

namespace wk::bench {

// Copies the database template to `path` and fills it with 100 000 phrases in 10
// dictionaries ("辞書11" … "辞書20") of 10 categories ("分類1" … "分類10") each, one in 50
// a date-format phrase, one in 4 sent up to 49 times. With `clipboardDay`, the clipboard
// dictionary also gets that day's category with 1 000 phrases.
void MakeSampleLibrary(const QString& path, const QString& clipboardDay = QString());

} // namespace wk::bench
