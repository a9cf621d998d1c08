#pragma once

#include <QAbstractButton>

// One key tile of the PIN keypad: a digit, "C" (tinted red) or the backspace icon.
class PinKeyButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinKeyButton)
public:
    PinKeyButton(const QString& value, QWidget* parent = nullptr);
    QString value() const { return m_value; }
    void setDark(bool dark);
    void setTileHeight(int height, int fontPixelSize);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_value;
    bool m_dark = false;
    int m_tileHeight = 64;
    int m_fontPixelSize = 26;
};
