#pragma once

#include "store/Records.h"

#include <QString>

#include <memory>
#include <vector>

namespace wk {

// Finds phrases by what the user types, in their text or reading, whatever the letter case,
// the width (full or half) and the kana (hiragana or katakana); romaji finds kana readings.
// Each phrase is prepared once, so that each keystroke only compares.
class PhraseSearch {
public:
    explicit PhraseSearch(std::vector<SearchPhrase> phrases);
    ~PhraseSearch();
    PhraseSearch(const PhraseSearch&) = delete;
    PhraseSearch& operator=(const PhraseSearch&) = delete;

    // Positions in the phrases given, best first: a match at the start of the reading or
    // the text before one inside it, then the most used, then in the order given; at most
    // `most`. Nothing for a text of only spaces.
    std::vector<size_t> Find(const QString& typed, size_t most) const;
    const SearchPhrase& At(size_t position) const { return phrases_[position]; }
    size_t Size() const { return phrases_.size(); }

    // The form both sides are compared in: compatibility-normalised (full-width letters and
    // half-width kana become the usual ones), case-folded, katakana as hiragana.
    QString Fold(const QString& text) const;
    // A reading as romaji (Hepburn, the usual spelling with the input method off), letters
    // and digits only.
    QString Romaji(const QString& reading) const { return RomajiOfFolded(Fold(reading)); }

private:
    QString RomajiOfFolded(const QString& folded) const;

    struct Prepared {
        QString text;
        QString reading;
        QString romaji;
    };
    struct Icu;
    std::unique_ptr<Icu> icu_;
    std::vector<SearchPhrase> phrases_;
    std::vector<Prepared> prepared_;
};

} // namespace wk
