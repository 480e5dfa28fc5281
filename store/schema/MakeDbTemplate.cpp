// Builds the database template: the schema, the reserved rows and the verifier of the
// settings' default database password.
// Usage: wk_make_db_template <schema.sql> <output>
#include "settings/SettingKeys.h"
#include "store/db/DbPassword.h"

#include <QFile>
#include <sqlite3.h>

#include <cstdio>

namespace {

bool Exec(sqlite3* db, const QByteArray& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "wk_make_db_template: %s\n", error ? error : "error");
    sqlite3_free(error);
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wk_make_db_template <schema.sql> <output>\n");
        return 2;
    }
    QFile schema(QFile::decodeName(argv[1]));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "wk_make_db_template: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString output = QFile::decodeName(argv[2]);
    const QString temporary = output + QStringLiteral(".new");
    QFile::remove(temporary);

    // Plain SQLite, without the program's collation and functions: a schema that needed
    // them would leave the file unreadable to other SQLite tools, so it fails here.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
           // UTF-16 storage keeps every text exactly as the program holds it, lone surrogates included.
           && Exec(db, "PRAGMA encoding = 'UTF-16le';")
           && Exec(db, schema.readAll());
    if (ok) {
        const wk::PasswordVerifier v = wk::MakePasswordVerifier(wk::DefaultText(wk::SettingKey::DbPassword));
        sqlite3_stmt* stmt = nullptr;
        ok = sqlite3_prepare_v2(db, "INSERT INTO Wk_Password (Salt, Iterations, Verifier) VALUES (?, ?, ?)", -1,
                                &stmt, nullptr) == SQLITE_OK
          && sqlite3_bind_blob(stmt, 1, v.salt.constData(), static_cast<int>(v.salt.size()), SQLITE_TRANSIENT) == SQLITE_OK
          && sqlite3_bind_int(stmt, 2, v.iterations) == SQLITE_OK
          && sqlite3_bind_blob(stmt, 3, v.hash.constData(), static_cast<int>(v.hash.size()), SQLITE_TRANSIENT) == SQLITE_OK
          && sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        // WAL keeps each of the program's many small commits cheap; the mode stays with the file.
        ok = ok && Exec(db, "PRAGMA journal_mode = WAL;");
    }
    sqlite3_close_v2(db);
    if (!ok || (QFile::exists(output) && !QFile::remove(output)) || !QFile::rename(temporary, output)) {
        std::fprintf(stderr, "wk_make_db_template: cannot write %s\n", argv[2]);
        QFile::remove(temporary);
        return 1;
    }
    return 0;
}
