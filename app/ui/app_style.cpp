/*
 * Fills a QPalette role by role and writes one style sheet text, both from the same theme and with
 * no state kept between calls. rgba() serves the sheet, which needs colours as text, while the
 * palette takes the QColor values as they are. After a theme change both results have to be built
 * again and set again.
 */
#include "ui/app_style.h"

// Alpha is written on the 0 to 255 scale, like the other channels: white at alpha 179 gives
// "rgba(255,255,255,179)".
QString AppStyle::rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPalette AppStyle::palette(const AppTheme& t)
{
    QPalette p;
    p.setColor(QPalette::Window, t.pageBackground);
    p.setColor(QPalette::WindowText, t.onBackground);
    p.setColor(QPalette::Base, t.inputFill);
    p.setColor(QPalette::AlternateBase, t.card);
    p.setColor(QPalette::Text, t.onSurface);
    p.setColor(QPalette::Button, t.surface);
    p.setColor(QPalette::ButtonText, t.onSurface);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, t.surface);
    p.setColor(QPalette::ToolTipText, t.onSurface);
    p.setColor(QPalette::PlaceholderText, t.bodyMedium);
    p.setColor(QPalette::Link, t.primary);
    return p;
}

QString AppStyle::styleSheet(const AppTheme& t)
{
    const QString brand = rgba(t.primary);
    // QString::arg takes at most nine strings in one call, so %1 to %9 are filled together and the
    // second call fills %10, the card colour. A marker may recur (%7 is the brand colour
    // throughout), but the arguments must stay in marker order.
    return QStringLiteral(
               "* { font-family: '%1'; }"
               "QWidget#page { background: %2; }"
               "QLabel { color: %3; }"
               "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
               "  background: %4; border: 1px solid %5; border-radius: 8px; padding: 8px 10px; color: %6; }"
               "QLineEdit:focus, QTextEdit:focus, QComboBox:focus { border: 2px solid %7; }"
               "QPushButton { background: %7; color: white; border: none; border-radius: 8px; padding: 10px 18px;"
               "  font-weight: 600; }"
               "QPushButton:disabled { background: %8; color: %9; }"
               "QPushButton[flat=\"true\"] { background: transparent; color: %7; }"
               "QCheckBox::indicator:checked { background: %7; border: 1px solid %7; border-radius: 3px; }"
               "QFrame#card, ModalDialog { background: %10; border-radius: 16px; }"
               "QToolTip { background: %10; color: %6; border: 1px solid %5; }")
        .arg(t.fontFamily, rgba(t.pageBackground), rgba(t.bodyLarge), rgba(t.inputFill), rgba(t.inputOutline),
             rgba(t.onSurface), brand, rgba(t.divider), rgba(t.bodyMedium))
        .arg(rgba(t.card));
}
