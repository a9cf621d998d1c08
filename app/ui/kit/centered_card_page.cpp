/*
 * Builds a page that shows one card in a scroll area, through a holder that sets the card's width
 * and place. The constructor makes the frame, its shadow and the scrolling, then colours them from
 * the current theme; applyTheme can repeat that colouring alone. The card starts without a layout,
 * and setCardMargins does nothing until it has one.
 */
#include "ui/kit/centered_card_page.h"

#include "ui/kit/card_holder.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QGraphicsDropShadowEffect>
#include <QScrollArea>
#include <QVBoxLayout>

CenteredCardPage::CenteredCardPage(int maxCardWidth, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width, and scrolling begins once its minimum height
    // exceeds the viewport's.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page is no Tab stop: Tab goes from the card's fields to its buttons, which it scrolls to.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The holder becomes the card's parent, and setWidget then takes ownership of the holder.
    auto* holder = new CardHolder(m_card, maxCardWidth);
    m_scroll->setWidget(holder);
    KineticScroll::enable(m_scroll);
    layout->addWidget(m_scroll);
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(2 * AppTheme::Radius::page);
    shadow->setOffset(0, AppTheme::Space::xxl);
    m_card->setGraphicsEffect(shadow);
    applyTheme(Look::current());
}

void CenteredCardPage::setCardMargins(int horizontal, int vertical)
{
    if (auto* l = m_card->layout())
        l->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void CenteredCardPage::applyTheme(const AppTheme& theme)
{
    Look::pageScrollArea(m_scroll, theme);
    Look::box(m_card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, AppTheme::Radius::page);
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(m_card->graphicsEffect()))
        shadow->setColor(theme.cardShadow);
}
