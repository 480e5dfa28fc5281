// Finding phrases among 100 000 by what is typed: preparing them once, then each keystroke
// of a word typed in kana, in romaji and in Latin letters (target: one frame, 16 ms).
#include "store/PhraseSearch.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Phrases as a library holds them: a greeting, a name and a number, with readings for
// most, and the use counts spread.
std::vector<wk::SearchPhrase> HundredThousandPhrases()
{
    const QString texts[][2] = {
        {u"お世話になっております"_s, u"おせわになっております"_s},
        {u"よろしくお願いいたします"_s, u"よろしくおねがいいたします"_s},
        {u"ご確認ください"_s, u"ごかくにんください"_s},
        {u"挨拶状"_s, u"あいさつじょう"_s},
        {u"会議室の予約"_s, u"かいぎしつのよやく"_s},
        {u"Meeting notes"_s, u""_s},
        {u"コーヒーの注文"_s, u"コーヒーのちゅうもん"_s},
        {u"https://example.com/report"_s, u""_s},
    };
    const QString names[] = {u"山田"_s, u"佐藤"_s, u"鈴木"_s, u"高橋"_s, u"田中"_s};
    const QString nameReadings[] = {u"やまだ"_s, u"さとう"_s, u"すずき"_s, u"たかはし"_s, u"たなか"_s};
    std::vector<wk::SearchPhrase> phrases;
    phrases.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        const auto& t = texts[i % 8];
        const int n = (i / 8) % 5;
        wk::SearchPhrase p;
        p.autoNo = i + 1;
        p.text = names[n] + u"様 "_s + t[0] + u" "_s + QString::number(i);
        p.reading = t[1].isEmpty() ? QString() : nameReadings[n] + u"さま"_s + t[1];
        p.useCount = (i * 7919) % 50;
        phrases.push_back(std::move(p));
    }
    return phrases;
}

void PrepareSearch(benchmark::State& state)
{
    const std::vector<wk::SearchPhrase> phrases = HundredThousandPhrases();
    for (auto _ : state) {
        wk::PhraseSearch search(phrases);
        benchmark::DoNotOptimize(search.Size());
    }
}
BENCHMARK(PrepareSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each keystroke's search, as the field sends it: "a", "ai", "ais", ... one per iteration.
void SearchEachKeystroke(benchmark::State& state)
{
    static const std::unique_ptr<wk::PhraseSearch> search = std::make_unique<wk::PhraseSearch>(HundredThousandPhrases());
    const QString words[] = {u"aisatsu"_s, u"おせわに"_s, u"meeting"_s, u"コーヒー"_s};
    const QString& word = words[state.range(0)];
    qsizetype typed = 0;
    size_t found = 0;
    for (auto _ : state) {
        typed = typed % word.size() + 1;
        found = search->Find(word.left(typed), 200).size();
    }
    state.counters["found"] = double(found);
    state.SetLabel(word.toStdString());
}
BENCHMARK(SearchEachKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
