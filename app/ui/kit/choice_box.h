#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down list for touch: its arrow drawn in `arrowColor`, the rows of its open list at
// least a finger high, a chosen entry too long for the box ending in "…" before the arrow.
// It takes the mouse wheel only while it has the focus (WheelFocus): a wheel turned over a page
// that scrolls scrolls the page, never the choice under the pointer. Style it with Look::dropDown.
class ChoiceBox : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceBox)
public:
    explicit ChoiceBox(QWidget* parent = nullptr);

    void setArrowColor(const QColor& color);
    // The closed box's text as painted: the current entry (or the placeholder), elided to fit.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room left of the arrow for the text, from the style's text field.
    int textRoom() const;

    QColor m_arrowColor;
};
