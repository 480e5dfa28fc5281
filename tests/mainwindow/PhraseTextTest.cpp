/*
 * Checks two things done to a phrase: DecoratePhrase frames it with the configured texts, and
 * TypingSequence and TraySequence break it into characters paired with a delay. The framing cases
 * share one table, and the sequences are compared as whole lists, so order, length and delays must
 * match together.
 */
#include "mainwindow/PhraseText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

TEST(DecoratePhrase, FramesLinesOrTheWhole)
{
    struct Case {
        const char* name;
        bool befWord, befWLine, aftWord, aftWLine;
        QString text, expected;
    };
    const Case cases[] = {
        {"nothing set, lone breaks become CR LF, the last one is lost", false, true, false, true,
         u"a\rb\nc\n"_s, u"a\r\nb\r\nc"_s},
        {"before every line", true, true, false, false, u"a\r\nb\r\nc"_s, u"> a\r\n> b\r\n> c"_s},
        {"before the whole", true, false, false, false, u"a\r\nb\r\nc"_s, u"> a\r\nb\r\nc"_s},
        {"after the whole, right behind the last character", false, false, true, false, u"ab\r\n"_s, u"ab<"_s},
        {"after every line", false, false, true, true, u"a\r\nb"_s, u"a<\r\nb<"_s},
        {"both per line", true, true, true, true, u"a\nb"_s, u"> a<\r\n> b<"_s},
        {"empty text per line gives nothing", true, true, true, true, QString(), QString()},
        {"empty text framed whole", true, false, true, false, QString(), u"> <"_s},
        {"per-line flags without the words do nothing", false, true, false, true, u"x"_s, u"x"_s},
    };
    for (const Case& c : cases) {
        // Both texts are set for every case, so the flags alone decide what appears: "x" with only
        // the per-line flags stays "x".
        TActiveSettings s;
        s.BefWord = c.befWord;
        s.BefWLine = c.befWLine;
        s.AftWord = c.aftWord;
        s.AftWLine = c.aftWLine;
        s.BefWText = u"> "_s;
        s.AftWText = u"<"_s;
        EXPECT_EQ(DecoratePhrase(c.text, s), c.expected) << c.name;
    }
}

TEST(TypingSequence, KeysPausesAndCharacters)
{
    // CR LF becomes a single CR, and that CR and the tab take 20 ms where other characters take
    // 10. The emoji is two UTF-16 units but one entry.
    EXPECT_EQ(TypingSequence(u"ab\r\ncd\tあ😀"_s),
              (QList<TypedChar>{{U'a', 10ms}, {U'b', 10ms}, {U'\r', 20ms}, {U'c', 10ms}, {U'd', 10ms},
                                {U'\t', 20ms}, {U'あ', 10ms}, {U'😀', 10ms}}));
    // A lone LF gives no entry here, whereas TraySequence turns it into a CR.
    EXPECT_EQ(TypingSequence(u"\n"_s), QList<TypedChar>{});
    // An unpaired high surrogate is passed on with its own value, neither dropped nor replaced.
    EXPECT_EQ(TypingSequence(QString(1, QChar(0xD800))), (QList<TypedChar>{{0xD800, 10ms}}));
}

TEST(TraySequence, NoPausesAndOneBreakPerCrLf)
{
    // CR LF, LF alone and CR alone each come out as one CR, also at the very end of the text.
    EXPECT_EQ(TraySequence(u"ab\r\ncd\te\nf\r"_s),
              (QList<TypedChar>{{U'a', 0ms}, {U'b', 0ms}, {U'\r', 0ms}, {U'c', 0ms}, {U'd', 0ms},
                                {U'\t', 0ms}, {U'e', 0ms}, {U'\r', 0ms}, {U'f', 0ms}, {U'\r', 0ms}}));
}

} // namespace
} // namespace wk
