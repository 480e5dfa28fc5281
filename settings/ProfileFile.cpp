#include "settings/ProfileFile.h"

#include "core/Error.h"
#include "core/TextFile.h"

#include <cctype>
#include <limits>

namespace wk {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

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

// One line of the raw file: [begin, end) is its text, `next` starts the following line.
struct RawLine {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

// Where a section and a key stand in the file, in byte offsets of the raw content.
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
    RawProfile(QByteArray bytes, const TextCodec& localeCodec)
        : bytes_(std::move(bytes)),
          bomSize_(DetectByteOrderMark(bytes_) == ByteOrderMark::Utf8 ? 3 : 0),
          codec_(bomSize_ ? &TextCodec::Utf8() : &localeCodec) {}

    const QByteArray& bytes() const { return bytes_; }
    const TextCodec& codec() const { return *codec_; }

    Lookup find(QStringView section, QStringView key) const
    {
        Lookup found;
        bool inSection = false;
        qsizetype pos = bomSize_;
        const qsizetype size = bytes_.size();
        while (pos < size) {
            const RawLine line = nextLine(pos);
            pos = line.next;
            const qsizetype first = firstNonBlank(line);
            if (first == line.end)
                continue;
            if (bytes_[first] == '[') {
                const QString text = decode(line);
                const QStringView trimmed = Trimmed(text);
                const qsizetype close = trimmed.lastIndexOf(u']');
                if (close > 0) {
                    if (inSection)
                        return found;  // the first section of that name is the one searched
                    inSection = SameName(Trimmed(trimmed.sliced(1, close - 1)), section);
                    if (inSection) {
                        found.sectionFound = true;
                        markSectionEnd(found, line);
                    }
                    continue;
                }
            }
            if (!inSection)
                continue;
            markSectionEnd(found, line);
            const QString text = decode(line);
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

    // The key line's bytes up to its value, which a rewrite keeps as the user wrote them.
    QByteArrayView keyPrefix(const RawLine& line) const
    {
        qsizetype p = bytes_.indexOf('=', line.begin) + 1;
        while (p < line.end && IsBlankByte(bytes_[p]))
            ++p;
        return QByteArrayView(bytes_).sliced(line.begin, p - line.begin);
    }

private:
    RawLine nextLine(qsizetype pos) const
    {
        const qsizetype size = bytes_.size();
        qsizetype end = pos;
        while (end < size && bytes_[end] != '\r' && bytes_[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < size && bytes_[next] == '\r')
            ++next;
        if (next < size && bytes_[next] == '\n')
            ++next;
        return {pos, end, next};
    }

    qsizetype firstNonBlank(const RawLine& line) const
    {
        qsizetype p = line.begin;
        while (p < line.end && IsBlankByte(bytes_[p]))
            ++p;
        return p;
    }

    void markSectionEnd(Lookup& found, const RawLine& line) const
    {
        found.sectionEnd = line.next;
        found.sectionEndHasBreak = line.next > line.end;
    }

    QString decode(const RawLine& line) const
    {
        return codec_->decode(QByteArrayView(bytes_).sliced(line.begin, line.end - line.begin));
    }

    QByteArray bytes_;
    qsizetype bomSize_;
    const TextCodec* codec_;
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

bool HasLineBreakOrNul(QStringView s)
{
    for (QChar c : s) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return true;
    }
    return false;
}

void CheckWritable(QStringView section, QStringView key, QStringView value)
{
    // These would split the entry or turn it into another one: a value holding a line
    // break could plant keys of its own in the file.
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        throw Error(QStringLiteral("設定ファイルには改行を含む名前や値を書き込めません"));
    if (key.contains(u'=') || Trimmed(key).isEmpty() || key.trimmed().startsWith(u'['))
        throw Error(QStringLiteral("設定ファイルのキー名 \"%1\" は使えません").arg(key));
    if (section.contains(u']'))
        throw Error(QStringLiteral("設定ファイルのセクション名 \"%1\" は使えません").arg(section));
}

} // namespace

ProfileFile::ProfileFile(QString path, const TextCodec& codec)
    : path_(std::move(path)), codec_(&codec) {}

std::optional<QString> ProfileFile::find(QStringView section, QStringView key) const
{
    std::optional<QByteArray> bytes = ReadWholeFile(path_);
    if (!bytes)
        return std::nullopt;
    const Lookup found = RawProfile(std::move(*bytes), *codec_).find(section, key);
    if (!found.keyFound)
        return std::nullopt;
    return Truncated(StripEnclosingQuotes(found.value), kMaxValueLength);
}

QString ProfileFile::readString(QStringView section, QStringView key, const QString& defaultValue) const
{
    return find(section, key).value_or(Truncated(defaultValue, kMaxValueLength));
}

int ProfileFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    const std::optional<QString> text = find(section, key);
    return text ? ParseProfileInteger(*text).value_or(defaultValue) : defaultValue;
}

bool ProfileFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::writeString(QStringView section, QStringView key, QStringView value) const
{
    CheckWritable(section, key, value);
    const RawProfile profile(ReadWholeFile(path_).value_or(QByteArray()), *codec_);
    const QByteArray& old = profile.bytes();
    const Lookup found = profile.find(section, key);
    const QByteArray encodedValue = profile.codec().encode(value);
    const QByteArray newLine = profile.codec().encode(Trimmed(key)) + '=' + encodedValue + "\r\n";

    QByteArray out;
    if (found.keyFound) {
        const RawLine& line = found.keyLine;
        out = old.first(line.begin) + profile.keyPrefix(line).toByteArray() + encodedValue + old.sliced(line.end);
    } else if (found.sectionFound) {
        const QByteArray breakBefore = found.sectionEndHasBreak ? QByteArray() : QByteArrayLiteral("\r\n");
        out = old.first(found.sectionEnd) + breakBefore + newLine + old.sliced(found.sectionEnd);
    } else {
        out = old;
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += "\r\n";
        out += '[' + profile.codec().encode(Trimmed(section)) + "]\r\n" + newLine;
    }
    WriteWholeFile(path_, out);
}

void ProfileFile::writeInteger(QStringView section, QStringView key, int value) const
{
    writeString(section, key, QString::number(value));
}

void ProfileFile::writeBool(QStringView section, QStringView key, bool value) const
{
    writeString(section, key, value ? u"1" : u"0");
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
