#pragma once

#include <QLabel>

class QListWidget;

namespace wk {

// A grey line over a list while it has no rows, saying how to begin; it takes no clicks.
class EmptyListHint final : public QLabel {
    Q_OBJECT

public:
    EmptyListHint(QListWidget& list, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();
    QListWidget& list_;
};

} // namespace wk
