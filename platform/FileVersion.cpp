/*
 * Gets a four-part version number out of a program file on disk. The build's version string sits
 * in an ELF section of its own; ReadFileVersion opens the given path, SectionText finds that
 * section by name through the section header table, and the text is then split and range-checked.
 * Every failure on the way, from an unreadable file to a malformed number, gives an empty result.
 */
#include "platform/FileVersion.h"

#include <QFile>

#include <elf.h>

#include <cstring>

#ifndef WK_FILE_VERSION
#error "the build passes the project version as WK_FILE_VERSION"
#endif

// The record itself; `used` keeps it although the program only ever reads it from the file.
[[gnu::used, gnu::section(".wk_version")]] static const char kFileVersionRecord[] = WK_FILE_VERSION;

namespace wk {

namespace {

// Must stay equal to the section name in the record's attribute, or the search finds nothing.
constexpr const char* kSectionName = ".wk_version";

template <typename T>
bool ReadAt(QFile& file, quint64 offset, T* out, qint64 size = sizeof(T))
{
    return file.seek(qint64(offset)) && file.read(reinterpret_cast<char*>(out), size) == size;
}

std::optional<QByteArray> SectionText(QFile& file)
{
    Elf64_Ehdr header{};
    // The entry size must match because the lookup below steps by sizeof(Elf64_Shdr); a file with
    // no sections fails the index test, as 0 >= 0.
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)
        || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    auto sectionHeader = [&](quint32 index, Elf64_Shdr* out) {
        return ReadAt(file, header.e_shoff + quint64(index) * sizeof(Elf64_Shdr), out);
    };
    Elf64_Shdr names{};
    // The size comes from the file, so it is capped at 16 MiB before it decides an allocation.
    if (!sectionHeader(header.e_shstrndx, &names) || names.sh_size > (1u << 24))
        return std::nullopt;
    QByteArray table(qsizetype(names.sh_size), '\0');
    if (!ReadAt(file, names.sh_offset, table.data(), table.size()))
        return std::nullopt;
    for (quint32 i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        // With the offset inside the table, strcmp stops at the latest at the NUL that QByteArray
        // keeps after its data.
        if (!sectionHeader(i, &section) || section.sh_name >= quint64(table.size()))
            return std::nullopt;
        if (std::strcmp(table.constData() + section.sh_name, kSectionName) != 0)
            continue;
        if (section.sh_size == 0 || section.sh_size > 64)
            return std::nullopt;
        QByteArray text(qsizetype(section.sh_size), '\0');
        if (!ReadAt(file, section.sh_offset, text.data(), text.size()))
            return std::nullopt;
        return text.left(text.indexOf('\0'));
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> ReadFileVersion(const QString& programPath)
{
    QFile file(programPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> text = SectionText(file);
    if (!text)
        return std::nullopt;
    // Empty pieces are kept: "1.2..3" gives four parts and fails at the empty third.
    const QList<QByteArray> parts = text->split('.');
    if (parts.size() != 4)
        return std::nullopt;
    FileVersion version{};
    for (size_t i = 0; i < 4; ++i) {
        bool ok = false;
        const uint n = parts[qsizetype(i)].toUInt(&ok);
        // 65535 passes; 65536 would wrap to 0 in the cast.
        if (!ok || n > 0xffff)
            return std::nullopt;
        version[i] = quint16(n);
    }
    return version;
}

} // namespace wk
