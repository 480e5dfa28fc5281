#pragma once

#include "core/TextCodec.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace wk {

// The settings file: an INI file that users also edit by hand. Every call goes to the
// file itself, so a value written anywhere is seen by the next read anywhere.
//
// Section and key names match without regard to letter case, blanks around names, '='
// and values are ignored (in the names asked for as in the file), the first of two equal
// sections (and keys) wins, and lines that are not sections or keys are kept untouched.
// A write changes only its own line (or adds the key at the end of its section, or a new
// section at the end of the file) and keeps every other byte. The file is in the
// locale's character set unless it starts with a byte-order mark (UTF-8, or UTF-16 in
// either byte order), which selects its encoding and is kept.
class ProfileFile {
public:
    explicit ProfileFile(QString path, const TextCodec& codec = TextCodec::Locale());

    const QString& Path() const { return path_; }

    // The value as ReadString returns it, or nothing when the file, section or key is missing.
    std::optional<QString> Find(QStringView section, QStringView key) const;
    // One pair of enclosing quotation marks is removed; at most 2047 characters are returned.
    QString ReadString(QStringView section, QStringView key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x"; anything else, or a value beyond 32 bits, gives the default.
    int ReadInteger(QStringView section, QStringView key, int defaultValue) const;
    // Read as an integer: non-zero is true.
    bool ReadBool(QStringView section, QStringView key, bool defaultValue) const;

    // Throw wk::Error "<path> に書き込めません" when the file cannot be written, and
    // refuse names and values that would break the line structure (line breaks, NUL,
    // names that fail the checks below).
    void WriteString(QStringView section, QStringView key, QStringView value) const;
    void WriteInteger(QStringView section, QStringView key, int value) const;
    void WriteBool(QStringView section, QStringView key, bool value) const;

    // One write of a batch: the value as WriteString takes it; Integer and Bool format
    // their values as WriteInteger and WriteBool do.
    struct Entry {
        QString section;
        QString key;
        QString value;

        static Entry Text(QStringView section, QStringView key, QStringView value);
        static Entry Integer(QStringView section, QStringView key, int value);
        static Entry Bool(QStringView section, QStringView key, bool value);
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // All the entries in one replacement of the file, so that a kill or a failure leaves
    // either every value old or every value new (what the program saves at quit goes
    // through here). The file ends as the same writes one by one, in order, would leave
    // it: each entry changes only its own line, a later entry for the same key wins.
    // Every entry is checked before anything is written: one refused entry throws as
    // WriteString would and the file is untouched. No entries: the file is not touched.
    void WriteAll(const QList<Entry>& entries) const;

    // Whether a name can stand in the file as a key (no '=', not empty or blank, not
    // starting with '[' after its blanks) or as a section name (no ']', not empty or blank); neither may
    // hold a line break or NUL. A caller with names from elsewhere (a user's dictionary
    // name, say) skips writes that would be refused. Reading such a name gives the default.
    static bool IsWritableKey(QStringView key);
    static bool IsWritableSection(QStringView section);

    static constexpr qsizetype kMaxValueLength = 2047;

private:
    QString path_;
    const TextCodec* codec_;
};

// The integer reading of the settings file, on its own: decimal, or hexadecimal after
// "0x", an optional sign, 32 bits; std::nullopt for anything else.
std::optional<int> ParseProfileInteger(QStringView text);

} // namespace wk
