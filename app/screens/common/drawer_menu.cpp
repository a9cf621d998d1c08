/*
 * Keeps one sorted list of drawer entries for the whole program and builds the side drawer from
 * it. Entries are added and removed by name, and a drawer that is open reads the list again when
 * it rebuilds. The constructor builds the content once; after that each change of the store queues
 * a rebuild, which throws the content widget away and carries the scroll position, the focus and
 * an open language menu over to the new one. A tap runs nothing here: it closes the dialog with
 * the row's name as the answer, and the opener acts on it.
 */
#include "screens/common/drawer_menu.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/brand_bar.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using T = AppTheme;

namespace {
// The height of the painted rows; the language row takes it too and adds a little for its chooser.
constexpr int rowHeight = 52;

QList<DrawerEntry>& registry()
{
    // Built on first use, so an entry registered while other globals are still being set up finds
    // a ready list. No lock guards it. The order is kept by addEntry, so readers walk it without
    // sorting.
    static QList<DrawerEntry> list;
    return list;
}

// A drawer row: the icon and the title; the whole row is the target.
class DrawerRow : public QPushButton {
public:
    // The icon is coloured once, here, and the ink is fixed, so a new theme reaches a row by
    // rebuild() making a new one, not by a repaint.
    DrawerRow(AppIcons::Kind icon, const QString& text, const QColor& ink, bool bold, const AppTheme& theme,
              QWidget* parent)
        : QPushButton(parent), m_icon(AppIcons::pixmap(icon, 20, ink)), m_text(text), m_ink(ink), m_bold(bold),
          m_theme(theme)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(rowHeight);
        setFlat(true);
        setToolTip(text);
        // The button's own text stays empty because paintEvent draws the title, so a screen reader
        // gets the name from here.
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        Look::enterPresses(this);
        // The keyboard's ring stands where the pressed face does, inside the drawer's edge.
        setContentsMargins(T::Space::xs, 0, T::Space::xs, 0);
    }

protected:
    // Does not call the base class, so the style draws no button face: what shows is the pressed
    // face, the icon and the title painted here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_theme.pressed);
            p.drawRoundedRect(QRectF(rect()).adjusted(T::Space::md, 2, -T::Space::md, -2), T::Radius::small,
                              T::Radius::small);
        }
        const int left = T::Space::block;
        // Centres the 20 pixel icon: in a row 52 high it starts at (52 - 20) / 2 = 16.
        p.drawPixmap(left, (height() - 20) / 2, m_icon);
        QFont font(m_theme.fontFamily);
        font.setPixelSize(T::Type::body);
        font.setBold(m_bold);
        p.setFont(font);
        p.setPen(m_ink);
        const int textLeft = left + 20 + T::Space::xxl;
        // The title gets what is left between the icon and the right margin and ends in an
        // ellipsis when it is longer; the tooltip still holds it in full.
        const QRect area(textLeft, 0, width() - textLeft - T::Space::xl, height());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(m_text, Qt::ElideRight, area.width()));
    }

private:
    QPixmap m_icon;
    QString m_text;
    QColor m_ink;
    bool m_bold;
    // Held by reference, so the theme must outlive the row.
    const AppTheme& m_theme;
};

// The version at the foot, centred in its small badge.
QHBoxLayout* versionFoot(const AppTheme& theme, QWidget* parent)
{
    // Has no parent yet: addLayout in fillContent hands it to the column, which then owns it. The
    // equal stretches on both sides keep the badge in the middle.
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, T::Space::md, 0, T::Space::xl);
    auto* badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("drawerVersion"));
    Look::box(badge, theme, &AppTheme::card, &AppTheme::panelBorder, 1, T::Radius::small);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(T::Space::md, T::Space::xs, T::Space::md, T::Space::xs);
    badgeRow->setSpacing(T::Space::xs);
    auto* tick = new QLabel(badge);
    tick->setPixmap(AppIcons::pixmap(AppIcons::Kind::checkCircle, 14, theme.statusFree));
    badgeRow->addWidget(tick);
    auto* versionText = new QLabel(DrawerMenu::version, badge);
    Look::text(versionText, theme, T::Type::small, &AppTheme::textSecondary, T::Weight::semiBold);
    badgeRow->addWidget(versionText);
    foot->addStretch();
    foot->addWidget(badge);
    foot->addStretch();
    return foot;
}
} // namespace

void DrawerMenu::addEntry(const DrawerEntry& entry)
{
    // Must run before the position is searched, since a removal would leave the iterator invalid.
    // It also keeps names unique, which entry() and the search for a row by object name rely on.
    removeEntry(entry.name);
    QList<DrawerEntry>& list = registry();
    // Finds the first entry of a higher rank, so equal ranks stand in the order they were added.
    // With ranks 30, 40, 40, 50 a new 40 goes to index 3, behind both others. An entry added again
    // under its name also moves behind its equals.
    const auto at = std::upper_bound(list.begin(), list.end(), entry.rank,
                                     [](int rank, const DrawerEntry& e) { return rank < e.rank; });
    list.insert(at, entry);
}

void DrawerMenu::removeEntry(const QString& name)
{
    // A name that is not registered changes nothing. A drawer that is open keeps the row until its
    // next rebuild.
    registry().removeIf([&](const DrawerEntry& e) { return e.name == name; });
}

// Hands out a copy, so a caller may add or remove entries while walking it.
QList<DrawerEntry> DrawerMenu::entries() { return registry(); }

std::optional<DrawerEntry> DrawerMenu::entry(const QString& name)
{
    // Gives a copy of the match, which stays valid if the registry changes afterwards. The rows
    // the drawer builds itself, such as the theme switch, are not put in the registry by this
    // code.
    for (const DrawerEntry& e : registry())
        if (e.name == name)
            return e;
    return std::nullopt;
}

QString DrawerMenu::badgeLetter(const PosState& state)
{
    const Session& session = state.session();
    // A full name "anna" gives "A"; with no full name, the cashier id "c7" gives "C"; with
    // neither, the badge shows "U".
    const QString& source = session.loggedInUserFullName.isEmpty() ? session.cashierId : session.loggedInUserFullName;
    return source.isEmpty() ? QStringLiteral("U") : source.left(1).toUpper();
}

QString DrawerMenu::rolesText(const QStringList& roles)
{
    // Keeps the order of the roles as received. An empty list gives an empty text, and buildHeader
    // leaves the line out in that case.
    QStringList shown;
    for (const QString& role : roles)
        shown.append(translateRoleName(role));
    return shown.join(QStringLiteral(", "));
}

DrawerMenu::DrawerMenu(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("drawerMenu"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout set above, because rebuild() puts the content into it.
    rebuild();
    // The content follows the store while the drawer is open: theme, user, shift, settings.
    connect(&state, &PosState::changed, this, [this] {
        // Several changes in one turn of the event loop share one rebuild: the first sets the flag
        // and starts the timer, the others return here.
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        // Later: a change may come from a control inside the drawer (the language chooser).
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a change raised while it runs queues another one
            // instead of being lost. The timer has the drawer as its context and does not fire
            // once the drawer is gone.
            m_rebuildPending = false;
            rebuild();
        });
    });
}

bool DrawerMenu::rejectByKey()
{
    // Closes without a row name, so the opener has nothing to run; returning true tells the caller
    // the key was used.
    done();
    return true;
}

QRect DrawerMenu::placement(const QSize& area) const
{
    // Stands at the left edge over the full height: an area of 1024 by 600 gives 260 by 600, and
    // an area only 200 wide gives 200.
    return {0, 0, qMin(int(panelWidth), area.width()), area.height()};
}

// Works in a fixed order: note the state of the old content, build the new one, restore the state
// there, then drop the old one. In the first call m_content is null, so nothing is noted or
// restored.
void DrawerMenu::rebuild()
{
    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = T::forMode(dark);
    // Rounded as every modal layer, though it fills the window.
    Look::fill(this, theme, &AppTheme::pageBackground, AppTheme::Radius::tile);
    // The rows stay where the finger left them: a store change while the drawer is open (a shift
    // refresh, the language) must not move another row under the next tap.
    int scrolled = 0;
    if (auto* old = m_content ? m_content->findChild<QScrollArea*>(QStringLiteral("drawerScroll")) : nullptr)
        scrolled = old->verticalScrollBar()->value();
    // Nor the keyboard: it goes to the new row of the same name, never out behind the drawer. An
    // open language menu belongs to the chooser being replaced: it opens again on the same row.
    QWidget* focused = QApplication::focusWidget();
    // Object names are the same from one build to the next, which makes them the link between old
    // and new rows. The name stays empty when the focus is outside the content, and then the focus
    // is left alone.
    const QString focusedName =
        focused && m_content && m_content->isAncestorOf(focused) ? focused->objectName() : QString();
    auto* chooser = m_content ? m_content->findChild<LanguageSelectorWidget*>() : nullptr;
    const bool menuOpen = chooser && chooser->menu();
    const QString menuRow =
        menuOpen && focused && chooser->menu()->isAncestorOf(focused) ? focused->objectName() : QString();
    // Closed only after the name of its focused row has been read above.
    if (menuOpen)
        chooser->closeMenu();
    QWidget* old = m_content;
    // Takes the old content out of the layout but does not delete it. It stays a child of the
    // drawer until the end, so the searches below start at m_content; from the drawer they could
    // find an old row of the same name.
    if (old)
        layout()->removeWidget(old);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("drawerContent"));
    layout()->addWidget(m_content);
    fillContent(theme, scrolled);
    // Null when fillContent left the content empty, which it does without a shift outside an
    // attendance station.
    setFirstFocus(m_content->findChild<QWidget*>(QStringLiteral("drawerTheme")));
    if (!focusedName.isEmpty()) {
        // The row may be gone, for example when its entry is no longer shown; the drawer itself
        // then takes the focus, so keys stay with it.
        QWidget* again = m_content->findChild<QWidget*>(focusedName);
        (again && again->isVisible() ? again : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
    }
    // Looks for the new chooser only if the menu was open, and finds none when the content was
    // left empty.
    if (auto* again = menuOpen ? m_content->findChild<LanguageSelectorWidget*>() : nullptr) {
        layout()->activate(); // the menu stands below the chooser's new place
        again->openMenu();
        if (QWidget* row = again->menu() ? again->menu()->findChild<QWidget*>(menuRow) : nullptr;
            row && !menuRow.isEmpty())
            row->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        // Hidden at once, so old and new content are not seen over each other until the event loop
        // deletes the old one.
        old->hide();
        old->deleteLater();
    }
}

void DrawerMenu::fillContent(const AppTheme& theme, int scrolled)
{
    // Without an open shift only the attendance station has a drawer to show.
    const bool attendance = m_state.settings().businessType == BusinessType::attendanceTracker;
    // When the shift ends while the drawer is open, the next rebuild stops here: the drawer stays
    // open with its background and no rows.
    if (!m_state.shifts().activeShift && !attendance)
        return;

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stands outside the scroll area, as the version foot does, so the user, the logout button and
    // the shift's sales stay in view while the rows scroll.
    column->addWidget(buildHeader(m_content));
    QWidget* list = buildRows(theme);
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("drawerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list take the width of the view; with no horizontal bar, long titles are cut short
    // instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    // The scroll area becomes the owner of the list, which buildRows made without a parent.
    scroll->setWidget(list);
    KineticScroll::enable(scroll);
    column->addWidget(scroll, 1);
    column->addLayout(versionFoot(theme, m_content));
    // A child added to a parent that is already on screen is not visible at once, and rebuild()
    // tests isVisible() before it gives a row the focus.
    m_content->show();
    if (scrolled > 0) {
        // Lay the new rows out now, so the scroll range is known before the next event.
        layout()->activate();
        column->activate();
        // The bar keeps the value within its range: a saved 120 against a new maximum of 80 lands
        // on 80.
        scroll->verticalScrollBar()->setValue(scrolled);
    }
}

// The theme switch, the language, then every registered entry the store shows.
QWidget* DrawerMenu::buildRows(const AppTheme& theme)
{
    const bool dark = m_state.settings().isDarkMode;
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, T::Space::md, 0, T::Space::md);
    rows->setSpacing(0);
    // Icon and text tell the mode a tap leads to, not the present one: in the dark mode the row
    // offers the light one.
    rows->addWidget(buildRow(QStringLiteral("drawerTheme"), dark ? AppIcons::Kind::lightMode : AppIcons::Kind::darkMode,
                             ::tr(dark ? QStringLiteral("switch_light") : QStringLiteral("switch_dark")), theme.title,
                             false, list));
    rows->addWidget(buildLanguageRow(theme, list));
    for (const DrawerEntry& entry : registry()) {
        // Asked again at each rebuild, so an entry comes and goes with the store. The empty
        // function is tested first because calling it would throw.
        if (entry.shown && !entry.shown(m_state))
            continue;
        // Danger wins when an entry is marked both danger and primary; either mark makes the title
        // bold.
        const QColor ink = entry.danger ? theme.dangerInk : entry.primary ? theme.accent : theme.title;
        rows->addWidget(
            buildRow(entry.name, entry.icon, ::tr(entry.textKey), ink, entry.primary || entry.danger, list));
    }
    // Takes the height left over, so a short list stays at the top instead of spreading out.
    rows->addStretch();
    return list;
}

// The language row has no tap of its own: the chooser at its end opens the languages.
QWidget* DrawerMenu::buildLanguageRow(const AppTheme& theme, QWidget* parent)
{
    auto* language = new QWidget(parent);
    language->setObjectName(QStringLiteral("drawerLanguage"));
    language->setFixedHeight(rowHeight + T::Space::xs);
    auto* languageRow = new QHBoxLayout(language);
    languageRow->setContentsMargins(T::Space::block, 0, T::Space::xl, 0);
    languageRow->setSpacing(T::Space::xxl);
    auto* globe = new QLabel(language);
    globe->setPixmap(AppIcons::pixmap(AppIcons::Kind::globe, 20, theme.title));
    languageRow->addWidget(globe);
    auto* languageText = new ElidedLabel(language);
    languageText->setText(::tr(QStringLiteral("language")));
    Look::text(languageText, theme, T::Type::body, &AppTheme::title);
    // The stretch gives the text all spare width and so pushes the chooser to the end of the row.
    languageRow->addWidget(languageText, 1);
    languageRow->addWidget(new LanguageSelectorWidget(m_state, false, language));
    return language;
}

QWidget* DrawerMenu::buildHeader(QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("drawerHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    Look::fill(header, theme, &AppTheme::primary);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(T::Space::block, T::Space::block, T::Space::md, T::Space::block);
    column->setSpacing(T::Space::xl);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(T::Space::md);
    auto* logo = new QLabel(header);
    logo->setPixmap(BrandBar::mark(32, theme));
    brand->addWidget(logo);
    auto* name = new QLabel(QStringLiteral("KIRRALO"), header);
    Look::text(name, theme, T::Type::heading, &AppTheme::onBrand, T::Weight::bold);
    brand->addWidget(name, 1);
    auto* logout = new QToolButton(header);
    logout->setObjectName(QStringLiteral("drawerLogout"));
    logout->setToolTip(::tr(QStringLiteral("logout")));
    logout->setCursor(Qt::PointingHandCursor);
    logout->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::logout, 22, theme.onBrand)));
    logout->setIconSize(QSize(22, 22));
    logout->setFixedSize(T::Size::touch, T::Size::touch);
    Look::quietGlyph(logout, theme, &AppTheme::onBrand, &AppTheme::onBarFaceHot, T::Type::body);
    Look::enterPresses(logout);
    // Answers like a row, with its own object name; nobody is signed out here.
    connect(logout, &QToolButton::clicked, this, [this] { done(QStringLiteral("drawerLogout")); });
    brand->addWidget(logout);
    column->addLayout(brand);

    const Session& session = m_state.session();
    auto* user = new QHBoxLayout;
    user->setSpacing(T::Space::xl);
    auto* letter = new QLabel(badgeLetter(m_state), header);
    letter->setObjectName(QStringLiteral("drawerUserBadge"));
    letter->setAlignment(Qt::AlignCenter);
    // The corner radius of 20 set below is half of this side, which makes the badge a circle.
    letter->setFixedSize(40, 40);
    Look::chipLabel(letter, theme, &AppTheme::onBrand, &AppTheme::onBarFace, T::Type::heading, T::Weight::bold, 20, 0,
                    0);
    user->addWidget(letter);
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    auto* fullName = new ElidedLabel(header);
    fullName->setObjectName(QStringLiteral("drawerUserName"));
    // Falls back as badgeLetter does, so the letter and the name come from the same text. With
    // both empty the name is blank beside a "U".
    fullName->setText(session.loggedInUserFullName.isEmpty() ? session.cashierId : session.loggedInUserFullName);
    Look::text(fullName, theme, T::Type::bodyStrong, &AppTheme::onBrand, T::Weight::bold);
    who->addWidget(fullName);
    if (!session.roles.isEmpty()) {
        auto* roles = new ElidedLabel(header);
        roles->setObjectName(QStringLiteral("drawerUserRoles"));
        roles->setText(rolesText(session.roles));
        Look::text(roles, theme, T::Type::small, &AppTheme::onBrand);
        who->addWidget(roles);
    }
    user->addLayout(who, 1);
    column->addLayout(user);

    // An attendance station can show the drawer without an open shift, and its header then has no
    // sales pill. The amount is the one at build time and is renewed by the next rebuild.
    if (const auto& shift = m_state.shifts().activeShift) {
        auto* pill = new QLabel(header);
        pill->setObjectName(QStringLiteral("drawerShiftSales"));
        pill->setText(QStringLiteral("● ")
                      + ShownText::withDetail(::tr(QStringLiteral("shift_sales")),
                                              m_state.money().formatPrice(shift->totalSales)));
        Look::chipLabel(pill, theme, &AppTheme::onBrand, &AppTheme::onBarFace, T::Type::small, T::Weight::semiBold,
                        T::Radius::control, T::Space::xs, T::Space::lg);
        column->addWidget(pill, 0, Qt::AlignLeft);
    }
    return header;
}

QWidget* DrawerMenu::buildRow(const QString& name, AppIcons::Kind icon, const QString& text, const QColor& ink,
                              bool bold, QWidget* parent)
{
    auto* row = new DrawerRow(icon, text, ink, bold, T::forMode(m_state.settings().isDarkMode), parent);
    row->setObjectName(name);
    // Captures the name by value, because the reference may be gone by the time of the tap. The
    // same name serves as the answer here and as the key by which rebuild() finds the row again.
    connect(row, &QPushButton::clicked, this, [this, name] { done(name); });
    return row;
}
