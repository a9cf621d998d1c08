#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down list for touch: its arrow drawn in `arrowColor`, the rows of its open list at
// least a finger high. Style it with AppStyle::dropDown.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent = nullptr);

    void setArrowColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_arrowColor;
};
