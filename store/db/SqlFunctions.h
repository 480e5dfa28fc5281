#pragma once

struct sqlite3;

namespace wk {

// What every connection needs beyond plain SQLite: the text collation WKTEXT (letter case
// ignored, as names are looked up and ordered; the statements name it, and databases made
// by earlier templates also declare it on their text columns) and Left16(text, n), the
// first n UTF-16 units of a text. False when the engine refused them.
bool RegisterSqlFunctions(sqlite3* db);

} // namespace wk
