#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace wk {

// The database keeps a salted, slow hash of its password, never the password.
struct PasswordVerifier {
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;
};

PasswordVerifier MakePasswordVerifier(const QString& password, int iterations = 20000);
bool PasswordMatches(const PasswordVerifier& verifier, const QString& password);

// Throws wk::Error "not a valid password" when the password differs from the one the
// database carries, and the engine's error when the file is no phrase database.
void CheckDatabasePassword(sqlite3* db, const QString& password);

} // namespace wk
