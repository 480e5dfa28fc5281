/*
 * Creates and checks the salted password hash stored in a database. CheckDatabasePassword reads
 * the record from Wk_Password, tests that its values are within bounds and passes it to
 * PasswordMatches, which hashes the given password only if that pair has not already matched in
 * this process.
 */
#include "store/db/DbPassword.h"

#include "core/Error.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <mutex>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// PBKDF2 with HMAC-SHA-256, limited to its first block, whose 32 bytes are the whole result. The
// four bytes after the salt are the block number, 1. The first round is done before the loop,
// hence i starts at 1.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData("\x00\x00\x00\x01", 4);
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype j = 0; j < out.size(); ++j)
            out[j] = static_cast<char>(out[j] ^ u[j]);
    }
    return out;
}

// Every statement opens a connection; the slow hash is worked out once per process
// for each verifier and password that matched.
using Verified = std::tuple<QByteArray, int, QByteArray, QString>;
// The key holds the whole record, so a changed salt, count or hash is worked out afresh.
std::set<Verified>& VerifiedPasswords()
{
    static std::set<Verified> verified;
    return verified;
}

// The record comes from the file, so a damaged or edited one must not set the program
// hashing for days: the bounds leave room around what MakePasswordVerifier writes.
constexpr qint64 kMaxIterations = 1000000;
constexpr qsizetype kMinSaltBytes = 8;
constexpr qsizetype kMaxSaltBytes = 64;
// The length of a SHA-256 result.
constexpr qsizetype kHashBytes = 32;

bool Plausible(const PasswordVerifier& v)
{
    return v.iterations >= 1 && v.iterations <= kMaxIterations && v.salt.size() >= kMinSaltBytes
        && v.salt.size() <= kMaxSaltBytes && v.hash.size() == kHashBytes;
}

} // namespace

// A fresh random salt makes each record differ even for equal passwords. Iterations outside 1 to
// kMaxIterations give a record that PasswordMatches refuses.
PasswordVerifier MakePasswordVerifier(const QString& password, int iterations)
{
    PasswordVerifier v;
    v.salt.resize(16);
    QRandomGenerator::system()->generate(v.salt.begin(), v.salt.end());
    v.iterations = iterations;
    v.hash = Pbkdf2Sha256(password.toUtf8(), v.salt, iterations);
    return v;
}

bool PasswordMatches(const PasswordVerifier& verifier, const QString& password)
{
    const Verified key{verifier.salt, verifier.iterations, verifier.hash, password};
    if (VerifiedPasswords().count(key))
        return true;
    // The bounds are tested first, so an implausible record is never hashed. Only matches are
    // remembered; a wrong password costs the full hash each time.
    if (!Plausible(verifier) || Pbkdf2Sha256(password.toUtf8(), verifier.salt, verifier.iterations) != verifier.hash)
        return false;
    VerifiedPasswords().insert(key);
    return true;
}

void CheckDatabasePassword(sqlite3* db, const QString& password)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Salt, Iterations, Verifier FROM Wk_Password", -1, &stmt, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw Error(message);
    }
    PasswordVerifier verifier;
    bool plausible = true;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        verifier.salt = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        // Read wide, so that a huge count is not cut down to a plausible one.
        const sqlite3_int64 iterations = sqlite3_column_int64(stmt, 1);
        // 4294967297 cut down to an int would be 1; here it becomes 0, which Plausible refuses.
        verifier.iterations = iterations >= 1 && iterations <= kMaxIterations ? static_cast<int>(iterations) : 0;
        verifier.hash = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 2)), sqlite3_column_bytes(stmt, 2));
        plausible = sqlite3_column_type(stmt, 1) == SQLITE_INTEGER && Plausible(verifier);
    }
    // Copied before the statement is finalized. A table without a row leaves the verifier empty,
    // and PasswordMatches then rejects every password.
    const QString message = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (!message.isEmpty())
        throw Error(message);
    if (!plausible)
        throw Error(u"データベースが壊れています: パスワードの記録 (Wk_Password) の値が正しくありません"_s);
    if (!PasswordMatches(verifier, password))
        throw Error(u"not a valid password"_s);
}

} // namespace wk
