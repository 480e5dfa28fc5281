#include "core/Error.h"

namespace wk {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString CannotWriteMessage(const QString& path, int error)
{
    const QString message = QStringLiteral("%1 に書き込めません").arg(path);
    // The system's own words; ForUser puts the Japanese reason before them.
    return error == 0 ? message : message + QStringLiteral(": ") + qt_error_string(error);
}

namespace {

struct KnownReason {
    const char* original;  // as the engine or the C library says it
    const char* japanese;
};

// The engine's texts first: a system text can follow one ("disk I/O error ... No space").
const KnownReason kKnownReasons[] = {
    {"database is locked", "ほかのプログラムがデータベースを使用中です"},
    {"database table is locked", "ほかのプログラムがデータベースを使用中です"},
    {"not a valid password", "データベースのパスワードが一致しません"},
    {"database disk image is malformed", "データベースファイルが壊れています"},
    {"file is not a database", "データベースファイルではありません"},
    {"unable to open database file", "データベースファイルを開けません"},
    {"attempt to write a readonly database", "データベースが読み取り専用です"},
    {"database or disk is full", "ディスクの空きが足りません"},
    {"No space left on device", "ディスクの空きが足りません"},
    {"Disk quota exceeded", "ディスクの使用量の上限を超えました"},
    {"disk I/O error", "ディスクの読み書きに失敗しました"},
    {"Permission denied", "アクセスが許可されていません"},
    {"Operation not permitted", "操作が許可されていません"},
    {"Read-only file system", "読み取り専用のファイルシステムです"},
    {"No such file or directory", "ファイルまたはフォルダーが見つかりません"},
    {"Is a directory", "フォルダーです"},
    {"File too large", "ファイルが大きすぎます"},
    {"out of memory", "メモリが足りません"},
};

bool HasJapanese(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

} // namespace

QString ForUser(const QString& message)
{
    for (const KnownReason& known : kKnownReasons) {
        const QString original = QString::fromLatin1(known.original);
        const qsizetype at = message.indexOf(original, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString reason = QString::fromUtf8(known.japanese);
        // A sentence of ours already says what failed; the reason goes where the English was.
        if (HasJapanese(message.first(at)))
            return message.first(at) + reason + QStringLiteral("（") + message.sliced(at) + QStringLiteral("）");
        return QStringLiteral("データベースまたはファイルを読み書きできませんでした。%1。\n%2").arg(reason, message);
    }
    return message;
}

} // namespace wk
