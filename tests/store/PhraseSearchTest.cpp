// Finding phrases by what the user types.
#include "store/PhraseSearch.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Both names stay empty and the use count stays 0 unless it is given, so a phrase built from three
// arguments is found or missed on its text and reading alone.
SearchPhrase Phrase(int autoNo, const QString& text, const QString& reading, int useCount = 0)
{
    return {.autoNo = autoNo, .text = text, .reading = reading, .useCount = useCount, .dicName = {}, .cateName = {}};
}

struct MatchCase {
    const char* what;
    QString text;
    QString reading;
    QString typed;
    bool found;
};

TEST(PhraseSearch, FindsTextAndReadingWhateverCaseWidthKanaOrRomaji)
{
    const MatchCase cases[] = {
        {"the text itself", u"お世話になっております"_s, u""_s, u"世話"_s, true},
        {"letter case", u"Best Regards"_s, u""_s, u"best re"_s, true},
        {"full-width typed, half-width stored", u"ABC商事"_s, u""_s, u"ａｂｃ"_s, true},
        {"half-width kana stored", u"ｱｲｻﾂ文"_s, u""_s, u"あいさつ"_s, true},
        {"katakana typed, hiragana reading", u"挨拶"_s, u"あいさつ"_s, u"アイサツ"_s, true},
        {"hiragana typed, katakana reading", u"珈琲"_s, u"コーヒー"_s, u"こーひー"_s, true},
        {"romaji of the reading", u"挨拶"_s, u"あいさつ"_s, u"aisatsu"_s, true},
        {"romaji, the start only", u"挨拶"_s, u"あいさつ"_s, u"aisa"_s, true},
        {"romaji, in capitals", u"新聞"_s, u"しんぶん"_s, u"SHINBUN"_s, true},
        {"romaji, syllabic n without apostrophe", u"今日は"_s, u"こんにちは"_s, u"konnichiha"_s, true},
        {"romaji, doubled consonant", u"学校"_s, u"がっこう"_s, u"gakkou"_s, true},
        {"romaji, long vowel mark", u"珈琲"_s, u"コーヒー"_s, u"koohii"_s, true},
        {"romaji of a katakana reading", u"会社"_s, u"カイシャ"_s, u"kaisha"_s, true},
        {"romaji does not find the text's kanji", u"挨拶"_s, u""_s, u"aisatsu"_s, false},
        {"something else", u"挨拶"_s, u"あいさつ"_s, u"さようなら"_s, false},
        {"only spaces find nothing", u"a b"_s, u""_s, u"  "_s, false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The search holds a single phrase, so a hit can come only from that row's text or reading
        // and not from a neighbouring case.
        const PhraseSearch search({Phrase(1, c.text, c.reading)});
        EXPECT_EQ(!search.Find(c.typed, 10).empty(), c.found) << "romaji of the reading: " << search.Romaji(c.reading).toStdString();
    }
}

TEST(PhraseSearch, AStartingMatchComesFirstThenTheMostUsedThenTheOrderGiven)
{
    const PhraseSearch search({
        Phrase(1, u"よろしくお願いします"_s, u"よろしくおねがいします"_s, 50),  // inside
        Phrase(2, u"お願い"_s, u"おねがい"_s, 1),                              // at the start
        Phrase(3, u"お願いいたします"_s, u"おねがいいたします"_s, 7),          // at the start, more used
        Phrase(4, u"再度おねがい"_s, u""_s, 50),                              // inside, as used as the first
        Phrase(5, u"無関係"_s, u"むかんけい"_s, 99),
    });
    const std::vector<size_t> found = search.Find(u"おねがい"_s, 10);
    // Find gives positions in the list it was built from, not AutoNo: 2 is phrase 3. Phrases 3 and
    // 2 start with おねがい in their readings and are ordered by use, 7 before 1. Phrases 1 and 4 hold
    // it further in with 50 uses each, so the list order decides. Phrase 5 does not match, and its
    // 99 uses do not help it.
    EXPECT_EQ(found, (std::vector<size_t>{2, 1, 0, 3}));
    // Phrase 4 has the word in its text and an empty reading, so position 3 drops out.
    EXPECT_EQ(search.Find(u"onegai"_s, 10), (std::vector<size_t>{2, 1, 0})) << "romaji finds only readings";
    // The limit cuts after the ranking. Cutting the matches in list order would have given 0 and 1
    // instead.
    EXPECT_EQ(search.Find(u"おねがい"_s, 2), (std::vector<size_t>{2, 1}));
}

} // namespace
} // namespace wk
