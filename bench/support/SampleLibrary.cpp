/*
 * Builds a large phrase library for benchmarks from a template database: categories first, then
 * phrases through one parameterised insert, and optionally a clipboard day's entries. Everything
 * goes through a single query object inside one transaction, and a fixed random seed makes
 * repeated runs produce the same rows.
 */
#include "bench/support/SampleLibrary.h"

#include "settings/ActiveSettings.h"
#include "store/db/Db.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace wk::bench {

void MakeSampleLibrary(const QString& path, const QString& clipboardDay)
{
    // QFile::copy refuses to overwrite, so a library left by an earlier run has to go first.
    QFile::remove(path);
    QFile::copy(QStringLiteral(WK_DB_TEMPLATE), path);
    // The copy takes over the template's permissions, which may be read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbConnection connection;
    connection.ConnectionString = BuildConnectionString(path, kDefaultDbPassword);
    DbQuery q;
    q.Connection = &connection;
    auto exec = [&](const QString& sql) {
        q.SQL = {sql};
        q.ExecSQL();
    };
    exec(u"BEGIN"_s);
    for (int d = 0; d < 10; ++d) {
        exec(u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi) VALUES (%1, '辞書%1', 'じしょ%1')"_s.arg(11 + d));
        for (int c = 1; c <= 10; ++c)
            exec(u"INSERT INTO Tm_Cate2 VALUES (%1, %2, '分類%2', 'ぶんるい%2', 0)"_s.arg(11 + d).arg(c));
    }
    QRandomGenerator random(42);
    const QStringList insertPhrase = {
        u"INSERT INTO T_Str (Cate1CD, Cate2CD, SeqNo, StrTxt, Yomi, TimeFlg, DELFlg, UpdDate, FovCount) "
        u"VALUES (:d, :c, :s, :t, :y, :f, 0, :u, :n)"_s};
    auto insert = [&](int dic, int cate, int seqNo, int i) {
        q.SQL = insertPhrase;
        const bool dateFormat = i % 50 == 0;
        q.SetParam(u"d"_s, dic);
        q.SetParam(u"c"_s, cate);
        q.SetParam(u"s"_s, seqNo);
        q.SetParam(u"t"_s, dateFormat ? u"日,+,%1,yyyy年m月d日"_s.arg(i % 7)
                                      : u"定型文 %1 お世話になっております。\r\n二行目の本文 %2"_s.arg(random.bounded(100000)).arg(i));
        q.SetParam(u"y"_s, u"よみ%1"_s.arg(random.bounded(1000)));
        q.SetParam(u"f"_s, dateFormat ? 1 : 0);
        q.SetParam(u"u"_s, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(random.bounded(30000000)));
        q.SetParam(u"n"_s, random.bounded(4) == 0 ? random.bounded(50) : 0);
        q.ExecSQL();
    };
    // Each dictionary gets 10000 phrases, 1000 per category: i = 23456 goes to dictionary 13,
    // category 4, as SeqNo 457.
    for (int i = 0; i < 100000; ++i)
        insert(11 + i / 10000, 1 + (i / 1000) % 10, i % 1000 + 1, i);
    if (!clipboardDay.isEmpty()) {
        exec(u"INSERT INTO Tm_Cate2 VALUES (1, 1, '%1', '%1', 0)"_s.arg(clipboardDay));
        // Numbered from 1, so the date-format phrases are those at 50, 100 and so on to 1000.
        for (int i = 0; i < 1000; ++i)
            insert(1, 1, i + 1, i + 1);
    }
    exec(u"COMMIT"_s);
}

} // namespace wk::bench
