#include "settings/ProfileFile.h"

#include "core/Error.h"
#include "core/TextFile.h"

#include <cctype>
#include <limits>

namespace wk {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

QStringView Trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && IsBlank(s[b].unicode()))
        ++b;
    while (e > b && IsBlank(s[e - 1].unicode()))
        --e;
    return s.sliced(b, e - b);
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(QStringView s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

bool HasNul(QStringView s)
{
    return s.contains(QChar(u'\0'));
}

// The file as a run of code units, so that lines are found and replaced without decoding
// (and so altering) the rest: 16-bit units for UTF-16, else its bytes, each widened to one
// unit. Every unit goes back to the file as it came.
class ProfileUnits {
public:
    ProfileUnits(const QByteArray& bytes, const TextCodec& localeCodec)
        : bom_(DetectByteOrderMark(bytes)),
          codec_(bom_ == ByteOrderMark::Utf8 ? &TextCodec::Utf8() : &localeCodec)
    {
        const QByteArrayView body = QByteArrayView(bytes).sliced(ByteOrderMarkSize(bom_));
        if (IsUtf16()) {
            units_ = DecodeUtf16(body, bom_ == ByteOrderMark::Utf16LE);
            tail_ = body.sliced(units_.size() * 2).toByteArray();
        } else {
            units_ = QString::fromLatin1(body);
        }
    }

    const QString& Units() const { return units_; }
    void SetUnits(QString units) { units_ = std::move(units); }
    QString Decode(QStringView units) const
    {
        return IsUtf16() ? units.toString() : codec_->Decode(units.toLatin1());
    }

    QString Encode(QStringView text) const
    {
        return IsUtf16() ? text.toString() : QString::fromLatin1(codec_->Encode(text));
    }

    // The file holding its units, with the mark it was read with.
    QByteArray ToBytes() const
    {
        QByteArray body = IsUtf16() ? EncodeUtf16(units_, bom_ == ByteOrderMark::Utf16LE) : units_.toLatin1();
        return ByteOrderMarkBytes(bom_).toByteArray() + body + tail_;
    }

private:
    bool IsUtf16() const { return bom_ == ByteOrderMark::Utf16LE || bom_ == ByteOrderMark::Utf16BE; }

    ByteOrderMark bom_;
    const TextCodec* codec_;
    QString units_;
    QByteArray tail_;  // half a unit at the end of a UTF-16 file
};

// One line of the file: [begin, end) is its text, `next` starts the following line, in units.
struct RawLine {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

// Where a section and a key stand in the file.
struct Lookup {
    bool sectionFound = false;
    qsizetype sectionEnd = 0;    // behind the section's last non-blank line
    bool sectionEndHasBreak = true;
    bool keyFound = false;
    RawLine keyLine{};
    QString value;               // trimmed, as written in the file
};

class RawProfile {
public:
    explicit RawProfile(const ProfileUnits& file) : file_(file) {}

    // The names as given; blanks around them are ignored here as in the file.
    Lookup Find(QStringView section, QStringView key) const
    {
        section = Trimmed(section);
        key = Trimmed(key);
        const QString& units = file_.Units();
        Lookup found;
        bool inSection = false;
        qsizetype pos = 0;
        while (pos < units.size()) {
            const RawLine line = NextLine(pos);
            pos = line.next;
            const qsizetype first = FirstNonBlank(line);
            if (first == line.end)
                continue;
            if (units[first] == u'[') {
                const QString text = Decode(line);
                const QStringView trimmed = Trimmed(text);
                const qsizetype close = trimmed.lastIndexOf(u']');
                if (close > 0) {
                    if (inSection)
                        return found;  // the first section of that name is the one searched
                    inSection = SameName(Trimmed(trimmed.sliced(1, close - 1)), section);
                    if (inSection) {
                        found.sectionFound = true;
                        MarkSectionEnd(found, line);
                    }
                    continue;
                }
            }
            if (!inSection)
                continue;
            MarkSectionEnd(found, line);
            const QString text = Decode(line);
            const qsizetype equals = text.indexOf(u'=');
            if (equals < 0 || !SameName(Trimmed(QStringView(text).first(equals)), key))
                continue;
            found.keyFound = true;
            found.keyLine = line;
            found.value = Trimmed(QStringView(text).sliced(equals + 1)).toString();
            return found;
        }
        return found;
    }

    // The key line up to its value, which a rewrite keeps as the user wrote it.
    QStringView KeyPrefix(const RawLine& line) const
    {
        const QString& units = file_.Units();
        qsizetype p = units.indexOf(u'=', line.begin) + 1;
        while (p < line.end && IsBlank(units[p].unicode()))
            ++p;
        return QStringView(units).sliced(line.begin, p - line.begin);
    }

private:
    RawLine NextLine(qsizetype pos) const
    {
        const QString& units = file_.Units();
        const qsizetype size = units.size();
        qsizetype end = pos;
        while (end < size && units[end] != u'\r' && units[end] != u'\n')
            ++end;
        qsizetype next = end;
        if (next < size && units[next] == u'\r')
            ++next;
        if (next < size && units[next] == u'\n')
            ++next;
        return {pos, end, next};
    }

    qsizetype FirstNonBlank(const RawLine& line) const
    {
        qsizetype p = line.begin;
        while (p < line.end && IsBlank(file_.Units()[p].unicode()))
            ++p;
        return p;
    }

    static void MarkSectionEnd(Lookup& found, const RawLine& line)
    {
        found.sectionEnd = line.next;
        found.sectionEndHasBreak = line.next > line.end;
    }

    QString Decode(const RawLine& line) const
    {
        return file_.Decode(QStringView(file_.Units()).sliced(line.begin, line.end - line.begin));
    }

    const ProfileUnits& file_;
};

QString StripEnclosingQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

QString Truncated(QString value, qsizetype maxLength)
{
    if (value.size() <= maxLength)
        return value;
    // Never hand out half a surrogate pair.
    qsizetype cut = maxLength;
    if (value[cut - 1].isHighSurrogate())
        --cut;
    value.truncate(cut);
    return value;
}

void CheckWritable(QStringView section, QStringView key, QStringView value)
{
    // These would split the entry or turn it into another one: a value holding a line
    // break could plant keys of its own in the file.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        throw Error(QStringLiteral("設定ファイルには改行を含む名前や値を書き込めません"));
    if (HasNul(section) || HasNul(key) || HasNul(value))
        throw Error(QStringLiteral("設定ファイルには NUL 文字を含む名前や値を書き込めません"));
    if (!ProfileFile::IsWritableKey(key))
        throw Error(QStringLiteral("設定ファイルのキー名 \"%1\" は使えません").arg(key));
    if (!ProfileFile::IsWritableSection(section))
        throw Error(QStringLiteral("設定ファイルのセクション名 \"%1\" は使えません").arg(section));
}

// A value as it stands in the file: blanks at its ends, or a pair of quotes around it,
// would be lost on reading, so such a value is put in quotes of its own.
QString AsWritten(QStringView value)
{
    const bool blankEnd = !value.isEmpty() && (IsBlank(value.front().unicode()) || IsBlank(value.back().unicode()));
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    return blankEnd || quoted ? u'"' + value.toString() + u'"' : value.toString();
}

// The file's units with one entry written: its own line changed, or the key added at the
// end of its section, or the section added at the end of the file.
QString WithEntry(const ProfileUnits& file, QStringView section, QStringView key, QStringView value)
{
    const QString& old = file.Units();
    const Lookup found = RawProfile(file).Find(section, key);
    const QString encodedValue = file.Encode(AsWritten(value));
    const QString newLine = file.Encode(Trimmed(key)) + u'=' + encodedValue + u"\r\n";

    if (found.keyFound) {
        const RawLine& line = found.keyLine;
        return old.first(line.begin) + RawProfile(file).KeyPrefix(line) + encodedValue + QStringView(old).sliced(line.end);
    }
    if (found.sectionFound) {
        const QStringView breakBefore = found.sectionEndHasBreak ? u"" : u"\r\n";
        return old.first(found.sectionEnd) + breakBefore + newLine + QStringView(old).sliced(found.sectionEnd);
    }
    QString out = old;
    if (!out.isEmpty() && !out.endsWith(u'\n') && !out.endsWith(u'\r'))
        out += u"\r\n";
    out += u'[' + file.Encode(Trimmed(section)) + u"]\r\n" + newLine;
    return out;
}

} // namespace

ProfileFile::ProfileFile(QString path, const TextCodec& codec)
    : path_(std::move(path)), codec_(&codec) {}

bool ProfileFile::IsWritableKey(QStringView key)
{
    const QStringView name = Trimmed(key);
    return !name.isEmpty() && !name.startsWith(u'[') && !key.contains(u'=')
        && !HasLineBreak(key) && !HasNul(key);
}

bool ProfileFile::IsWritableSection(QStringView section)
{
    return !Trimmed(section).isEmpty() && !section.contains(u']')
        && !HasLineBreak(section) && !HasNul(section);
}

std::optional<QString> ProfileFile::Find(QStringView section, QStringView key) const
{
    // A name that cannot be written could still match some line a user typed; it has no value.
    if (!IsWritableSection(section) || !IsWritableKey(key))
        return std::nullopt;
    const std::optional<QByteArray> bytes = ReadWholeFile(path_);
    if (!bytes)
        return std::nullopt;
    const Lookup found = RawProfile(ProfileUnits(*bytes, *codec_)).Find(section, key);
    if (!found.keyFound)
        return std::nullopt;
    return Truncated(StripEnclosingQuotes(found.value), kMaxValueLength);
}

QString ProfileFile::ReadString(QStringView section, QStringView key, const QString& defaultValue) const
{
    return Find(section, key).value_or(Truncated(defaultValue, kMaxValueLength));
}

int ProfileFile::ReadInteger(QStringView section, QStringView key, int defaultValue) const
{
    const std::optional<QString> text = Find(section, key);
    return text ? ParseProfileInteger(*text).value_or(defaultValue) : defaultValue;
}

bool ProfileFile::ReadBool(QStringView section, QStringView key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::WriteString(QStringView section, QStringView key, QStringView value) const
{
    WriteAll({Entry::Text(section, key, value)});
}

void ProfileFile::WriteInteger(QStringView section, QStringView key, int value) const
{
    WriteAll({Entry::Integer(section, key, value)});
}

void ProfileFile::WriteBool(QStringView section, QStringView key, bool value) const
{
    WriteAll({Entry::Bool(section, key, value)});
}

ProfileFile::Entry ProfileFile::Entry::Text(QStringView section, QStringView key, QStringView value)
{
    return {section.toString(), key.toString(), value.toString()};
}

ProfileFile::Entry ProfileFile::Entry::Integer(QStringView section, QStringView key, int value)
{
    return {section.toString(), key.toString(), QString::number(value)};
}

ProfileFile::Entry ProfileFile::Entry::Bool(QStringView section, QStringView key, bool value)
{
    return {section.toString(), key.toString(), value ? QStringLiteral("1") : QStringLiteral("0")};
}

void ProfileFile::WriteAll(const QList<Entry>& entries) const
{
    if (entries.isEmpty())
        return;
    for (const Entry& entry : entries)
        CheckWritable(entry.section, entry.key, entry.value);
    ProfileUnits file(ReadWholeFile(path_).value_or(QByteArray()), *codec_);
    for (const Entry& entry : entries)
        file.SetUnits(WithEntry(file, entry.section, entry.key, entry.value));
    WriteWholeFile(path_, file.ToBytes());
}

std::optional<int> ParseProfileInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0'
                        : base == 16 && c.unicode() < 128 && std::isxdigit(c.unicode()) ? std::tolower(c.unicode()) - 'a' + 10
                        : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16 && !negative)
        return static_cast<int>(static_cast<quint32>(value));  // 0xFFFFFFFF is -1, as a 32-bit word
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace wk
