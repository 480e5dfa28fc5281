/*
 * Lets code that knows only ListTarget fill a QListWidget or a QComboBox, by passing its calls on
 * to the widget. Each adapter holds a plain reference, so the widget must outlive it.
 */
#pragma once

#include "store/Data.h"

#include <QComboBox>
#include <QListWidget>

namespace wk {

// The main window's list widgets as the store fills them.
class ListWidgetTarget final : public ListTarget {
public:
    explicit ListWidgetTarget(QListWidget& list) : list_(list) {}
    void clear() override { list_.clear(); }
    void add(const QString& item) override
    {
        // Naming the list as parent appends the row and makes the list its owner.
        auto* row = new QListWidgetItem(item, &list_);
        row->setToolTip(item);  // the row's full text as its hint
    }
    void setItem(int index, const QString& item) override
    {
        // An index outside the rows gives null here, and the call then changes nothing.
        if (QListWidgetItem* row = list_.item(index)) {
            row->setText(item);
            row->setToolTip(item);
        }
    }
    int count() const override { return list_.count(); }
    // An index of -1 leaves the list without a current row.
    void select(int index) override { list_.setCurrentRow(index); }

private:
    QListWidget& list_;
};

class ComboBoxTarget final : public ListTarget {
public:
    explicit ComboBoxTarget(QComboBox& box) : box_(box) {}
    void clear() override { box_.clear(); }
    void add(const QString& item) override { box_.addItem(item); }
    void setItem(int index, const QString& item) override { box_.setItemText(index, item); }
    int count() const override { return box_.count(); }
    void select(int index) override { box_.setCurrentIndex(index); }

private:
    QComboBox& box_;
};

} // namespace wk
