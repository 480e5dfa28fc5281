#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

namespace wk {

// Draws each row of a grid in the text colour its page gives it (hidden rows in grey).
class RowColours final : public QStyledItemDelegate {
    Q_OBJECT

public:
    RowColours(std::function<QColor(int row)> colour, QObject* parent)
        : QStyledItemDelegate(parent), colour_(std::move(colour)) {}

    QColor TextColour(int row) const { return colour_(row); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Text, colour_(index.row()));
    }

private:
    std::function<QColor(int row)> colour_;
};

} // namespace wk
