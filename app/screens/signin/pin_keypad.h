#pragma once

#include <QList>
#include <QWidget>

class PinKeyButton;

// The twelve keys in three columns: 1 2 3 / 4 5 6 / 7 8 9 / C 0 backspace. A tap sends the key's
// value ("0"-"9", "C", "<"); there is no confirm key. Each key is named "pinKey_<value>", the
// backspace "pinKey_back".
class PinKeypad : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinKeypad)
public:
    explicit PinKeypad(QWidget* parent = nullptr);
    void setDark(bool dark);
    // Tiles are `aspect` times as wide as high at the keypad's width.
    void setTileAspect(double aspect, int fontPixelSize, int spacing);
    PinKeyButton* key(const QString& value) const;
    // The height the keys need at a width; the keypad keeps exactly that height.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void keyTapped(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutKeys();

    QList<PinKeyButton*> m_keys;
    double m_aspect = 1.6;
    int m_fontPixelSize = 26;
    int m_spacing = 12;
};
