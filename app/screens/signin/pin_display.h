#pragma once

#include <QWidget>

class BusySpinner;

// The PIN box: a small spinner while signing in, otherwise one dot per digit typed, or the hint
// while nothing is typed. The digits themselves are never shown.
class PinDisplay : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinDisplay)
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
