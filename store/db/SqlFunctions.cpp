/*
 * Gives a connection its case-blind text collation and a function that cuts texts by UTF-16 units.
 */
#include "store/db/SqlFunctions.h"

#include <QString>
#include <sqlite3.h>

namespace wk {
namespace {

// Lengths arrive in bytes, hence the halving. Indexes built with this collation rely on its order.
int CompareIgnoringCase(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    const QStringView viewA(static_cast<const QChar*>(a), lengthA / 2);
    const QStringView viewB(static_cast<const QChar*>(b), lengthB / 2);
    return viewA.compare(viewB, Qt::CaseInsensitive);
}

void LeftUnits(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(args[0]));
    const int units = sqlite3_value_bytes16(args[0]) / 2;
    const sqlite3_int64 wanted = sqlite3_value_int64(args[1]);
    // Clamps the count to the text: for "abcde", 2 gives 2 units, 9 gives 5 and -1 gives 0. A
    // surrogate pair may be split.
    const int length = wanted < 0 ? 0 : wanted < units ? static_cast<int>(wanted) : units;
    sqlite3_result_text16(context, text, length * 2, SQLITE_TRANSIENT);
}

} // namespace

bool RegisterSqlFunctions(sqlite3* db)
{
    return sqlite3_create_collation16(db, u"WKTEXT", SQLITE_UTF16_ALIGNED, nullptr, &CompareIgnoringCase) == SQLITE_OK
        && sqlite3_create_function_v2(db, "Left16", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, &LeftUnits,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace wk
