#include "settings/ConversionTable.h"

#include "core/Error.h"
#include "core/TextFile.h"
#include "store/TextSplit.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

#include <sys/stat.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QString Quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// How often each UTF-16 unit occurs in a text: it tells which character of a
// before-text is the rarest and so the cheapest to look for. A table of a hundred rows
// scans every captured text a hundred times, and the vectorised search for one
// character is fast while that character is rare.
using UnitCounts = std::vector<quint32>;

UnitCounts CountUnits(QStringView text)
{
    UnitCounts counts(0x10000, 0);
    for (QChar c : text)
        ++counts[c.unicode()];
    return counts;
}

qsizetype RarestPosition(QStringView needle, const UnitCounts& counts)
{
    qsizetype best = 0;
    for (qsizetype i = 1; i < needle.size(); ++i) {
        if (counts[needle[i].unicode()] < counts[needle[best].unicode()])
            best = i;
    }
    return best;
}

// Finds `needle` from `from` on, by its character at `probe`.
qsizetype FindFrom(QStringView text, QStringView needle, qsizetype probe, qsizetype from)
{
    const QChar probeChar = needle[probe];
    const qsizetype last = text.size() - needle.size();
    while (from <= last) {
        const qsizetype hit = text.indexOf(probeChar, from + probe);
        if (hit < 0 || hit - probe > last)
            return -1;
        const qsizetype at = hit - probe;
        if (text.sliced(at, needle.size()) == needle)
            return at;
        from = at + 1;
    }
    return -1;
}

// Every occurrence, left to right, without overlap; what was put in is not searched
// again. Tells where in the new text the after-texts went, or nothing when none did.
std::vector<qsizetype> ReplaceAll(QString& text, QStringView before, QStringView after, const UnitCounts& counts)
{
    std::vector<qsizetype> inserted;
    const qsizetype probe = RarestPosition(before, counts);
    qsizetype at = FindFrom(text, before, probe, 0);
    if (at < 0)
        return inserted;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (at >= 0) {
        out.append(QStringView(text).sliced(done, at - done));
        inserted.push_back(out.size());
        out.append(after);
        done = at + before.size();
        at = FindFrom(text, before, probe, done);
    }
    out.append(QStringView(text).sliced(done));
    text = std::move(out);
    return inserted;
}

// The index keys: a UTF-16 unit stands for itself; a pair of units is hashed into a
// range above them. Pairs that share a key only cost a search in vain.
constexpr quint32 kPairKeyBits = 20;
constexpr quint32 kKeyCount = 0x10000 + (1u << kPairKeyBits);

quint32 UnitKey(QChar c)
{
    return c.unicode();
}

quint32 PairKey(QChar a, QChar b)
{
    const quint32 pair = (quint32(a.unicode()) << 16) | b.unicode();
    return 0x10000 + ((pair * 2654435761u) >> (32 - kPairKeyBits));
}

// A FIFO, device or link planted in its place is refused rather than read.
QByteArray ReadConversionBytes(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadOwnDataFile(path);
    if (!bytes)
        throw Error(QStringLiteral("変換表 %1 を読み込めません").arg(path));
    return *bytes;
}

ConversionTable ParseConversionFile(const QByteArray& bytes)
{
    ConversionTable table;
    for (const QString& line : SplitLines(DecodeFileText(bytes, TextCodec::Locale())))
        table.append(ParseConversionLine(line));
    return table;
}

// What tells a changed file from the one read before, short of reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

std::optional<FileStamp> StampOf(const QString& path)
{
    struct stat info {};
    // The link itself, not what it points to: a link planted later must not pass as the file.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{info.st_dev, info.st_ino, info.st_size, ns(info.st_mtim), ns(info.st_ctim)};
}

qint64 NowNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A file may change again within its clock's tick and keep its stamp; a stamp is only
// trusted once it lies this far before the moment the bytes behind it were read.
constexpr qint64 kStampTrustedAfterNs = 2000000000;

// The last table used, with the bytes it came from.
struct CachedTable {
    QString path;
    FileStamp stamp;
    qint64 readAtNs = 0;
    QByteArray bytes;
    std::shared_ptr<const LoadedConversionTable> table;
};

} // namespace

std::shared_ptr<const LoadedConversionTable> LoadConversionTable(const QString& path)
{
    static std::mutex mutex;
    static CachedTable cache;
    const std::lock_guard lock(mutex);
    const std::optional<FileStamp> stamp = StampOf(path);
    const bool samePath = cache.table && cache.path == path;
    if (samePath && stamp && *stamp == cache.stamp && stamp->modifiedNs < cache.readAtNs - kStampTrustedAfterNs)
        return cache.table;

    const qint64 readAt = NowNs();
    QByteArray bytes = ReadConversionBytes(path);
    if (!samePath || bytes != cache.bytes) {
        cache.table = std::make_shared<const LoadedConversionTable>(ParseConversionFile(bytes));
        cache.path = path;
        cache.bytes = std::move(bytes);
    }
    // Without a stamp (the file gone since) the bytes are checked again next time.
    cache.stamp = stamp.value_or(FileStamp{});
    cache.readAtNs = stamp ? readAt : 0;
    return cache.table;
}

QString FormatConversionLine(const ConversionPair& pair)
{
    return Quoted(pair.before) + u',' + Quoted(pair.after);
}

ConversionPair ParseConversionLine(QStringView line)
{
    const QStringList fields = SplitCommaList(line);
    return {fields.value(0), fields.value(1)};
}

ConversionTable ReadConversionFile(const QString& path)
{
    return ParseConversionFile(ReadConversionBytes(path));
}

ConversionFileContents ReadConversionFileAndForm(const QString& path)
{
    const QByteArray bytes = ReadConversionBytes(path);
    ConversionFileContents file{ParseConversionFile(bytes), {}};
    file.form.bom = DetectByteOrderMark(bytes);
    const QString text = DecodeFileText(bytes, TextCodec::Locale());
    // Found by hand: a pattern search gives up on a text that holds a lone surrogate.
    const auto lineBreak = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (lineBreak != text.cend()) {
        const qsizetype end = lineBreak - text.cbegin();
        file.form.lineEnd = text.mid(end, 2) == u"\r\n"_s ? u"\r\n"_s : text.mid(end, 1);
    }
    return file;
}

bool ConversionFileHolds(const QString& path, const ConversionTable& table)
{
    try {
        // An empty table is written as one empty row.
        return ReadConversionFile(path) == (table.isEmpty() ? ConversionTable{{}} : table);
    } catch (const Error&) {
        return false;
    }
}

void WriteConversionFile(const QString& path, const ConversionTable& table, const ConversionFileForm& form)
{
    const auto encode = [&](const QString& text) {
        switch (form.bom) {
        case ByteOrderMark::Utf8: return text.toUtf8();
        case ByteOrderMark::Utf16LE: return EncodeUtf16(text, true);
        case ByteOrderMark::Utf16BE: return EncodeUtf16(text, false);
        case ByteOrderMark::None: break;
        }
        return TextCodec::Locale().Encode(text);
    };
    const auto decode = [&](const QByteArray& bytes) {
        switch (form.bom) {
        case ByteOrderMark::Utf8: return QString::fromUtf8(bytes);
        case ByteOrderMark::Utf16LE: return DecodeUtf16(bytes, true);
        case ByteOrderMark::Utf16BE: return DecodeUtf16(bytes, false);
        case ByteOrderMark::None: break;
        }
        return TextCodec::Locale().Decode(bytes);
    };
    const ConversionTable rows = table.isEmpty() ? ConversionTable{{}} : table;
    QString text;
    for (const ConversionPair& pair : rows) {
        const QString line = FormatConversionLine(pair);
        if (decode(encode(line)) != line)
            throw Error(u"変換表の次の行は、このファイルの文字コードで保存できません：%1"_s.arg(line.left(100)));
        text += line + form.lineEnd;
    }
    WriteWholeFile(path, ByteOrderMarkBytes(form.bom).toByteArray() + encode(text));
}

void WriteConversionFile(const QString& path, const ConversionTable& table, const TextCodec& codec)
{
    QString text;
    for (const ConversionPair& pair : table)
        text += FormatConversionLine(pair) + u"\r\n";
    if (table.isEmpty())
        text = FormatConversionLine({}) + u"\r\n";
    WriteWholeFile(path, codec.Encode(text));
}

LoadedConversionTable::LoadedConversionTable(ConversionTable table) : table_(std::move(table))
{
    // A row can only match where every pair of its before-text is in the text; it is
    // filed under the pair fewest other rows share, so that a text wakes few rows.
    std::vector<quint32> shared(kKeyCount, 0);
    for (const ConversionPair& pair : std::as_const(table_)) {
        for (qsizetype i = 0; i + 1 < pair.before.size(); ++i)
            ++shared[PairKey(pair.before[i], pair.before[i + 1])];
    }
    for (qsizetype order = 0; order < table_.size(); ++order) {
        const QString& before = table_[table_.size() - 1 - order].before;
        if (before.isEmpty())
            continue;
        quint32 key = UnitKey(before[0]);
        for (qsizetype i = 0; i + 1 < before.size(); ++i) {
            const quint32 pairKey = PairKey(before[i], before[i + 1]);
            if (i == 0 || shared[pairKey] < shared[key])
                key = pairKey;
        }
        rowsByKey_[key].push_back(order);
    }
}

QString LoadedConversionTable::Apply(QString text) const
{
    // Only the rows whose key is in the text can match. The rows are taken in their
    // order through one cursor per key found; a replacement may bring new keys in, and
    // with them the later rows filed under them. A key a replacement took out stays
    // counted: its rows are then merely searched in vain.
    struct Cursor {
        qsizetype order;
        const std::vector<qsizetype>* rows;
        size_t next;
        bool operator>(const Cursor& other) const { return order > other.order; }
    };
    std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> cursors;
    std::vector<bool> present(kKeyCount, false);
    auto mark = [&](quint32 key, qsizetype after) {
        if (present[key])
            return;
        present[key] = true;
        const auto found = rowsByKey_.find(key);
        if (found == rowsByKey_.end())
            return;
        const std::vector<qsizetype>& rows = found->second;
        const auto next = std::upper_bound(rows.begin(), rows.end(), after);
        if (next != rows.end())
            cursors.push({*next, &rows, static_cast<size_t>(next - rows.begin())});
    };
    // The keys in the text between `from` and `to`.
    auto markSpan = [&](qsizetype from, qsizetype to, qsizetype after) {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, text.size()); ++i) {
            mark(UnitKey(text[i]), after);
            if (i + 1 < text.size())
                mark(PairKey(text[i], text[i + 1]), after);
        }
    };

    markSpan(0, text.size(), -1);
    // Counts of the original text stay good enough as a guide after replacements.
    const UnitCounts counts = CountUnits(text);
    while (!cursors.empty()) {
        Cursor cursor = cursors.top();
        cursors.pop();
        const ConversionPair& pair = table_[table_.size() - 1 - cursor.order];
        // New keys lie in each after-text and across its two ends.
        for (qsizetype start : ReplaceAll(text, pair.before, pair.after, counts))
            markSpan(start - 1, start + pair.after.size(), cursor.order);
        if (++cursor.next < cursor.rows->size()) {
            cursor.order = (*cursor.rows)[cursor.next];
            cursors.push(cursor);
        }
    }
    return text;
}

QString ApplyConversionPairs(QString text, const ConversionTable& table)
{
    return LoadedConversionTable(table).Apply(std::move(text));
}

QString ApplyConversionTable(const QString& text, const QString& conversionFile)
{
    return LoadConversionTable(conversionFile)->Apply(text);
}

} // namespace wk
