/*
 * Shows a message in one of two ways, chosen by m_reservedLines. Without reserved lines the whole
 * box is shown or hidden with its text. With them it stays in the layout at a fixed height, and
 * only the icon and the style, through the "empty" property, follow the text.
 */
#include "ui/kit/error_box.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace {
using T = AppTheme;
constexpr int kIcon = 20;
} // namespace

ErrorBox::ErrorBox(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("errorBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(T::Space::xl, T::Space::lg, T::Space::xl, T::Space::lg);
    row->setSpacing(T::Space::lg);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIcon, kIcon);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    // Characters that look like markup appear as written.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    applyTheme(Look::current());
    hide();
}

void ErrorBox::reserveLines(int lines)
{
    m_reservedLines = lines;
    if (lines > 0) {
        updateReservedHeight();
        // Setting the same text again shows the box and brings its "empty" property up to date.
        setMessage(m_text->text());
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void ErrorBox::updateReservedHeight()
{
    QFont font = m_text->font();
    font.setPixelSize(T::Type::body);
    const int textHeight = QFontMetrics(font).lineSpacing() * m_reservedLines;
    // The text lines, the row's top and bottom margins and 2 pixels more. A longer message does
    // not make the box grow.
    setFixedHeight(textHeight + 2 * T::Space::lg + 2);
}

void ErrorBox::setMessage(const QString& message)
{
    m_text->setText(message);
    const bool empty = message.isEmpty();
    if (m_reservedLines > 0) {
        // The frame and the sign show only with a message; the room stays.
        setProperty("empty", empty);
        m_icon->setVisible(!empty);
        // A style sheet does not look at a changed property by itself; polishing again makes it do
        // so.
        style()->unpolish(this);
        style()->polish(this);
        show();
        return;
    }
    setVisible(!empty);
}

// Asks about visibility relative to the parent, so a message set before the window opens is
// already reported.
QString ErrorBox::message() const { return isVisibleTo(parentWidget()) ? m_text->text() : QString(); }

void ErrorBox::applyTheme(const AppTheme& theme)
{
    m_icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::error, kIcon, theme.danger));
    Look::errorBox(this, theme);
}
