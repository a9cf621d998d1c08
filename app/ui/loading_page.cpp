/*
 * Shows a progress ring, with words and a Retry button under it when there is something to say.
 * say() stores the words, fills and shows the labels, and starts or stops the timer. Each tick
 * turns the angle and repaints the ring's surroundings, and paintEvent() draws the ring while the
 * stored words say it spins.
 */
#include "ui/loading_page.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kRing = 40;
} // namespace

LoadingPage::LoadingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = Look::current();

    // The ring stays at the centre while the page is silent; words push it up a little. They
    // wrap in a column of a readable width.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(32, 32, 32, 32);
    page->setSpacing(12);
    page->addStretch(1);
    // An empty widget that keeps the ring's place in the layout; the page paints the ring over its
    // geometry.
    m_ringSpot = new QWidget;
    m_ringSpot->setFixedSize(kRing, kRing);
    page->addWidget(m_ringSpot, 0, Qt::AlignHCenter);
    auto* words = new QWidget;
    words->setMaximumWidth(560);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(words, 100);
    row->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);

    auto* column = new QVBoxLayout(words);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("loadingTitle"));
    Look::text(m_title, theme, AppTheme::Type::titleLarge, &AppTheme::title, AppTheme::Weight::bold);
    m_detail = new QLabel;
    m_detail->setObjectName(QStringLiteral("loadingDetail"));
    Look::text(m_detail, theme, AppTheme::Type::bodyStrong, &AppTheme::prose);
    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("loadingHint"));
    Look::text(m_hint, theme, AppTheme::Type::label, &AppTheme::textSecondary);
    for (QLabel* label : {m_title, m_detail, m_hint}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->hide();
        column->addWidget(label);
    }
    m_retry = new QPushButton;
    m_retry->setObjectName(QStringLiteral("loadingRetry"));
    m_retry->setMinimumWidth(200);
    Look::button(m_retry, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::lead);
    Look::keyRing(m_retry, theme);
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, &LoadingPage::retryRequested);
    column->addSpacing(4);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);

    // Words spin by default, and say() returns early for unchanged words, so the first timer has
    // to start here.
    m_timer = startTimer(16);
}

void LoadingPage::say(const Words& words)
{
    if (words == m_words)
        return;
    m_words = words;
    const bool speaks = !words.title.isEmpty();
    m_title->setText(words.title);
    m_detail->setText(words.detail);
    m_hint->setText(words.hint);
    m_title->setVisible(speaks);
    m_detail->setVisible(speaks && !words.detail.isEmpty());
    m_hint->setVisible(speaks && !words.hint.isEmpty());
    m_retry->setText(Look::buttonLabel(words.retry));
    m_retry->setEnabled(words.retryEnabled);
    m_retry->setVisible(speaks && !words.retry.isEmpty());
    // The timer id doubles as its state: 0 means stopped, so a running timer is never started
    // twice.
    if (words.spinning && !m_timer)
        m_timer = startTimer(16);
    else if (!words.spinning && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    // After the timer stops no tick repaints the page, so this call is what clears the ring.
    update();
}

void LoadingPage::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 6) % 360;
    // The 4 px pen is centred on the spot's edge and reaches 2 px outside it, hence the wider
    // area.
    update(m_ringSpot->geometry().adjusted(-4, -4, 4, 4));
}

void LoadingPage::paintEvent(QPaintEvent*)
{
    if (!m_words.spinning)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(m_ringSpot->geometry());
    QPen pen(AppTheme::light().primary, 4.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so the
    // negated angle turns clockwise: at 90 the arc starts at -1440, six o'clock.
    p.drawArc(ring, -m_angle * 16, 270 * 16);
}
