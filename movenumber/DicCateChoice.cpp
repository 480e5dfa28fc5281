/*
 * Turns the names picked in a dictionary box and a category box into codes, and writes these into
 * two line edits that the dialogs read back. The look-ups run on the data module's channels, which
 * Close lets go of. Picking a dictionary resets the category as well, so no code from the former
 * dictionary stays beside the new one.
 */
#include "movenumber/DicCateChoice.h"

#include "widgets/ListAdapters.h"
#include "widgets/Messages.h"
#include "store/Data.h"

#include <QComboBox>
#include <QLineEdit>

namespace wk {

DicCateChoice::DicCateChoice(TDataModule1& dm, QComboBox& dicList, QComboBox& cateList, QLineEdit& dicCD,
                             QLineEdit& cateCD)
    : dm_(dm), dicList_(dicList), cateList_(cateList), dicCD_(dicCD), cateCD_(cateCD)
{
}

void DicCateChoice::SetDicNameList()
{
    ComboBoxTarget target(dicList_);
    FillDicLookup(dm_, target);
    target.Select(-1);
}

void DicCateChoice::SetCateNameList(const QString& dicCD)
{
    ComboBoxTarget target(cateList_);
    FillCateLookup(dm_, dicCD, target);
    target.Select(-1);
}

void DicCateChoice::CB_DicNameChange(const QString& picked)
{
    const QString code = LookUpDicCD(dm_, picked);
    // An empty code means the name was not found; fields and lists then stay as they were.
    if (code.isEmpty())
        return;
    dicCD_.setText(code);
    cateCD_.setText(QStringLiteral("-1"));
    cateList_.setCurrentIndex(-1);
    SetCateNameList(code);
}

void DicCateChoice::CB_CateNameChange(const QString& picked)
{
    const QString code = LookUpCateCD(dm_, picked);
    if (!code.isEmpty())
        cateCD_.setText(code);
}

void DicCateChoice::Close()
{
    // Both dialogs get here from their destructors, which an exception must not leave.
    SwallowErrors([this] {
        for (auto [connection, query] : {std::pair{&dm_.ADOConnection4, &dm_.ADOQuery4},
                                         std::pair{&dm_.ADOConnection5, &dm_.ADOQuery5}}) {
            query->Close();
            connection->Close();
        }
    });
}

} // namespace wk
