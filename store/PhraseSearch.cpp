/*
 * Searches phrases by substring over forms prepared in advance. The constructor folds each text
 * and reading and derives romaji from the folded reading; Find folds the typed text in the same
 * way, looks for it in all three forms and ranks the hits. Both sides must go through the same
 * Fold, or equal words would no longer compare equal. ICU does the conversions, and a converter
 * that could not be created is skipped, so the search then matches less loosely but still works.
 */
#include "store/PhraseSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace wk {

namespace {

icu::UnicodeString ToIcu(const QString& text)
{
    // Both character types are 16 bits wide, so the units are copied as they are; the explicit
    // length keeps a NUL inside the text from ending it.
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString FromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Lets Fold skip the transliterator for text it would not change. Half-width katakana lies outside
// this range, but normalisation has already widened it by then.
bool HasKatakana(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x30A1 && c.unicode() <= 0x30FE; });
}

// Typed with the input method off: letters, digits, and the marks romaji is written with.
bool IsRomaji(const QString& folded)
{
    // At least one letter is required, so "2024" or "-" is searched for only as typed and not as
    // romaji.
    bool letter = false;
    for (QChar c : folded) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            letter = true;
        else if (!(u >= '0' && u <= '9') && u != '\'' && u != '-')
            return false;
    }
    return letter;
}

// Expects lower case: capital letters are dropped like punctuation, so callers fold or lower the
// text first.
QString LettersAndDigits(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            kept.append(c);
    return kept;
}

} // namespace

// The normalisers are shared instances that belong to ICU and must not be deleted; the
// transliterators are owned here. A null member means that its step is left out.
struct PhraseSearch::Icu {
    const icu::Normalizer2* nfkcCasefold = nullptr;
    const icu::Normalizer2* nfd = nullptr;
    std::unique_ptr<icu::Transliterator> toHiragana;
    std::unique_ptr<icu::Transliterator> toLatin;

    Icu()
    {
        // ICU calls do nothing when handed a status that already holds a failure, so it is reset
        // before each one to keep one missing converter from disabling the next.
        UErrorCode error = U_ZERO_ERROR;
        nfkcCasefold = icu::Normalizer2::getNFKCCasefoldInstance(error);
        error = U_ZERO_ERROR;
        nfd = icu::Normalizer2::getNFDInstance(error);
        error = U_ZERO_ERROR;
        toHiragana.reset(icu::Transliterator::createInstance("Katakana-Hiragana", UTRANS_FORWARD, error));
        if (U_FAILURE(error))
            toHiragana.reset();
        // Through the katakana step, a long-vowel mark comes out as the vowel again.
        error = U_ZERO_ERROR;
        toLatin.reset(icu::Transliterator::createInstance("Katakana-Hiragana; Hiragana-Latin",
                                                          UTRANS_FORWARD, error));
        if (U_FAILURE(error))
            toLatin.reset();
    }
};

PhraseSearch::PhraseSearch(std::vector<SearchPhrase> phrases)
    : icu_(std::make_unique<Icu>()), phrases_(std::move(phrases))
{
    // Entry i of prepared_ belongs to entry i of phrases_; Find relies on this to return
    // positions. Fold already needs icu_ here, which is declared first and therefore built first.
    prepared_.reserve(phrases_.size());
    for (const SearchPhrase& phrase : phrases_) {
        Prepared p;
        p.text = Fold(phrase.text);
        p.reading = Fold(phrase.reading);
        p.romaji = RomajiOfFolded(p.reading);
        prepared_.push_back(std::move(p));
    }
}

// Defined here because the unique_ptr can delete Icu only where that type is complete.
PhraseSearch::~PhraseSearch() = default;

// Normalisation comes before the kana step so that half-width "ｶﾅ" becomes "カナ" and then "かな". If
// it fails, the text goes on unnormalised.
QString PhraseSearch::Fold(const QString& text) const
{
    if (text.isEmpty())
        return text;
    icu::UnicodeString folded = ToIcu(text);
    if (icu_->nfkcCasefold) {
        UErrorCode error = U_ZERO_ERROR;
        icu::UnicodeString normal = icu_->nfkcCasefold->normalize(folded, error);
        if (U_SUCCESS(error))
            folded = normal;
    }
    QString result = FromIcu(folded);
    if (icu_->toHiragana && HasKatakana(result)) {
        icu::UnicodeString kana = ToIcu(result);
        icu_->toHiragana->transliterate(kana);
        result = FromIcu(kana);
    }
    return result;
}

QString PhraseSearch::RomajiOfFolded(const QString& folded) const
{
    if (folded.isEmpty() || !icu_->toLatin)
        return QString();
    icu::UnicodeString latin = ToIcu(folded);
    icu_->toLatin->transliterate(latin);
    // Macrons and the like go as marks of their own; apostrophes and tildes with the rest.
    if (icu_->nfd) {
        UErrorCode error = U_ZERO_ERROR;
        icu::UnicodeString decomposed = icu_->nfd->normalize(latin, error);
        if (U_SUCCESS(error))
            latin = decomposed;
    }
    // Lower-casing has to precede the filter, which keeps only a to z and digits.
    return LettersAndDigits(FromIcu(latin).toLower());
}

std::vector<size_t> PhraseSearch::Find(const QString& typed, size_t most) const
{
    const QString query = Fold(typed).trimmed();
    if (query.isEmpty() || most == 0)
        return {};
    // The typed text loses the same marks as the prepared romaji, so "han'i" and "hani" both find
    // はんい.
    const QString romaji = IsRomaji(query) ? LettersAndDigits(query) : QString();
    struct Hit {
        size_t position;
        bool atStart;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < prepared_.size(); ++i) {
        const Prepared& p = prepared_[i];
        const qsizetype inText = p.text.indexOf(query);
        const qsizetype inReading = p.reading.indexOf(query);
        // An empty search text would be found at position 0 of every phrase, hence the explicit
        // -1.
        const qsizetype inRomaji = romaji.isEmpty() ? -1 : p.romaji.indexOf(romaji);
        if (inText < 0 && inReading < 0 && inRomaji < 0)
            continue;
        hits.push_back({i, inText == 0 || inReading == 0 || inRomaji == 0});
    }
    // A hit at the start with no uses still goes before an inner hit used 50 times. The final
    // comparison by position leaves no ties, which matters because partial_sort does not keep the
    // order of equal elements.
    auto better = [this](const Hit& a, const Hit& b) {
        if (a.atStart != b.atStart)
            return a.atStart;
        const int useA = phrases_[a.position].useCount;
        const int useB = phrases_[b.position].useCount;
        if (useA != useB)
            return useA > useB;
        return a.position < b.position;
    };
    const size_t kept = std::min(most, hits.size());
    std::partial_sort(hits.begin(), hits.begin() + qsizetype(kept), hits.end(), better);
    std::vector<size_t> found;
    found.reserve(kept);
    for (size_t i = 0; i < kept; ++i)
        found.push_back(hits[i].position);
    return found;
}

} // namespace wk
