#pragma once

#include "store/Data.h"
#include "store/TextSplit.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

namespace wk {

// What a row shows of a text: one line, whatever the text holds, so every row keeps one
// line's height; line breaks show as a mark. Laying out a line of megabytes at every
// repaint would freeze the window, and no one reads past a screenful anyway.
inline QString RowText(const QString& text)
{
    return OnOneLine(CutWithEllipsis(text, 1000));
}

// The main window's list widgets as the store fills them. Names are the key back to
// the codes and stay whole; phrase rows may be shortened for display.
class ListWidgetTarget final : public ListTarget {
public:
    enum Rows { WholeNames, ShortenedPhrases };
    // The list's own signals stay quiet while the program fills it: they are the user's.
    ListWidgetTarget(QListWidget& list, Rows rows)
        : list_(list), quiet_(&list), shorten_(rows == ShortenedPhrases) {}
    void Clear() override { list_.clear(); }
    // A phrase row's hint is the whole phrase, looked up when it is shown; a name's is itself.
    void Add(const QString& item) override
    {
        auto* row = new QListWidgetItem(Shown(item), &list_);
        if (!shorten_)
            row->setToolTip(item);
    }
    void SetItem(int index, const QString& item) override
    {
        if (QListWidgetItem* row = list_.item(index)) {
            row->setText(Shown(item));
            if (!shorten_)
                row->setToolTip(item);
        }
    }
    int Count() const override { return list_.count(); }
    void Select(int index) override { list_.setCurrentRow(index); }

private:
    QString Shown(const QString& item) const { return shorten_ ? RowText(item) : item; }
    QListWidget& list_;
    QSignalBlocker quiet_;
    bool shorten_;
};

class ComboBoxTarget final : public ListTarget {
public:
    explicit ComboBoxTarget(QComboBox& box) : box_(box), quiet_(&box) {}
    void Clear() override { box_.clear(); }
    void Add(const QString& item) override { box_.addItem(item); }
    void SetItem(int index, const QString& item) override { box_.setItemText(index, item); }
    int Count() const override { return box_.count(); }
    void Select(int index) override { box_.setCurrentIndex(index); }

private:
    QComboBox& box_;
    QSignalBlocker quiet_;
};

} // namespace wk
