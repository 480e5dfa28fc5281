// Where the shipped files are found: beside the program (a build tree) before its share
// folder (an installed copy), and a message naming both when neither holds one.
#include "core/ProgramFiles.h"
#include "tests/support/TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(ProgramFiles, BesideTheProgramFirstThenItsShareFolder)
{
    test::TempFolder dir;
    const QString bin = dir.path(u"usr/bin"_s);
    const QString share = dir.path(u"usr/share/wakuran"_s);
    QDir().mkpath(bin);
    QDir().mkpath(share);
    EXPECT_EQ(ProgramFileFolders(bin), QStringList({bin + u'/', share + u'/'}));
    EXPECT_EQ(ProgramFileFolders(bin + u'/'), QStringList({bin + u'/', share + u'/'}));

    EXPECT_EQ(FindProgramFile(bin, u"WKINI.dat"_s), QString());
    test::WriteBytes(share + u"/WKINI.dat"_s, "installed");
    EXPECT_EQ(FindProgramFile(bin, u"WKINI.dat"_s), share + u"/WKINI.dat"_s);
    test::WriteBytes(bin + u"/WKINI.dat"_s, "build tree");
    EXPECT_EQ(FindProgramFile(bin, u"WKINI.dat"_s), bin + u"/WKINI.dat"_s);

    QDir().mkpath(bin + u"/OK.wav"_s);  // a folder of that name is no file
    EXPECT_EQ(FindProgramFile(bin, u"OK.wav"_s), QString());

    const QString message = ProgramFileMissingMessage(bin, u"WKDB.dat"_s);
    EXPECT_TRUE(message.startsWith(u"「WKDB.dat」が見つかりません"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(bin + u'/') && message.contains(share + u'/')) << message.toStdString();
}

} // namespace
} // namespace wk
