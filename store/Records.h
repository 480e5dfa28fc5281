#pragma once

#include <QString>
#include <QVariant>

#include <map>

namespace wk {

// Rows as they travel between the windows, the dialogs and the store. Codes are decimal
// texts, as the lists and dialogs keep them.
struct TDicRec {
    QString DicCD;
    QString DicName;
    QString Yomi;
    bool DicDel = false;
};

struct TCateRec {
    QString DicCD;
    QString CateCD;
    QString CateName;
    QString Yomi;
    bool CateDel = false;
};

struct TStrTxtRec {
    int AutoNo = 0;
    QString DicCD;
    QString CateCD;
    int SeqNo = 0;
    QString StrTxt;
    QString Yomi;
    bool TimeFlg = false;
    bool DelFlg = false;
};

// One phrase as the search sees it.
struct SearchPhrase {
    int autoNo = 0;
    QString text;  // as the list shows it
    QString reading;
    int useCount = 0;
    QString dicName;  // where it is kept, for the tooltip
    QString cateName;
};

// A phrase of the tray menu, by how often it was sent.
struct PopularRow {
    int autoNo = 0;
    int fovCount = 0;
    QString label;  // the phrase, date-format phrases rendered
};

// A SELECT and the values of its named parameters, built before it runs.
struct ListQuery {
    QString sql;
    std::map<QString, QVariant> params;
};

} // namespace wk
