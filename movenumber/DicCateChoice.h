#pragma once

#include "store/DataModule.h"

#include <QString>

class QComboBox;
class QLineEdit;

namespace wk {

// The dictionary and category lists the move and renumbering dialogs choose with, filled
// through the data module's look-up channels, and the codes behind the names in two hidden
// fields ("-1" for none). Of equal names, the one with the highest code is chosen.
class DicCateChoice {
public:
    DicCateChoice(TDataModule1& dm, QComboBox& dicList, QComboBox& cateList, QLineEdit& dicCD, QLineEdit& cateCD);

    // SetDicNameList: every dictionary by code, nothing chosen.
    void SetDicNameList();
    // SetCateNameList: the dictionary's categories by code, nothing chosen.
    void SetCateNameList(const QString& dicCD);
    // CB_DicNameChange: the dictionary's code, no category, its categories listed.
    void CB_DicNameChange(const QString& picked);
    // CB_CateNameChange: the category's code.
    void CB_CateNameChange(const QString& picked);
    // Closes the look-up channels (FormDestroy).
    void Close();

private:
    TDataModule1& dm_;
    QComboBox& dicList_;
    QComboBox& cateList_;
    QLineEdit& dicCD_;
    QLineEdit& cateCD_;
};

} // namespace wk
