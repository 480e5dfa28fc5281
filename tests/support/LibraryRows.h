#pragma once

// What a Wakuran library file holds, read as the windows read it; for end-to-end tests that
// check what the program stored. Header-only: the tests that use it link the store already.
#include "core/Clock.h"
#include "settings/ActiveSettings.h"
#include "store/Data.h"
#include "store/DataModule.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"

#include <QStringList>

#include <vector>

namespace wk::test {

// A list target that keeps the rows' texts.
struct Rows : ListTarget {
    QStringList items;
    void Clear() override { items.clear(); }
    void Add(const QString& item) override { items.append(item); }
    void SetItem(int, const QString&) override {}
    int Count() const override { return static_cast<int>(items.size()); }
    void Select(int) override {}
};

// The phrases of the clipboard's category of today in the library at `dbPath`, in entry
// order.
inline QStringList TodaysClipboardPhrases(const QString& dbPath)
{
    TDataModule1 dm([&] { return BuildConnectionString(dbPath, kDefaultDbPassword); });
    const RegionalSettings& regional = CurrentRegionalSettings();
    const QString today = FormatDateTime(regional.shortDateFormat, Now(), regional);
    Rows rows;
    std::vector<int> autoNos;
    LoadStrList(dm, StrListQuery(kClipboardDicName, today, 9), rows, autoNos);
    return rows.items;
}

} // namespace wk::test
