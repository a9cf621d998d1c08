/*
 * Builds the shell around a layout designer: a bar of actions on top, and below it the option
 * column and the preview in one of two arrangements. The constructor makes both arrangements once,
 * with a single scroll area for the options and a single host for the preview; arrange() then
 * moves those two widgets into the page that the width calls for. setPanes() fills them with the
 * screen's own widgets. applyLook() sets texts, icons and colours, and runs again when the
 * language, the dark mode or the chosen tab changes. Presses on the bar leave as signals for the
 * screen to act on.
 */
#include "screens/designers/designer_frame.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/brand_bar.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/swipe_watcher.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

// An empty holder for putInto() to fill. It must have a layout from the start, because putInto()
// goes through holder->layout() without a check.
QWidget* slot(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return holder;
}

// Moves a widget into a holder. Adding it to the holder's layout also reparents it, which takes it
// out of its former holder, so one instance serves both arrangements and keeps its contents
// through the move.
void putInto(QWidget* holder, QWidget* child)
{
    if (child->parentWidget() == holder)
        return;
    holder->layout()->addWidget(child);
    // Qt hides a widget when its parent changes, so it has to be shown again after the move.
    child->show();
}

QScrollArea* scrollArea(const QString& name, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    // The content follows the width of the viewport. With the horizontal bar switched off below,
    // content that cannot shrink to that width is cut at the edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(scroll);
    return scroll;
}
} // namespace

// The state is kept by reference and must outlive the frame, while the setup is copied.
// applyLook() and arrange() come last because they use the children without null checks.
DesignerFrame::DesignerFrame(PosState& state, const Setup& setup, QWidget* parent)
    : QWidget(parent), m_state(state), m_setup(setup)
{
    setObjectName(setup.objectPrefix + QStringLiteral("Frame"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());

    auto* body = new QWidget(this);
    m_modes = new QStackedLayout(body);

    m_panesPage = new QWidget(body);
    auto* panes = new QHBoxLayout(m_panesPage);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // The slots stay empty here. They and the two tab pages are the only places arrange() puts the
    // options and the preview.
    m_optionsSlot = slot(m_panesPage);
    m_previewSlot = slot(m_panesPage);
    // The two panes share the width 6 : 5 whatever their contents ask for.
    m_optionsSlot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_previewSlot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_paneLine = new QWidget(m_panesPage);
    m_paneLine->setFixedWidth(1);
    panes->addWidget(m_optionsSlot, 6);
    panes->addWidget(m_paneLine);
    panes->addWidget(m_previewSlot, 5);
    m_modes->addWidget(m_panesPage);

    m_tabsPage = new QWidget(body);
    auto* tabs = new QVBoxLayout(m_tabsPage);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    tabs->addWidget(buildTabBar());
    m_tabPages = new QStackedWidget(m_tabsPage);
    m_tabPages->setObjectName(setup.objectPrefix + QStringLiteral("TabPages"));
    // Page 0 is for the options and page 1 for the preview. arrange(), the tab buttons and the
    // swipes all count on this order.
    m_tabPages->addWidget(slot(m_tabPages));
    m_tabPages->addWidget(slot(m_tabPages));
    tabs->addWidget(m_tabPages, 1);
    m_modes->addWidget(m_tabsPage);
    auto* swipe = new SwipeWatcher(m_tabPages);
    // Each direction names its tab outright instead of stepping, so a second swipe the same way
    // stays on that tab and sends no tabChanged.
    connect(swipe, &SwipeWatcher::swipedLeft, this, [this] { setCurrentTab(1); });
    connect(swipe, &SwipeWatcher::swipedRight, this, [this] { setCurrentTab(0); });
    column->addWidget(body, 1);

    // The options scroll area and the preview host start as plain children of the frame, in no
    // layout. The first arrange() gives them their place.
    m_optionsScroll = scrollArea(setup.objectPrefix + QStringLiteral("Options"), this);
    m_previewHost = new QWidget(this);
    m_previewHost->setObjectName(setup.objectPrefix + QStringLiteral("PreviewPane"));
    m_previewHost->setAttribute(Qt::WA_StyledBackground);
    auto* previewColumn = new QVBoxLayout(m_previewHost);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(0);
    m_previewHeading = new QWidget(m_previewHost);
    m_previewHeading->setObjectName(setup.objectPrefix + QStringLiteral("PreviewHeading"));
    auto* heading = new QHBoxLayout(m_previewHeading);
    heading->setContentsMargins(T::Space::page, T::Space::section, T::Space::page, 0);
    heading->setSpacing(T::Space::md);
    m_previewHeadingIcon = new QLabel(m_previewHeading);
    m_previewHeadingText = new QLabel(m_previewHeading);
    heading->addStretch();
    heading->addWidget(m_previewHeadingIcon);
    heading->addWidget(m_previewHeadingText);
    heading->addStretch();
    previewColumn->addWidget(m_previewHeading);
    m_previewScroll = scrollArea(setup.objectPrefix + QStringLiteral("PreviewScroll"), m_previewHost);
    previewColumn->addWidget(m_previewScroll, 1);

    // The signal also comes for changes that do not touch the look, so the frame is restyled only
    // when the language or the dark mode differs from what was last drawn.
    connect(&state, &PosState::changed, this, [this] {
        if (m_state.settings().selectedLanguage != m_drawnLanguage || int(m_state.settings().isDarkMode) != m_drawnDark)
            applyLook();
    });
    applyLook();
    arrange();
}

// Creates the bar's controls without texts, icons or tooltips, which applyLook() supplies. The
// theme goes to the bar as a function, so each call reads the mode that m_state holds at that
// moment.
QWidget* DesignerFrame::buildBar()
{
    m_bar =
        new BrandBar([this]() -> const AppTheme& { return AppTheme::forMode(m_state.settings().isDarkMode); }, this);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(T::Space::md, 0, T::Space::section, 0);
    row->setSpacing(T::Space::md);
    auto barButton = [this](const QString& name, AppIcons::Kind icon) {
        auto* button = new QToolButton(m_bar);
        button->setObjectName(m_setup.objectPrefix + name);
        button->setFixedSize(T::Size::touch, T::Size::touch);
        button->setIconSize(QSize(T::Size::icon + 2, T::Size::icon + 2));
        button->setCursor(Qt::PointingHandCursor);
        // The kind is kept on the button because the icon is a pixmap in one fixed colour:
        // applyLook() reads it back to draw the icon anew for the current theme.
        button->setProperty("iconKind", int(icon));
        return button;
    };
    m_back = barButton(QStringLiteral("Back"), AppIcons::Kind::arrowBack);
    connect(m_back, &QToolButton::clicked, this, &DesignerFrame::backPressed);
    row->addWidget(m_back);
    m_title = new QLabel(m_bar);
    m_title->setObjectName(m_setup.objectPrefix + QStringLiteral("Title"));
    // With its width hint ignored the title takes the space left over and may become narrower than
    // its text, so a long translation does not push the buttons out of the bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);

    m_testPrint = barButton(QStringLiteral("TestPrint"), AppIcons::Kind::print);
    connect(m_testPrint, &QToolButton::clicked, this, [this] {
        if (!m_busy)
            emit testPrintPressed();
    });
    row->addWidget(m_testPrint);
    // The spinner stands in the test print button's place while a print runs.
    m_spinner = new BusySpinner(T::Size::icon, Qt::white, m_bar);
    m_spinner->setObjectName(m_setup.objectPrefix + QStringLiteral("TestPrintBusy"));
    // As large as the button it replaces, so its neighbours stay where they are when the two swap.
    m_spinner->setFixedSize(T::Size::touch, T::Size::touch);
    m_spinner->hide();
    row->addWidget(m_spinner);

    m_restore = barButton(QStringLiteral("Restore"), AppIcons::Kind::restore);
    connect(m_restore, &QToolButton::clicked, this, &DesignerFrame::restorePressed);
    row->addWidget(m_restore);

    m_save = new QPushButton(m_bar);
    m_save->setObjectName(m_setup.objectPrefix + QStringLiteral("Save"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setIconSize(QSize(T::Size::icon, T::Size::icon));
    connect(m_save, &QPushButton::clicked, this, &DesignerFrame::savePressed);
    row->addWidget(m_save);
    return m_bar;
}

// Needs m_tabsPage, which the constructor creates first. The index in m_tabButtons is the tab
// number: 0 options, 1 preview.
QWidget* DesignerFrame::buildTabBar()
{
    m_tabBar = new QWidget(m_tabsPage);
    m_tabBar->setObjectName(m_setup.objectPrefix + QStringLiteral("Tabs"));
    m_tabBar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_tabBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* tab = new QPushButton(m_tabBar);
        tab->setObjectName(m_setup.objectPrefix
                           + (i == 0 ? QStringLiteral("TabOptions") : QStringLiteral("TabPreview")));
        // The buttons are checkable but in no exclusive group, so a tap on the chosen tab unchecks
        // it. setCurrentTab() sets both marks again after each tap.
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setIconSize(QSize(T::Size::icon - 2, T::Size::icon - 2));
        connect(tab, &QPushButton::clicked, this, [this, i] { setCurrentTab(i); });
        row->addWidget(tab, 1);
        m_tabButtons[i] = tab;
    }
    return m_tabBar;
}

// Both widgets pass to the scroll areas, and QScrollArea deletes the widget it held before, so
// pointers to earlier panes are dead after a second call.
void DesignerFrame::setPanes(QWidget* options, QWidget* preview)
{
    m_optionsScroll->setWidget(options);
    // The preview keeps its own width, centred in its pane.
    auto* centre = new QWidget;
    centre->setObjectName(m_setup.objectPrefix + QStringLiteral("PreviewCentre"));
    auto* row = new QHBoxLayout(centre);
    row->setContentsMargins(T::Space::page, T::Space::page, T::Space::page, T::Space::page);
    row->addStretch();
    row->addWidget(preview, 0, Qt::AlignTop);
    row->addStretch();
    m_previewScroll->setWidget(centre);
    applyLook();
}

void DesignerFrame::setTestPrintBusy(bool busy)
{
    // The flag also stops a click in the handler of the test print button, apart from the button
    // being disabled.
    m_busy = busy;
    m_testPrint->setEnabled(!busy);
    m_testPrint->setVisible(!busy);
    m_spinner->setVisible(busy);
}

void DesignerFrame::setCurrentTab(int index)
{
    // Out-of-range numbers are clamped: 5 becomes 1 and -3 becomes 0.
    index = qBound(0, index, 1);
    const bool changed = index != m_tab;
    m_tab = index;
    m_tabPages->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i)
        m_tabButtons[i]->setChecked(i == index);
    // The icon colour depends on the chosen tab, so the look is redone even when only the tab
    // moved. The signal follows last, when the frame already shows the new tab.
    applyLook();
    if (changed)
        emit tabChanged(index);
}

void DesignerFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DesignerFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyLook();
}

// Chooses the arrangement from the width: 840 gives two panes and 839 gives tabs, while tabsAlways
// gives tabs at any width. It runs on every resize, so it returns early unless the choice changes.
void DesignerFrame::arrange()
{
    const bool twoPane = !m_setup.tabsAlways && width() >= twoPaneWidth;
    // m_twoPane starts as false, which a narrow first layout would match. m_arranged makes the
    // first call go through all the same, or the options and the preview would never be placed.
    if (m_arranged && twoPane == m_twoPane)
        return;
    m_arranged = true;
    m_twoPane = twoPane;
    if (twoPane) {
        putInto(m_optionsSlot, m_optionsScroll);
        putInto(m_previewSlot, m_previewHost);
        m_modes->setCurrentWidget(m_panesPage);
    } else {
        putInto(m_tabPages->widget(0), m_optionsScroll);
        putInto(m_tabPages->widget(1), m_previewHost);
        // The tab chosen earlier comes back when the frame narrows again, since m_tab is left
        // alone in two-pane mode.
        m_tabPages->setCurrentIndex(m_tab);
        m_modes->setCurrentWidget(m_tabsPage);
    }
    // In tab mode the preview's tab button carries its own label, so the heading is shown in two
    // panes only, and only if the setup asks for it.
    m_previewHeading->setVisible(twoPane && m_setup.previewHeading);
    for (int i = 0; i < 2; ++i)
        m_tabButtons[i]->setChecked(i == m_tab);
}

// Looks up every text by key again, so one call covers a new language as well as a new theme. It
// may run at any time once the constructor has built the children.
void DesignerFrame::applyLook()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    // Records what is being drawn for the comparison in the constructor's handler. The initial -1
    // equals neither 0 nor 1, so it stands for nothing drawn yet.
    m_drawnDark = int(m_state.settings().isDarkMode);
    m_drawnLanguage = m_state.settings().selectedLanguage;
    Look::box(this, theme, &AppTheme::pageBackground, &AppTheme::pageBackground, 0, 0);
    m_title->setText(::tr(m_setup.titleKey));
    Look::text(m_title, theme, T::Type::title, &AppTheme::onBrand, T::Weight::bold);
    m_spinner->setColor(theme.onBrand);
    m_testPrint->setToolTip(::tr(m_setup.testPrintTipKey));
    m_restore->setToolTip(::tr(QStringLiteral("preset_default")));
    for (QToolButton* button : {m_back, m_testPrint, m_restore}) {
        Look::roundIconButton(button, theme, &AppTheme::onBarFace, &AppTheme::onBarBorder, &AppTheme::onBarFaceHot,
                              T::Size::touch);
        button->setIcon(
            AppIcons::pixmap(AppIcons::Kind(button->property("iconKind").toInt()), T::Size::icon + 2, theme.onBrand));
    }
    m_save->setText(Look::buttonLabel(::tr(QStringLiteral("save"))));
    m_save->setIcon(AppIcons::pixmap(m_setup.saveWithCheck ? AppIcons::Kind::check : AppIcons::Kind::disk,
                                     T::Size::icon, theme.onBrand));
    Look::toolButton(m_save, theme, &AppTheme::onBarFace, &AppTheme::onBrand, &AppTheme::onBarBorder,
                     T::Radius::control, T::Size::touch, T::Type::bodyStrong);
    m_bar->update();

    Look::fill(m_paneLine, theme, &AppTheme::divider);
    Look::thinScrollArea(m_optionsScroll, theme);
    Look::thinScrollArea(m_previewScroll, theme);
    Look::box(m_previewHost, theme, &AppTheme::paperGround, &AppTheme::paperGround, 0, 0);
    m_previewHeadingIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::eye, T::Size::icon, theme.accent));
    m_previewHeadingText->setText(::tr(QStringLiteral("live_preview")));
    Look::text(m_previewHeadingText, theme, T::Type::lead, &AppTheme::title, T::Weight::bold);

    Look::box(m_tabBar, theme, &AppTheme::surface, &AppTheme::divider, 0, 0);
    const AppIcons::Kind tabIcons[2] = {AppIcons::Kind::tune, AppIcons::Kind::receipt};
    const QString tabKeys[2] = {m_setup.optionsTabKey, m_setup.previewTabKey};
    for (int i = 0; i < 2; ++i) {
        const bool chosen = i == m_tab;
        const QColor ink = chosen ? theme.accent : theme.textSecondary;
        m_tabButtons[i]->setText(Look::buttonLabel(::tr(tabKeys[i])));
        m_tabButtons[i]->setIcon(AppIcons::pixmap(tabIcons[i], T::Size::icon, ink));
        Look::tabButton(m_tabButtons[i], theme, chosen);
    }
}
