#pragma once

#include "screens/signin/signin_icons.h"

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <QLabel>
#include <QLineEdit>

class QScrollArea;
struct AppTheme;

// Small pieces shared by the sign-in pages and their dialogs.

// A ring turning in one colour, for "busy" states.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    BusySpinner(int diameter, const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
    int m_angle = 0;
    int m_timer = 0;
};

// The red box under a form: an error sign and the message. Hidden while the message is empty.
class ErrorBox : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    void applyTheme(const AppTheme& theme);
    QLabel* label() const { return m_text; }

private:
    QLabel* m_icon;
    QLabel* m_text;
};

// A round badge with an icon: filled in the brand colour, or a soft tint of it.
class EmblemBadge : public QWidget {
    Q_OBJECT
public:
    EmblemBadge(SigninIcons::Kind icon, int diameter, bool filled, QWidget* parent = nullptr);
    void setDark(bool dark);
    void setDiameter(int diameter);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SigninIcons::Kind m_icon;
    int m_diameter;
    bool m_filled;
    bool m_dark = false;
};

// A page whose one card sits in the middle of a scrolling, plain background: the card keeps at
// most maxWidth and scrolls when the window is too low for it.
class CenteredCardPage : public QWidget {
    Q_OBJECT
public:
    CenteredCardPage(int maxCardWidth, QWidget* parent = nullptr);
    QFrame* card() const { return m_card; }
    QScrollArea* scrollArea() const { return m_scroll; }
    void applyTheme(const AppTheme& theme);
    void setCardMargins(int horizontal, int vertical);

private:
    QScrollArea* m_scroll;
    QFrame* m_card;
};

// A one-line label that cuts its text with an ellipsis when it is too long.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-line entry with centred text whose hint stays visible while it has the focus and is
// empty (Qt hides the hint of a focused, centred entry).
class CentredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CentredLineEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Style sheets of the family's buttons, entries and dialog cards for one theme.
class SigninStyle {
public:
    enum class Button { primary, secondary, danger };
    static QString button(Button kind, const AppTheme& theme, int height = 48, int fontPixelSize = 15);
    static QString lineEdit(const AppTheme& theme, int fontPixelSize, int height = 52);
    static QString dialogCard(const char* className, const AppTheme& theme);
    // A translated text as a button label: "&" is shown, not taken as a shortcut mark.
    static QString buttonLabel(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }
};

// Colours the sign-in family uses beyond the theme table.
class SigninColors {
public:
    static QColor danger() { return QColor::fromRgba(0xFFDC2626); }
    static QColor dangerSoft(bool dark) { return dark ? QColor(239, 68, 68, 38) : QColor::fromRgba(0xFFFEF2F2); }
    static QColor dangerBorder(bool dark) { return dark ? QColor(239, 68, 68, 90) : QColor::fromRgba(0xFFFECACA); }
    static QColor dangerText(bool dark) { return dark ? QColor::fromRgba(0xFFFCA5A5) : QColor::fromRgba(0xFFB91C1C); }
    // The brand colour lifted for text and rings on the dark background.
    static QColor accent(bool dark);
    static QColor titleText(bool dark);
};
