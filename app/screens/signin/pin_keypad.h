#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class BusySpinner;

// One key tile of the PIN keypad: a digit, "C" (tinted red) or the backspace icon.
class PinKeyButton : public QAbstractButton {
    Q_OBJECT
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

// The twelve keys in three columns: 1 2 3 / 4 5 6 / 7 8 9 / C 0 backspace. A tap sends the key's
// value ("0"-"9", "C", "<"); there is no confirm key. Each key is named "pinKey_<value>", the
// backspace "pinKey_back".
class PinKeypad : public QWidget {
    Q_OBJECT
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

// The PIN box: a small spinner while signing in, otherwise one dot per digit typed, or the hint
// while nothing is typed. The digits themselves are never shown.
class PinDisplay : public QWidget {
    Q_OBJECT
public:
    explicit PinDisplay(QWidget* parent = nullptr);
    void present(int digits, bool loading, const QString& hint);
    void setDark(bool dark);
    void setBoxHeight(int height, int hintPixelSize);
    int digits() const { return m_digits; }
    bool isLoading() const { return m_loading; }
    QString hint() const { return m_digits == 0 && !m_loading ? m_hint : QString(); }
    QSize sizeHint() const override { return {260, m_boxHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BusySpinner* m_spinner;
    int m_digits = 0;
    bool m_loading = false;
    QString m_hint;
    bool m_dark = false;
    int m_boxHeight = 60;
    int m_hintPixelSize = 15;
};
