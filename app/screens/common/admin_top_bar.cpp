/*
 * Lays the bar out as one row: back button, title, language chooser, then the screen's own
 * additions in the order they are made. addButton() stores the icon kind and tooltip key as
 * properties on the button, and restyle() reads them back to draw both for the current theme and
 * language. A button therefore has no icon until restyle() has run after it was added.
 */
#include "screens/common/admin_top_bar.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using T = AppTheme;

// The base gets a function instead of a theme, so whenever it asks it is given the theme of the
// current mode. The function holds the state by reference, so the state must outlive the bar.
AdminTopBar::AdminTopBar(PosState& state, const QString& name, QWidget* parent)
    : BrandBar([&state]() -> const AppTheme& { return T::forMode(state.settings().isDarkMode); }, parent),
      m_state(state)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(T::Space::md, 0, T::Space::section, 0);
    m_row->setSpacing(T::Space::md);
    QToolButton* back = addButton(name + QStringLiteral("Back"), AppIcons::Kind::arrowBack, {});
    connect(back, &QToolButton::clicked, this, &AdminTopBar::backPressed);
    m_title = new QLabel(this);
    m_title->setObjectName(name + QStringLiteral("Title"));
    // Ignored lets a long title shrink below the width of its text, so it does not push the
    // buttons out or widen the bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->addWidget(m_title, 1);
    m_row->addWidget(new LanguageSelectorWidget(state, true, this));
}

void AdminTopBar::setTitle(const QString& title) { m_title->setText(title); }

QToolButton* AdminTopBar::addButton(const QString& name, AppIcons::Kind icon, const QString& tipKey)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setIconSize(QSize(T::Size::icon + 2, T::Size::icon + 2));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("iconKind", int(icon));
    button->setProperty("tipKey", tipKey);
    m_row->addWidget(button);
    return button;
}

void AdminTopBar::addWidget(QWidget* widget) { m_row->addWidget(widget); }

void AdminTopBar::restyle()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    Look::text(m_title, theme, T::Type::title, &AppTheme::onBrand, T::Weight::bold);
    // Direct children only: a tool button nested inside an added widget has no iconKind property
    // and must keep its own look.
    for (QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        Look::roundIconButton(button, theme, &AppTheme::onBarFace, &AppTheme::onBarBorder, &AppTheme::onBarFaceHot,
                              T::Size::touch);
        button->setIcon(
            AppIcons::pixmap(AppIcons::Kind(button->property("iconKind").toInt()), T::Size::icon + 2, theme.onBrand));
        const QString tipKey = button->property("tipKey").toString();
        if (!tipKey.isEmpty())
            button->setToolTip(::tr(tipKey));
    }
    update();
}
