/*
 * Draws a full-window page: a fixed bar above a scroll area whose body is thrown away and built
 * anew by each rebuild(). The constructor makes only this frame and leaves the body out, since a
 * base constructor cannot reach a subclass's fillBody(); the content arrives with the first
 * rebuild(). The language and theme last drawn are remembered, and the store's change signal leads
 * to a redraw only when one of them differs.
 */
#include "screens/common/admin_page.h"

#include "l10n/app_localizations.h"
#include "screens/common/admin_top_bar.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
constexpr int kMeasure = 880; // the widest the column grows, for a readable line
} // namespace

AdminPage::AdminPage(PosState& state, const QString& name, const QString& titleKey, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_name(name), m_titleKey(titleKey)
{
    setObjectName(name + QStringLiteral("Screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AdminTopBar(state, name, this);
    column->addWidget(m_bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(name + QStringLiteral("Scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(m_scroll);
    column->addWidget(m_scroll, 1);
    connect(&state, &PosState::changed, this, [this] {
        if (m_state.settings().selectedLanguage != m_drawnLanguage || int(m_state.settings().isDarkMode) != m_drawnDark)
            rebuild();
    });
}

void AdminPage::rebuild()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // m_drawnDark starts at -1, which equals neither 0 nor 1, so the first rebuild always styles
    // the frame. Later ones that only refresh the content skip this.
    if (int(m_state.settings().isDarkMode) != m_drawnDark || m_state.settings().selectedLanguage != m_drawnLanguage) {
        // Rounded as every modal layer, though it fills the window.
        Look::fill(this, theme, &AppTheme::pageBackground, AppTheme::Radius::tile);
        Look::thinScrollArea(m_scroll, theme);
        m_bar->restyle();
        restyled(theme);
    }
    m_drawnLanguage = m_state.settings().selectedLanguage;
    m_drawnDark = int(m_state.settings().isDarkMode);
    m_bar->setTitle(::tr(m_titleKey));

    // Read before the swap, because replacing the body can reset the scroll bar's range and value.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* body = new QWidget;
    body->setObjectName(m_name + QStringLiteral("Body"));
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::page);
    auto* holder = new QWidget(body);
    holder->setMaximumWidth(kMeasure);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::md);
    fillBody(column, holder, theme);
    // Centred, as wide as the window allows up to the measure.
    outer->addStretch(1);
    // With stretches of 1, 100 and 1 the holder gets about 98 % of the width until it reaches 880;
    // beyond that the rest is split evenly between the sides.
    outer->addWidget(holder, 100);
    outer->addStretch(1);

    if (m_body)
        m_body->deleteLater(); // a redraw may come from one of its own controls
    m_body = body;
    // Takes the old body out first, because setWidget() would delete it at once, perhaps while one
    // of its controls is still running the handler that asked for this redraw.
    m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Finds the bar's back button by object name and clicks it, so Esc is refused while the button is
// disabled.
bool AdminPage::rejectByKey()
{
    auto* back = findChild<QAbstractButton*>(m_name + QStringLiteral("Back"));
    if (!back || !back->isEnabled())
        return false;
    back->click();
    return true;
}
