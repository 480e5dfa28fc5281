#pragma once

#include <QString>

namespace wk {

// The length a phrase's counter shows: UTF-16 units, a line break counting two (a stored
// phrase's lines end in CR LF wherever it is typed).
inline qsizetype EditorLength(const QString& text)
{
    qsizetype bareLineFeeds = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            ++bareLineFeeds;
    }
    return text.size() + bareLineFeeds;
}

} // namespace wk
