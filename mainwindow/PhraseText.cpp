/*
 * Prepares a phrase for sending. DecoratePhrase adds the texts before and after it; the two
 * sequence functions turn a text into characters with pauses, both through ForEachCharacter, and
 * differ in their pauses and in how they treat LF.
 */
#include "mainwindow/PhraseText.h"

#include "store/TextSplit.h"

using namespace std::chrono_literals;

namespace wk {

// BefWord and AftWord switch each text on, while the WLine options only choose its place,
// separately for each side. With "[" per line and "]" once, the lines a and b become "[a", CR LF,
// "[b]".
QString DecoratePhrase(const QString& text, const TActiveSettings& s)
{
    QStringList lines = SplitLines(text);
    if (s.BefWLine || s.AftWLine) {
        for (QString& line : lines) {
            if (s.BefWLine && s.BefWord)
                line.prepend(s.BefWText);
            if (s.AftWLine && s.AftWord)
                line.append(s.AftWText);
        }
    }
    QString result = lines.join(u"\r\n");
    if (s.BefWord && !s.BefWLine)
        result.prepend(s.BefWText);
    if (s.AftWord && !s.AftWLine)
        result.append(s.AftWText);
    return result;
}

namespace {

// Walks the text by code point; a lone surrogate stays a character of its own.
template <typename Visit>
void ForEachCharacter(const QString& text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // For a surrogate pair, visit thus receives the index of the low half.
            ++i;
        }
        visit(ch, i);
    }
}

} // namespace

QList<TypedChar> TypingSequence(const QString& text)
{
    QList<TypedChar> out;
    ForEachCharacter(text, [&](char32_t ch, qsizetype) {
        if (ch == U'\n')
            return;
        const bool key = ch == U'\t' || ch == U'\r';
        out.append({ch, key ? 20ms : 10ms});
    });
    return out;
}

QList<TypedChar> TraySequence(const QString& text)
{
    QList<TypedChar> out;
    ForEachCharacter(text, [&](char32_t ch, qsizetype i) {
        // Checks the source text, not the output: CR LF gives one Return, two LFs give two.
        if (ch == U'\n' && i > 0 && text[i - 1] == u'\r')
            return;
        // A line break arrives as the Return key either way.
        out.append({ch == U'\n' ? U'\r' : ch, 0ms});
    });
    return out;
}

} // namespace wk
