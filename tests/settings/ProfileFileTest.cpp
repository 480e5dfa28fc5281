#include "core/Error.h"
#include "settings/ProfileFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.section).toStdString() << '/' << QString::fromUtf16(c.key).toStdString();
}

class ProfileRead : public testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { test::WriteBytes(path, kHandEdited); }
    test::TempFolder dir;
    QString path = dir.path(u"Wakuran.ini"_s);
};

TEST_P(ProfileRead, ReadsStringsAsTheProfileRulesSay)
{
    const ProfileFile profile(path, TextCodec::Utf8());
    EXPECT_EQ(profile.readString(GetParam().section, GetParam().key, u"<default>"_s), GetParam().expected);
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
    EXPECT_EQ(profile.readInteger(u"Config", u"Deldate", 10), 31);
    EXPECT_EQ(profile.readInteger(u"Config", u"HiddenTime", 10), 10);
    EXPECT_EQ(profile.readInteger(u"Config", u"Negative", 0), -12);
    EXPECT_EQ(profile.readInteger(u"Config", u"Huge", 5), 5);
    EXPECT_EQ(profile.readInteger(u"Config", u"Empty", 5), 5);
    EXPECT_TRUE(profile.readBool(u"Config", u"Hidden", false));       // 2 is true
    EXPECT_TRUE(profile.readBool(u"Config", u"HiddenTime", true));    // a word gives the default
    EXPECT_FALSE(profile.readBool(u"Config", u"HiddenTime", false));
    EXPECT_FALSE(profile.readBool(u"Window", u"StayOnTop", true));
    EXPECT_TRUE(profile.readBool(u"Missing", u"StayOnTop", true));
}

TEST(ProfileFile, IntegerReading)
{
    struct Case { QString text; std::optional<int> value; };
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
    profile.writeString(GetParam().section, GetParam().key, GetParam().value);
    EXPECT_EQ(test::ReadBytes(path), GetParam().after);
    EXPECT_EQ(profile.readString(GetParam().section, GetParam().key, u"<default>"_s),
              QString::fromUtf16(GetParam().value));
}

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
              "\xEF\xBB\xBF[S]\r\nk=語\r\n"}
));

TEST(ProfileFile, JapaneseSurvivesInALegacyCharset)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const TextCodec sjis("Shift_JIS");
    const ProfileFile profile(path, sjis);
    // In Shift_JIS the second byte of ゼ is "[" and that of ゾ is "]".
    profile.writeString(u"ゾ辞書ゼ", u"ゾ表ゼ", u"3");
    profile.writeString(u"Config", u"DicPath", u"ゼゾー表示");
    EXPECT_EQ(profile.readInteger(u"ゾ辞書ゼ", u"ゾ表ゼ", 5), 3);
    EXPECT_EQ(profile.readString(u"Config", u"DicPath", QString()), u"ゼゾー表示"_s);
    EXPECT_TRUE(test::ReadBytes(path).contains(sjis.encode(u"DicPath=ゼゾー表示")));
}

TEST(ProfileFile, HostileFileReadsDefaultsAndKeepsItsBytes)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    QByteArray hostile;
    for (int i = 0; i < 256; ++i)
        hostile += static_cast<char>(i);
    hostile += "\n[Config]\nBefWText=" + QByteArray(1 << 20, 'v') + "\n[Config]\n=\n[]\n[\n]]]\nHidden=0";
    test::WriteBytes(path, hostile);
    const ProfileFile profile(path, TextCodec::Utf8());

    EXPECT_EQ(profile.readString(u"Config", u"BefWText", QString()).size(), ProfileFile::kMaxValueLength);
    EXPECT_TRUE(profile.readBool(u"Config", u"Hidden", true)) << "Hidden stands under [], not [Config]";
    EXPECT_EQ(profile.readInteger(u"Window", u"AlphaBlend", 255), 255);

    profile.writeString(u"Window", u"AlphaBlend", u"128");
    const QByteArray after = test::ReadBytes(path);
    EXPECT_TRUE(after.startsWith(hostile));
    EXPECT_EQ(after.sliced(hostile.size()), QByteArray("\r\n[Window]\r\nAlphaBlend=128\r\n"));
}

TEST(ProfileFile, LongValueIsNotCutInsideASurrogatePair)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const ProfileFile profile(path, TextCodec::Utf8());
    const QString value = QString(ProfileFile::kMaxValueLength - 1, u'a') + u"😀😀"_s;
    profile.writeString(u"Config", u"BefWText", value);
    EXPECT_EQ(profile.readString(u"Config", u"BefWText", QString()), value.first(ProfileFile::kMaxValueLength - 1));
}

TEST(ProfileFile, RefusedWriteNamesTheFile)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    ASSERT_TRUE(QDir().mkdir(path));
    const ProfileFile profile(path);
    try {
        profile.writeBool(u"Config", u"CrLf", true);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), path + u" に書き込めません"_s);
    }
}

TEST(ProfileFile, RefusesTextsThatWouldPlantOtherEntries)
{
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.ini"_s);
    const ProfileFile profile(path);
    struct Case { const char16_t* section; const char16_t* key; const char16_t* value; };
    const Case cases[] = {
        {u"Config", u"BefWText", u"x\r\nDBName=/tmp/other.wkd"},
        {u"Config", u"BefWText", u"x\nHidden=0"},
        {u"Config", u"a=b", u"1"},
        {u"Sort", u"[X]", u"1"},
        {u"Sort", u"", u"1"},
        {u"A]\r\n[B", u"k", u"1"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(profile.writeString(c.section, c.key, c.value), Error) << QString::fromUtf16(c.key).toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace wk
