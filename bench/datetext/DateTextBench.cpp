/*
 * Times rendering date text, with and without parsing its stored form, and separately formatting a
 * moment and parsing a short date. The two rendering runs hold Japanese settings and a fixed clock
 * in scope, so the machine's locale and today's date do not sway them. The other two pass their
 * settings as arguments.
 */
#include "core/Clock.h"
#include "store/datetext/DateText.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kMoment(QDate(2024, 5, 20), QTime(9, 3, 15));

void ParseAndRenderTypical(benchmark::State& state)
{
    const wk::ScopedRegionalSettings japanese(wk::RegionalSettings::Japanese());
    const wk::ScopedClock clock(kMoment);
    const QString stored = u"日,+,2,yyyy年m月d日"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::RenderDateText(wk::ParseDateText(stored)));
}
BENCHMARK(ParseAndRenderTypical);

// 450 characters of mixed specifiers, names, standard formats, era and literals: three chunks.
QString LongPattern()
{
    const QString piece = u"yyyy/mm/dd(aaa) hh:nn:ss.zzz am/pm 'quoted' ggeee年 mmmm dddd c t 〒"_s;
    QString p;
    while (p.size() < 450)
        p += piece;
    // The piece is 66 UTF-16 units, so seven copies give 462 and the cut drops 12, ending inside
    // mmmm, after the last quoted literal has closed.
    p.truncate(450);
    return p;
}

void RenderLongPattern(benchmark::State& state)
{
    const wk::ScopedRegionalSettings japanese(wk::RegionalSettings::Japanese());
    const wk::ScopedClock clock(kMoment);
    // Filled in directly rather than parsed, so the loop times rendering alone.
    const wk::TDateRec rec{u"日"_s, u"+"_s, u"2"_s, LongPattern(), true};
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::RenderDateText(rec));
}
BENCHMARK(RenderLongPattern);

void LogStamp(benchmark::State& state)
{
    const wk::RegionalSettings rs = wk::RegionalSettings::Japanese();
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::FormatDateTime(u"c", kMoment, rs));
}
BENCHMARK(LogStamp);

void ReadCategoryName(benchmark::State& state)
{
    const wk::RegionalSettings rs = wk::RegionalSettings::Japanese();
    for (auto _ : state)
        benchmark::DoNotOptimize(wk::ParseShortDate(u"2024/05/20", rs));
}
BENCHMARK(ReadCategoryName);

} // namespace
