/*
 * Exercises reading and writing entries of an INI-style settings file, along with the parser for
 * its integers and the predicates for writable names. Cases put raw bytes at a path in a temporary
 * folder, call ProfileFile, then compare the value read or the bytes left on disk, so a write that
 * disturbs foreign lines shows up. The table-driven suites feed one test body from a list of
 * cases. Encodings covered are UTF-8, Shift_JIS and UTF-16 in both byte orders, and the later
 * cases turn to input that must be refused with an Error.
 */
#include "core/Error.h"
#include "core/TextCodec.h"
#include "settings/ProfileFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::string_view_literals;

namespace wk {
namespace {

// A settings file as users leave it after editing by hand.
const QByteArray kHandEdited =
    "orphan=before any section\r\n"
    "[Config]\r\n"
    "CatePAth=仕事\r\n"
    "  Hidden  =  2  \r\n"
    "HiddenTime=abc\r\n"
    "Deldate=0x1F\r\n"
    "BefWText=\"  quoted  \"\r\n"
    "AftWText='single'\r\n"
    "Half=\"open\n"
    "just a line without equals\r\n"
    "Empty=\r"
    "Negative=-12\r\n"
    "Huge=99999999999\r\n"
    "CrLf=1\r\n"
    "crlf=0\r\n"
    "\r\n"
    "[ Window ]\r\n"
    "StayOnTop=0\r\n"
    "[config]\r\n"
    "Reading=1\r\n"
    "[Sort]\n"
    "[クリップボード]=3\n"
    "辞書=7";

struct ReadCase {
    const char16_t* section;
    const char16_t* key;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ReadCase. It labels a case as section/key, for example config/catepath.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.section).toStdString() << '/' << QString::fromUtf16(c.key).toStdString();
}

class ProfileRead : public testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { test::WriteBytes(path, kHandEdited); }
    // Must stay above path, whose initialiser calls dir.path().
    test::TempFolder dir;
    QString path = dir.path(u"Wakuran.ini"_s);
};

TEST_P(ProfileRead, ReadsStringsAsTheProfileRulesSay)
{
    const ProfileFile profile(path, TextCodec::Utf8());
    // "<default>" occurs nowhere in the file, which lets a missing key be told from one stored
    // empty: Empty= gives an empty string, while a lookup in Missing gives the fallback.
    EXPECT_EQ(profile.ReadString(GetParam().section, GetParam().key, u"<default>"_s), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, testing::Values(
    ReadCase{u"config", u"catepath", u"仕事"_s},              // names match without regard to case
    ReadCase{u"CONFIG", u"Hidden", u"2"_s},                   // blanks around key, '=' and value ignored
    ReadCase{u"Config", u"BefWText", u"  quoted  "_s},        // one pair of quotes removed, inner blanks kept
    ReadCase{u"Config", u"AftWText", u"single"_s},
    ReadCase{u"Config", u"Half", u"\"open"_s},                // an unmatched quote stays
    ReadCase{u"Config", u"Empty", QString()},                 // an empty value is a value, not the default
    ReadCase{u"Config", u"Negative", u"-12"_s},               // lone CR ended the line before
    ReadCase{u"Config", u"CrLf", u"1"_s},                     // the first of two equal keys wins
    ReadCase{u"Config", u"Reading", u"<default>"_s},          // the second [config] is never searched
    ReadCase{u"Config", u"just a line without equals", u"<default>"_s},
    ReadCase{u"Window", u"StayOnTop", u"0"_s},                // blanks inside the brackets ignored
    ReadCase{u" Config\t", u"\tHidden ", u"2"_s},             // blanks around the asked names ignored too
    ReadCase{u"  ", u"orphan", u"<default>"_s},
    ReadCase{u"Sort", u"[クリップボード]", u"<default>"_s},
    ReadCase{u"Sort", u"辞書", u"<default>"_s},                // "[クリップボード]=3" opened a section of its own
    ReadCase{u"クリップボード", u"辞書", u"7"_s},                // last line without a line end
    ReadCase{u"", u"orphan", u"<default>"_s},                 // keys before any section belong to none
    ReadCase{u"Missing", u"Hidden", u"<default>"_s}
));

TEST(ProfileFile, IntegersAndBooleans)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    test::WriteBytes(path, kHandEdited);
    const ProfileFile profile(path, TextCodec::Utf8());
    // Deldate is stored as 0x1F, and 1 * 16 + 15 = 31.
    EXPECT_EQ(profile.ReadInteger(u"Config", u"Deldate", 10), 31);
    EXPECT_EQ(profile.ReadInteger(u"Config", u"HiddenTime", 10), 10);
    EXPECT_EQ(profile.ReadInteger(u"Config", u"Negative", 0), -12);
    // 99999999999 does not fit an int. The default 5 comes back, not a value clamped to the
    // largest int.
    EXPECT_EQ(profile.ReadInteger(u"Config", u"Huge", 5), 5);
    EXPECT_EQ(profile.ReadInteger(u"Config", u"Empty", 5), 5);
    EXPECT_TRUE(profile.ReadBool(u"Config", u"Hidden", false));       // 2 is true
    EXPECT_TRUE(profile.ReadBool(u"Config", u"HiddenTime", true));    // a word gives the default
    EXPECT_FALSE(profile.ReadBool(u"Config", u"HiddenTime", false));
    EXPECT_FALSE(profile.ReadBool(u"Window", u"StayOnTop", true));
    EXPECT_TRUE(profile.ReadBool(u"Missing", u"StayOnTop", true));
}

TEST(ProfileFile, IntegerReading)
{
    struct Case { QString text; std::optional<int> value; };
    // Hexadecimal digits may fill all 32 bits and are taken as a bit pattern, so 0xFFFFFFFF is -1,
    // while decimal 2147483648 is one above the largest int and is refused. 0x100000000 needs a
    // 33rd bit. A valid start does not save a text: 12a gives nullopt, not 12.
    const Case cases[] = {
        {u"42"_s, 42}, {u"+7"_s, 7}, {u"-0"_s, 0}, {u"0x10"_s, 16}, {u"0XfF"_s, 255},
        {u"0xFFFFFFFF"_s, -1}, {u"2147483647"_s, 2147483647}, {u"-2147483648"_s, -2147483648},
        {u"2147483648"_s, std::nullopt}, {u"0x100000000"_s, std::nullopt}, {u"12a"_s, std::nullopt},
        {u"1.5"_s, std::nullopt}, {u"0x"_s, std::nullopt}, {u"-"_s, std::nullopt}, {QString(), std::nullopt},
        {u"１２"_s, std::nullopt}, {u"$10"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text.toStdString();
}

struct WriteCase {
    const char* name;
    // A null array means that no file exists before the write; an empty but non-null one would
    // mean an empty file.
    QByteArray before;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsOwnLine)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    if (!GetParam().before.isNull())
        test::WriteBytes(path, GetParam().before);
    const ProfileFile profile(path, TextCodec::Utf8());
    profile.WriteString(GetParam().section, GetParam().key, GetParam().value);
    EXPECT_EQ(test::ReadBytes(path), GetParam().after);
    // Looks the entry up under the names as they were passed in, blanks included, so reading and
    // writing must trim alike.
    EXPECT_EQ(profile.ReadString(GetParam().section, GetParam().key, u"<default>"_s),
              QString::fromUtf16(GetParam().value));
}

// Lines the writer adds end in CRLF even where the file uses LF, and an unfinished last line is
// closed first: a final "k=1" becomes "k=1\r\n" before [System1] follows. Replacing a value keeps
// the key's spelling, the blanks before the value and the line end, but drops blanks behind the
// old value: "CatePAth =  old  " turns into "CatePAth =  new".
INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, testing::Values(
    WriteCase{"missing file is created", QByteArray(), u"Config", u"CatePath", u"仕事",
              "[Config]\r\nCatePath=仕事\r\n"},
    WriteCase{"value replaced, spelling and spacing kept",
              "[config]\r\n  CatePAth =  old  \r\nX=1\n", u"Config", u"CatePath", u"new",
              "[config]\r\n  CatePAth =  new\r\nX=1\n"},
    WriteCase{"key added behind the section's last line, before blank lines",
              "[A]\r\nk=1\r\n\r\n[B]\r\n", u"a", u"n", u"2",
              "[A]\r\nk=1\r\nn=2\r\n\r\n[B]\r\n"},
    WriteCase{"key added to a section that ends the file without a line end",
              "[A]\r\nk=1", u"A", u"n", u"2",
              "[A]\r\nk=1\r\nn=2\r\n"},
    WriteCase{"section appended, file had no final line end",
              "junk \x01\xff\xfe bytes\n[A]\nk=1", u"System1", u"OptName", u"仕事用",
              "junk \x01\xff\xfe bytes\n[A]\nk=1\r\n[System1]\r\nOptName=仕事用\r\n"},
    WriteCase{"only the first of duplicate sections and keys changes",
              "[S]\r\nk=1\r\nk=2\r\n[s]\r\nk=3\r\n", u"S", u"K", u"9",
              "[S]\r\nk=9\r\nk=2\r\n[s]\r\nk=3\r\n"},
    WriteCase{"empty value",
              "[S]\r\nk=1\r\n", u"S", u"k", u"",
              "[S]\r\nk=\r\n"},
    WriteCase{"byte-order mark kept",
              "\xEF\xBB\xBF[S]\r\nk=1\r\n", u"S", u"k", u"語",
              "\xEF\xBB\xBF[S]\r\nk=語\r\n"},
    WriteCase{"blanks around the section name find the existing section",
              "[A]\r\nk=1\r\n", u" A ", u"k", u"2",
              "[A]\r\nk=2\r\n"},
    WriteCase{"blanks around the key name find the existing key",
              "[Sort]\r\n仕事=1\r\n", u"Sort", u"仕事 ", u"2",
              "[Sort]\r\n仕事=2\r\n"},
    WriteCase{"new entry written with trimmed names",
              "[A]\r\n", u"\tB ", u" 辞書\t", u"3",
              "[A]\r\n[B]\r\n辞書=3\r\n"}
));

// If the writer trimmed names but its search for an existing entry did not, each pass would append
// another line. Three passes must leave a single entry holding the last order, 3.
TEST(ProfileFile, UntrimmedNamesKeepToOneLine)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const ProfileFile profile(path, TextCodec::Utf8());
    for (int order = 1; order <= 3; ++order) {
        profile.WriteInteger(u"Sort ", u"仕事 ", order);
        EXPECT_EQ(profile.ReadInteger(u"Sort ", u"仕事 ", 0), order);
        EXPECT_EQ(profile.ReadInteger(u"Sort", u"仕事", 0), order);
    }
    EXPECT_EQ(test::ReadBytes(path), QByteArray("[Sort]\r\n仕事=3\r\n"));
}

// Reading strips outer blanks and one pair of quotes, so a value that has either of its own must
// be stored in a form that survives this. Only the round trip is checked, not the stored form.
TEST(ProfileFile, ValuesWithBlankEndsOrQuotesReadBackAsWritten)
{
    test::TempFolder dir;
    const ProfileFile profile(dir.path(u"Wakuran.ini"_s), TextCodec::Utf8());
    for (const QString& value : {u"> "_s, u"  前後  "_s, u"\t"_s, u"\"引用\""_s, u"'a'"_s, u"\""_s, u"a \"b\" c"_s, u""_s}) {
        profile.WriteString(u"Config", u"BefWText", value);
        EXPECT_EQ(profile.ReadString(u"Config", u"BefWText", u"default"_s), value) << value.toStdString();
    }
}

// Parsing has to respect character boundaries. Taken byte by byte, the heading [ゾ辞書ゼ] would seem
// to close inside its first character, and the key would contain brackets as well.
TEST(ProfileFile, JapaneseSurvivesInALegacyCharset)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const TextCodec sjis("Shift_JIS");
    const ProfileFile profile(path, sjis);
    // In Shift_JIS the second byte of ゼ is "[" and that of ゾ is "]".
    profile.WriteString(u"ゾ辞書ゼ", u"ゾ表ゼ", u"3");
    profile.WriteString(u"Config", u"DicPath", u"ゼゾー表示");
    EXPECT_EQ(profile.ReadInteger(u"ゾ辞書ゼ", u"ゾ表ゼ", 5), 3);
    EXPECT_EQ(profile.ReadString(u"Config", u"DicPath", QString()), u"ゼゾー表示"_s);
    EXPECT_TRUE(test::ReadBytes(path).contains(sjis.Encode(u"DicPath=ゼゾー表示")));
}

// UTF-16 with its byte-order mark, written unit by unit so that the expected bytes do
// not come from the code under test.
QByteArray Utf16File(QStringView text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        const char hi = static_cast<char>(c.unicode() >> 8);
        // For "[", U+005B, little endian gives 5B 00 and big endian 00 5B. A character beyond
        // U+FFFF arrives as two QChars, and each surrogate is written as a unit of its own.
        bytes += littleEndian ? lo : hi;
        bytes += littleEndian ? hi : lo;
    }
    return bytes;
}

class ProfileUtf16 : public testing::TestWithParam<bool> {
protected:
    bool LittleEndian() const { return GetParam(); }
    test::TempFolder dir;
    QString path = dir.path(u"Wakuran.ini"_s);
};

TEST_P(ProfileUtf16, ReadsAndWritesInTheFilesOwnEncoding)
{
    // Mixed line ends, as hand edits with different editors leave them.
    const QString before = u"[設定]\r\n"
                           u"名前 = 「値」\r\n"
                           u"; コメント 行\n"
                           u"[辞書]\n"
                           u"語=1\n"
                           u"\r\n"
                           u"[最後]\r\n"
                           u"鍵=終わり"_s;
    test::WriteBytes(path, Utf16File(before, LittleEndian()));
    // The locale's charset must not matter once the file names its own encoding.
    const ProfileFile profile(path, TextCodec("Shift_JIS"));

    EXPECT_EQ(profile.ReadString(u"設定", u"名前", QString()), u"「値」"_s);
    EXPECT_EQ(profile.ReadInteger(u"辞書", u"語", 0), 1);
    EXPECT_EQ(profile.ReadString(u"最後", u"鍵", QString()), u"終わり"_s);
    EXPECT_EQ(profile.ReadString(u"設定", u"; コメント", u"<default>"_s), u"<default>"_s);

    // The four writes replace a value, add a key behind 語=1 and ahead of the blank line, replace a
    // value on the unfinished last line, and append a section. The last of them has to supply the
    // line end that 鍵=変更 lacks. Untouched lines keep their own LF or CRLF.
    profile.WriteString(u"設定", u"名前", u"新しい値");
    profile.WriteInteger(u"辞書", u"新しい鍵", 2);
    profile.WriteString(u"最後", u"鍵", u"変更");
    profile.WriteString(u"追加", u"項目", u"😀");
    const QString after = u"[設定]\r\n"
                          u"名前 = 新しい値\r\n"
                          u"; コメント 行\n"
                          u"[辞書]\n"
                          u"語=1\n"
                          u"新しい鍵=2\r\n"
                          u"\r\n"
                          u"[最後]\r\n"
                          u"鍵=変更\r\n"
                          u"[追加]\r\n"
                          u"項目=😀\r\n"_s;
    const QByteArray written = test::ReadBytes(path);
    EXPECT_EQ(written.toHex(' '), Utf16File(after, LittleEndian()).toHex(' '));
    // Stateless makes the decoder report a unit or surrogate pair cut off at the end of the input
    // as an error, where a stateful one would wait for more. 😀 is stored as such a pair, D83D
    // DE00.
    QStringDecoder strict(LittleEndian() ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                          QStringConverter::Flag::Stateless);
    EXPECT_EQ(QString(strict(written.sliced(2))), after);
    EXPECT_FALSE(strict.hasError());
    EXPECT_EQ(profile.ReadString(u"設定", u"名前", QString()), u"新しい値"_s);
    EXPECT_EQ(profile.ReadInteger(u"辞書", u"新しい鍵", 0), 2);
    EXPECT_EQ(profile.ReadString(u"追加", u"項目", QString()), u"😀"_s);
}

TEST_P(ProfileUtf16, OddFilesKeepTheirUnits)
{
    // The profile is created before its file exists, and the file is replaced twice beneath it.
    // Each call therefore has to work from the file as it is then, not from content or an encoding
    // remembered earlier. The UTF-8 codec must give way to the mark.
    const ProfileFile profile(path, TextCodec::Utf8());
    // The mark alone: the first entry is written in UTF-16 too.
    test::WriteBytes(path, Utf16File(QString(), LittleEndian()));
    profile.WriteString(u"設定", u"鍵", u"値");
    EXPECT_EQ(test::ReadBytes(path).toHex(' '), Utf16File(u"[設定]\r\n鍵=値\r\n", LittleEndian()).toHex(' '));

    // An unpaired surrogate on another line, and half a unit at the end, which is no text
    // and stays the file's last byte.
    const QString broken = u"[設定]\r\n壊れ=\xD800\r\n鍵=値"_s;
    // Decoding the whole file and encoding it again could turn the lone D800 into a replacement
    // character. The write below may change only 値 to 別.
    test::WriteBytes(path, Utf16File(broken, LittleEndian()) + 'x');
    EXPECT_EQ(profile.ReadString(u"設定", u"鍵", QString()), u"値"_s);
    profile.WriteString(u"設定", u"鍵", u"別");
    const QByteArray expected = Utf16File(u"[設定]\r\n壊れ=\xD800\r\n鍵=別"_s, LittleEndian()) + 'x';
    EXPECT_EQ(test::ReadBytes(path).toHex(' '), expected.toHex(' '));
}

std::string ByteOrderName(const testing::TestParamInfo<bool>& param)
{
    return param.param ? "LittleEndian" : "BigEndian";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ProfileUtf16, testing::Values(true, false), ByteOrderName);

TEST(ProfileFile, HostileFileReadsDefaultsAndKeepsItsBytes)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    QByteArray hostile;
    // The 256 byte values in order include NUL, CR, LF and both brackets, and the upper half is
    // not valid UTF-8. The leading 00 01 is no byte-order mark.
    for (int i = 0; i < 256; ++i)
        hostile += static_cast<char>(i);
    hostile += "\n[Config]\nBefWText=" + QByteArray(1 << 20, 'v') + "\n[Config]\n=\n[]\n[\n]]]\nHidden=0";
    test::WriteBytes(path, hostile);
    const ProfileFile profile(path, TextCodec::Utf8());

    EXPECT_EQ(profile.ReadString(u"Config", u"BefWText", QString()).size(), ProfileFile::kMaxValueLength);
    EXPECT_TRUE(profile.ReadBool(u"Config", u"Hidden", true)) << "Hidden stands under [], not [Config]";
    EXPECT_EQ(profile.ReadInteger(u"Window", u"AlphaBlend", 255), 255);

    profile.WriteString(u"Window", u"AlphaBlend", u"128");
    const QByteArray after = test::ReadBytes(path);
    EXPECT_TRUE(after.startsWith(hostile));
    EXPECT_EQ(after.sliced(hostile.size()), QByteArray("\r\n[Window]\r\nAlphaBlend=128\r\n"));
}

TEST(ProfileFile, LongValueIsNotCutInsideASurrogatePair)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const ProfileFile profile(path, TextCodec::Utf8());
    // The value is kMaxValueLength - 1 letters and two emoji of two units each. A cut at exactly
    // the limit would keep half of the first emoji, so the read has to stop one unit earlier. With
    // a limit of 10, nine letters would come back.
    const QString value = QString(ProfileFile::kMaxValueLength - 1, u'a') + u"😀😀"_s;
    profile.WriteString(u"Config", u"BefWText", value);
    EXPECT_EQ(profile.ReadString(u"Config", u"BefWText", QString()), value.first(ProfileFile::kMaxValueLength - 1));
}

TEST(ProfileFile, RefusedWriteNamesTheFile)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    // A directory in the file's place makes opening it for writing fail, whatever rights the user
    // running the test has.
    ASSERT_TRUE(QDir().mkdir(path));
    const ProfileFile profile(path);
    try {
        profile.WriteBool(u"Config", u"CrLf", true);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), path + u" に書き込めません: Is a directory"_s);
    }
}

struct NameCase {
    // A view carries its length, so a name may contain NUL. The case "a\0b" needs the sv suffix,
    // because a view made from the bare literal would end at the NUL.
    std::u16string_view name;
    bool writableKey;
    bool writableSection;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << (c.name.empty() ? "empty" : QString::fromUtf16(c.name.data(), c.name.size()).toUtf8().toHex(' ').toStdString());
}

class ProfileNames : public testing::TestWithParam<NameCase> {
protected:
    // Lines that a lookup of an unwritable name could mistake for its own.
    void SetUp() override
    {
        // Each 5 sits where a loose match could find it: "=5" for an empty key, "a=b=5" for the
        // key a=b, "[A]B]" for the section A]B. A wrong hit therefore reads 5 and not the fallback
        // -1.
        test::WriteBytes(path, "[Sort]\r\n=5\r\n [X=5\r\na=b=5\r\n[ ]\r\nk=5\r\n[A]B]\r\nk=5\r\n");
    }
    test::TempFolder dir;
    QString path = dir.path(u"Wakuran.ini"_s);
};

// Predicate, writer and reader have to agree on each name: what the predicate refuses, the writer
// throws on and the reader does not find.
TEST_P(ProfileNames, PredicateAgreesWithWriteAndRead)
{
    const QString name = QString::fromUtf16(GetParam().name.data(), GetParam().name.size());
    const ProfileFile profile(path, TextCodec::Utf8());
    EXPECT_EQ(ProfileFile::IsWritableKey(name), GetParam().writableKey);
    EXPECT_EQ(ProfileFile::IsWritableSection(name), GetParam().writableSection);

    if (GetParam().writableKey) {
        profile.WriteInteger(u"Sort", name, 7);
        EXPECT_EQ(profile.ReadInteger(u"Sort", name, -1), 7);
    } else {
        EXPECT_THROW(profile.WriteInteger(u"Sort", name, 7), Error);
        EXPECT_EQ(profile.ReadInteger(u"Sort", name, -1), -1);
    }
    if (GetParam().writableSection) {
        profile.WriteInteger(name, u"k", 8);
        EXPECT_EQ(profile.ReadInteger(name, u"k", -1), 8);
    } else {
        EXPECT_THROW(profile.WriteInteger(name, u"k", 8), Error);
        EXPECT_EQ(profile.ReadInteger(name, u"k", -1), -1);
    }
}

// Keys and sections are refused for different reasons. A key ends at the first '=' and may not
// start with "[" after trimming, or its line would be a heading, so "[X" can name only a section.
// A section name may not contain "]", so "a]" can name only a key. Blank names, line breaks and
// NUL are refused for both.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileNames, testing::Values(
    NameCase{u"辞書", true, true},
    NameCase{u" 仕事 ", true, true},
    NameCase{u"a b", true, true},
    NameCase{u"\u3000", true, true},          // an ideographic space is a character, not a blank
    NameCase{u"a]", true, false},
    NameCase{u"A]B", true, false},
    NameCase{u"a=b", false, true},
    NameCase{u"=", false, true},
    NameCase{u"[X", false, true},
    NameCase{u" [X", false, true},
    NameCase{u"[X]", false, false},
    NameCase{u"", false, false},
    NameCase{u" ", false, false},
    NameCase{u" \t ", false, false},
    NameCase{u"a\nb", false, false},
    NameCase{u"a\r", false, false},
    NameCase{u"a\0b"sv, false, false}
));

TEST(ProfileFile, RefusalSaysWhatIsWrong)
{
    test::TempFolder dir;
    const ProfileFile profile(dir.path(u"Wakuran.ini"_s));
    struct Case { QString section; QString key; QString value; QString message; };
    const QString lineBreak = u"設定ファイルには改行を含む名前や値を書き込めません"_s;
    const QString nul = u"設定ファイルには NUL 文字を含む名前や値を書き込めません"_s;
    // Line breaks and NUL are reported ahead of an unusable name: "Con\rfig" gets the line-break
    // message, not the one for section names. Refused names are quoted as passed in, with their
    // blanks. fromUtf16 is given a length, as it would otherwise stop at the NUL.
    const Case cases[] = {
        {u"Config"_s, u"BefWText"_s, u"a\nb"_s, lineBreak},
        {u"Con\rfig"_s, u"BefWText"_s, u"a"_s, lineBreak},
        {u"Config"_s, u"BefWText"_s, QString::fromUtf16(u"a\0b", 3), nul},
        {u"Config"_s, QString::fromUtf16(u"Bef\0", 4), u"a"_s, nul},
        {QString::fromUtf16(u"\0", 1), u"BefWText"_s, u"a"_s, nul},
        {u"Config"_s, u"a=b"_s, u"1"_s, u"設定ファイルのキー名 \"a=b\" は使えません"_s},
        {u"Config"_s, u" "_s, u"1"_s, u"設定ファイルのキー名 \" \" は使えません"_s},
        {u"A]"_s, u"k"_s, u"1"_s, u"設定ファイルのセクション名 \"A]\" は使えません"_s},
        {u"  "_s, u"k"_s, u"1"_s, u"設定ファイルのセクション名 \"  \" は使えません"_s},
    };
    for (const Case& c : cases) {
        try {
            profile.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << "no error for " << c.message.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ProfileFile, RefusesTextsThatWouldPlantOtherEntries)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const ProfileFile profile(path);
    struct Case { const char16_t* section; const char16_t* key; const char16_t* value; };
    // Written as they stand, these texts would change the file's structure. The first value would
    // end its line after x and add a DBName entry, and the last section name would open both [A]
    // and [B].
    const Case cases[] = {
        {u"Config", u"BefWText", u"x\r\nDBName=/tmp/other.wkd"},
        {u"Config", u"BefWText", u"x\nHidden=0"},
        {u"Config", u"a=b", u"1"},
        {u"Sort", u"[X]", u"1"},
        {u"Sort", u"", u"1"},
        {u"A]\r\n[B", u"k", u"1"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(profile.WriteString(c.section, c.key, c.value), Error) << QString::fromUtf16(c.key).toStdString();
    // A refused write must not even create the file, so the texts have to be checked before the
    // file is touched.
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace wk
