#pragma once

#include <QLineEdit>

// A one-line entry with centred text whose hint stays visible while it has the focus and is
// empty (Qt hides the hint of a focused, centred entry).
class CentredLineEdit : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentredLineEdit)
public:
    explicit CentredLineEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
