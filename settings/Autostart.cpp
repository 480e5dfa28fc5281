#include "settings/Autostart.h"

#include "core/Error.h"
#include "core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// The Exec value of a desktop entry for one program path: quoted, the characters reserved
// inside quotes escaped, % doubled; then the backslashes doubled once more, since the whole
// value is read as an escaped string before it is split into arguments.
QString ExecArgument(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c == u'%' ? u"%%"_s : QString(c);
    }
    return QString(u'"' + quoted + u'"').replace(u'\\', u"\\\\"_s);
}

} // namespace

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart/org.wakuran.Wakuran.desktop"_s;
}

bool IsAutostartOn()
{
    const std::optional<QByteArray> entry = ReadWholeFile(AutostartEntryPath());
    if (!entry)
        return false;
    for (const QByteArray& line : entry->split('\n'))
        if (line.trimmed().replace(' ', "") == "Hidden=true")
            return false;
    return true;
}

void SetAutostart(bool on, const QString& program)
{
    const QString path = AutostartEntryPath();
    if (!on) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw Error(u"%1 を削除できません"_s.arg(path));
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw Error(u"%1 を作成できません"_s.arg(QFileInfo(path).path()));
    const QString entry = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Name=Wakuran\n"
                          u"Comment=Type stock phrases into the window you work in; keep a clipboard history\n"
                          u"Comment[ja]=登録した定型文を作業中のウィンドウへ入力し、クリップボードの履歴を残します\n"
                          u"Exec="_s
        + ExecArgument(program)
        + u"\n"
          u"Icon=org.wakuran.Wakuran\n"
          u"Terminal=false\n"
          u"X-GNOME-Autostart-enabled=true\n"_s;
    WriteWholeFile(path, entry.toUtf8());
}

} // namespace wk
