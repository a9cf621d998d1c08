/*
 * Lets an administrator browse, search and change catalogue items and shared modifier groups on
 * two tabs. redraw() builds both tab pages, load() fills the member lists through CatalogueAdmin,
 * and the rebuild methods turn those lists into rows, after which showState() picks spinner, empty
 * text or list. A deletion or a group save goes through runChange() and, if it succeeded,
 * afterChange(), which ends in load() again. The coroutines are static and hold the screen in a
 * QPointer, because it can be destroyed while they are suspended; self must be tested again before
 * use after a co_await.
 */
#include "screens/admin/manage_item_screen.h"

#include "l10n/app_localizations.h"
#include "screens/admin/item_editor_dialog.h"
#include "screens/admin/shared_group_dialog.h"
#include "screens/common/drawer_menu.h"
#include "shell/toast_service.h"
#include "state/catalogue/catalogue_admin_items.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"
#include "ui/language_selector_widget.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// These values are the indexes used on m_itemsState and m_groupsState, so both page builders must
// add their children in exactly this order: spinner, empty text, list. Another order would make
// showState() bring up the wrong one.
enum StatePage { busyPage = 0, emptyPage = 1, listPage = 2 };

// The screen's title bar in the brand colour.
class SolidBrandBar : public QWidget {
public:
    SolidBrandBar(const PosState& state, QWidget* parent) : QWidget(parent), m_state(state) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is looked up at every paint instead of being stored, so a theme change needs
        // only the update() that applyTheme() calls on the header.
        QPainter p(this);
        p.fillRect(rect(), AppTheme::forMode(m_state.settings().isDarkMode).primary);
    }

private:
    const PosState& m_state;
};

// A tab on the brand bar: its text on the brand, a bar under the chosen one.
class BarTab : public QAbstractButton {
public:
    BarTab(const PosState& state, QWidget* parent) : QAbstractButton(parent), m_state(state)
    {
        setCheckable(true);
        // Auto-exclusive buttons with the same parent uncheck one another, so both tabs must stay
        // children of the header for just one to be chosen.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(T::Size::touch);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(text()) + 2 * T::Space::block, T::Size::touch};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
        QPainter p(this);
        QFont f = font();
        f.setFamily(theme.fontFamily);
        f.setPixelSize(T::Type::bodyStrong);
        f.setBold(isChecked());
        p.setFont(f);
        p.setPen(isChecked() ? theme.onBrand : AppTheme::tinted(theme.onBrand, AppTheme::Tint::half));
        // The bottom 3 pixels are kept out of the text area because the bar of the chosen tab is
        // painted there. They are left out for an unchosen tab too, so the text does not move up
        // or down when the choice changes.
        const QRect textArea = rect().adjusted(T::Space::xs, 0, -T::Space::xs, -3);
        p.drawText(textArea, Qt::AlignCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, textArea.width()));
        if (isChecked())
            p.fillRect(QRect(0, height() - 3, width(), 3), theme.onBrand);
    }

private:
    const PosState& m_state;
};

QToolButton* barButton(const QString& name, AppIcons::Kind icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setIconSize(QSize(T::Size::icon + 2, T::Size::icon + 2));
    button->setCursor(Qt::PointingHandCursor);
    // The icon kind travels with the button as a property, since the pixmap depends on the theme
    // colour: applyTheme() reads it back and renders the icon anew. A button from here has no icon
    // until that has run.
    button->setProperty("iconKind", int(icon));
    return button;
}

QScrollArea* listScroll(const QString& name, QWidget* parent, const AppTheme& theme)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    // The content widget follows the width of the viewport, which is what lets the horizontal
    // scroll bar stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    KineticScroll::enable(scroll);
    return scroll;
}

// The spinner, and under it the line that says a slow load (idle until the screen's flag follows).
QWidget* spinnerPage(const QString& name, QWidget* parent, const AppTheme& theme, SlowWaitLine** slow)
{
    // The caller receives the slow line through `slow`, which points into m_slowLines. Each redraw
    // builds new pages and so overwrites these pointers with the new lines before showState() uses
    // them.
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, T::Space::card, 0, 0);
    auto* spinner = new BusySpinner(36, theme.accent, page);
    spinner->setObjectName(name);
    column->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    *slow = SlowWaitLine::underSpinner(theme, page);
    column->addWidget(*slow);
    column->addStretch(1);
    return page;
}
} // namespace

ManageItemScreen::ManageItemScreen(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("manageItemScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("manageItemPages"));
    column->addWidget(m_pages, 1);
    // The pages must exist before load() starts, because its setLoading() goes straight to
    // showState(), which switches them. This first redraw also applies the theme, as m_drawnDark
    // starts at -1 and matches neither 0 for light nor 1 for dark.
    redraw();

    // Only the language and the theme redraw from the store: the lists come from the back office.
    connect(&state, &PosState::changed, this, [this] {
        if (m_state.settings().selectedLanguage != m_drawnLanguage || int(m_state.settings().isDarkMode) != m_drawnDark)
            redraw();
    });
    // The task is not awaited, as a constructor cannot suspend. It runs up to its first suspension
    // here and continues from the event loop, so the screen first appears with its spinner.
    load(this);
}

void ManageItemScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::items,
                          QStringLiteral("drawerManageItems"),
                          AppIcons::Kind::inventory,
                          QStringLiteral("manage_items"),
                          false,
                          false,
                          QStringLiteral("manage_items"),
                          {},
                          &ManageItemScreen::open});
}

QCoro::Task<void> ManageItemScreen::open(QWidget* anchor, PosState& state)
{
    // Without a layer stack around the anchor there is nothing to open the screen in, and the call
    // ends without creating it.
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new ManageItemScreen(state), false);
}

QWidget* ManageItemScreen::buildHeader()
{
    // The header is built once and survives redraws, unlike the tab pages. Its texts and icon
    // colours are therefore set later, by redraw() and applyTheme(), through the member pointers
    // stored here.
    m_header = new SolidBrandBar(m_state, this);
    m_header->setObjectName(QStringLiteral("manageItemHeader"));
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(T::Space::md, T::Space::sm, T::Space::section, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(T::Space::md);
    m_back = barButton(QStringLiteral("manageItemBack"), AppIcons::Kind::arrowBack, m_header);
    connect(m_back, &QToolButton::clicked, this, [this] { done(); });
    row->addWidget(m_back);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("manageItemTitle"));
    // The label's own text width is ignored in the layout, so a long translated title cannot push
    // the language selector or the add button out of the row; it gets whatever width is left.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addWidget(new LanguageSelectorWidget(m_state, true, m_header));
    m_add = barButton(QStringLiteral("manageItemAdd"), AppIcons::Kind::plus, m_header);
    // One button serves both tabs and looks at m_tab at the moment of the click. The empty
    // optional means that no existing item or group is handed over, so the dialog is for a new
    // one.
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (m_tab == 0)
            openItemEditor(this, std::nullopt);
        else
            showGroupDialog(this, std::nullopt);
    });
    row->addWidget(m_add);
    column->addLayout(row);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* tab = new BarTab(m_state, m_header);
        tab->setObjectName(i == 0 ? QStringLiteral("manageItemTabItems") : QStringLiteral("manageItemTabGroups"));
        tab->setChecked(i == 0);
        connect(tab, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        m_tabButtons[i] = tab;
        tabs->addWidget(tab, 1);
    }
    column->addLayout(tabs);
    return m_header;
}

void ManageItemScreen::applyTheme()
{
    // Only the parts that outlive a redraw are styled here: the layer itself, the title and the
    // two bar buttons. The tab pages take the theme while they are being built.
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // Rounded as every modal layer, though it fills the window.
    Look::fill(this, theme, &AppTheme::pageBackground, AppTheme::Radius::tile);
    Look::text(m_title, theme, T::Type::title, &AppTheme::onBrand, T::Weight::bold);
    for (QToolButton* button : {m_back, m_add}) {
        Look::roundIconButton(button, theme, &AppTheme::onBarFace, &AppTheme::onBarBorder, &AppTheme::onBarFaceHot,
                              T::Size::touch);
        button->setIcon(
            AppIcons::pixmap(AppIcons::Kind(button->property("iconKind").toInt()), T::Size::icon + 2, theme.onBrand));
    }
    m_header->update();
}

void ManageItemScreen::redraw()
{
    // This comparison has to come before m_drawnDark is updated below, or a theme change would go
    // unnoticed. A change of language alone skips the restyling but still rebuilds the pages, as
    // their texts are set during construction.
    if (int(m_state.settings().isDarkMode) != m_drawnDark)
        applyTheme();
    m_drawnLanguage = m_state.settings().selectedLanguage;
    m_drawnDark = int(m_state.settings().isDarkMode);
    m_title->setText(::tr(QStringLiteral("manage_items")));
    m_add->setToolTip(::tr(QStringLiteral("add_item")));
    m_tabButtons[0]->setText(::tr(QStringLiteral("items_tab")));
    m_tabButtons[1]->setText(::tr(QStringLiteral("shared_modifiers")));

    // removeWidget() only takes the page out of the stack and does not delete it, hence the
    // separate deleteLater(). The loop asks for index 0 each time because the remaining pages move
    // down.
    while (m_pages->count() > 0) {
        QWidget* page = m_pages->widget(0);
        m_pages->removeWidget(page);
        page->deleteLater(); // a redraw may come from one of its own controls
    }
    // The rows belong to the pages just discarded, so their pointers are dropped before anything
    // can reach them through m_itemRows. rebuildItemRows() fills the list again from m_products
    // without a new load.
    m_itemRows.clear();
    m_pages->addWidget(buildItemsPage());
    m_pages->addWidget(buildGroupsPage());
    // Restores the tab that was open, since the stack was emptied and would otherwise start at its
    // first page. The pages were added in tab order, items as 0 and groups as 1.
    m_pages->setCurrentIndex(m_tab);
    rebuildItemRows();
    rebuildGroupRows();
}

QWidget* ManageItemScreen::buildItemsPage()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("manageItemItemsPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, 0);
    column->setSpacing(T::Space::md);
    // The field starts with the stored query, so a search survives a change of language or theme.
    // The signal is connected further down, after the text is in place, and so does not fire
    // during construction.
    m_search = new QLineEdit(m_searchQuery, page);
    m_search->setObjectName(QStringLiteral("manageItemSearch"));
    m_search->setPlaceholderText(::tr(QStringLiteral("search")));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(QIcon(AppIcons::pixmap(AppIcons::Kind::search, 18, theme.textSecondary)),
                        QLineEdit::LeadingPosition);
    Look::lineEdit(m_search, theme, T::Type::body, T::Size::touch);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchQuery = text;
        applySearch();
    });
    column->addWidget(m_search);

    m_itemsState = new QStackedWidget(page);
    m_itemsState->addWidget(spinnerPage(QStringLiteral("manageItemItemsBusy"), m_itemsState, theme, &m_slowLines[0]));
    auto* empty =
        textLabel(::tr(QStringLiteral("no_items_found")), T::Type::bodyStrong, theme, &AppTheme::textSecondary,
                  T::Weight::medium, m_itemsState, QStringLiteral("manageItemNoItems"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    m_itemsState->addWidget(empty);
    m_itemsScroll = listScroll(QStringLiteral("manageItemList"), m_itemsState, theme);
    m_itemsState->addWidget(m_itemsScroll);
    column->addWidget(m_itemsState, 1);
    return page;
}

QWidget* ManageItemScreen::buildGroupsPage()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("manageItemGroupsPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, 0);
    // The children follow the order of StatePage, as on the items page: spinner, empty view, list.
    m_groupsState = new QStackedWidget(page);
    m_groupsState->addWidget(
        spinnerPage(QStringLiteral("manageItemGroupsBusy"), m_groupsState, theme, &m_slowLines[1]));

    auto* empty = new QWidget(m_groupsState);
    empty->setObjectName(QStringLiteral("manageItemNoGroups"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::apps, 64, T::tinted(theme.textSecondary, T::Tint::half)));
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* text = textLabel(::tr(QStringLiteral("no_shared_modifiers")), T::Type::bodyStrong, theme,
                             &AppTheme::textSecondary, T::Weight::medium, empty);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    emptyColumn->addWidget(text);
    QPushButton* create =
        styledButton(::tr(QStringLiteral("create_shared_modifier")), QStringLiteral("manageItemCreateGroup"), theme,
                     &AppTheme::primary, &AppTheme::onBrand, T::Size::touch, T::Type::body, empty,
                     AppIcons::pixmap(AppIcons::Kind::plus, 18, theme.onBrand));
    connect(create, &QPushButton::clicked, this, [this] { showGroupDialog(this, std::nullopt); });
    emptyColumn->addSpacing(T::Space::md);
    emptyColumn->addWidget(create, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(2);
    m_groupsState->addWidget(empty);

    m_groupsScroll = listScroll(QStringLiteral("manageItemGroupList"), m_groupsState, theme);
    m_groupsState->addWidget(m_groupsScroll);
    column->addWidget(m_groupsState, 1);
    return page;
}

void ManageItemScreen::rebuildItemRows()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // Builds a row for each listable product whatever the search says, and lets applySearch() hide
    // those that do not match. Typing in the search field thus only switches visibility and
    // creates no widgets.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("manageItemRows"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, T::Space::section);
    column->setSpacing(T::Space::md);
    m_itemRows.clear();
    for (const Product& product : m_products) {
        if (!CatalogueAdmin::isListable(product))
            continue;
        QWidget* row = buildItemRow(product, body, theme);
        column->addWidget(row);
        m_itemRows.append({product, row});
    }
    column->addStretch(1);
    // setWidget() deletes a widget the scroll area still holds at once. Taking the old body out
    // first allows deleteLater(), so a rebuild set off from one of its rows does not destroy that
    // row while its handler is running.
    if (QWidget* old = m_itemsScroll->takeWidget())
        old->deleteLater();
    m_itemsScroll->setWidget(body);
    applySearch();
}

void ManageItemScreen::rebuildGroupRows()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("manageItemGroupRows"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, T::Space::section);
    column->setSpacing(T::Space::md);
    // The position in m_groups is passed along with the group. It is valid for this set of rows
    // only, because load() replaces the whole list and then rebuilds them.
    for (int i = 0; i < m_groups.size(); ++i)
        column->addWidget(buildGroupRow(i, m_groups[i], body, theme));
    column->addStretch(1);
    if (QWidget* old = m_groupsScroll->takeWidget())
        old->deleteLater();
    m_groupsScroll->setWidget(body);
    showState();
}

void ManageItemScreen::applySearch()
{
    // The result serves only as a set of ids; the rows keep the order of m_products. If it holds
    // ids 7 and 3 and the rows are 3, 5, 7, then 5 is hidden and the list shows 3, 7.
    const QList<Product> listed = CatalogueAdmin::listedItems(m_products, m_searchQuery);
    QSet<int> shown;
    for (const Product& product : listed)
        shown.insert(product.id);
    for (const auto& [product, row] : m_itemRows)
        row->setVisible(shown.contains(product.id));
    showState();
}

QList<int> ManageItemScreen::listedItemIds() const
{
    QList<int> ids;
    if (m_loading)
        return ids;
    for (const auto& [product, row] : m_itemRows)
        if (!row->isHidden())
            ids.append(product.id);
    return ids;
}

void ManageItemScreen::showState()
{
    if (!m_itemsState || !m_groupsState)
        return;
    // The empty text appears both when there are no rows and when the search has hidden them all:
    // with three rows and no match, anyItem stays false and emptyPage is chosen. The groups are
    // not searched, so their list alone decides. Loading takes precedence over either.
    bool anyItem = false;
    for (const auto& [product, row] : m_itemRows)
        anyItem = anyItem || !row->isHidden();
    m_itemsState->setCurrentIndex(m_loading ? busyPage : anyItem ? listPage : emptyPage);
    m_groupsState->setCurrentIndex(m_loading ? busyPage : m_groups.isEmpty() ? emptyPage : listPage);
    for (SlowWaitLine* slow : m_slowLines)
        slow->follow(m_loading, m_loadingSince);
}

void ManageItemScreen::selectTab(int tab)
{
    m_tab = tab;
    m_tabButtons[tab]->setChecked(true);
    m_pages->setCurrentIndex(tab);
}

void ManageItemScreen::setLoading(bool loading)
{
    // The start time is taken only on the step from idle to busy. After a successful deletion
    // runChange() leaves the flag on, and the load() that follows sets it again without restarting
    // the clock, so the user's wait is measured as one.
    if (loading && !m_loading)
        m_loadingSince = SlowWaitLine::sinceNow();
    m_loading = loading;
    showState();
}

QString ManageItemScreen::categoryName(int categoryId) const
{
    // An id without a category in m_categories yields the fixed word below instead of an empty
    // name.
    for (const Category& category : m_categories)
        if (category.id == categoryId)
            return category.name;
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------------------------------------
// Loading and changes

QCoro::Task<void> ManageItemScreen::load(QPointer<ManageItemScreen> self)
{
    if (!self)
        co_return;
    PosState& state = self->m_state;
    self->setLoading(true);
    // Stays empty if loading throws, which is how the code below tells failure from success. All
    // lists arrive together in one value, so a failure never leaves some of them new and others
    // old.
    std::optional<CatalogueAdmin::ItemLists> lists;
    QString failure;
    try {
        lists = co_await CatalogueAdmin::loadItemLists(state);
    } catch (const std::exception& error) {
        failure = CatalogueAdmin::failureText(error);
    }
    // The screen may have been destroyed or closed during the wait. Both are checked before any
    // member is touched, and the exception text is held in `failure` until then, so a closed
    // screen raises no toast.
    if (!self || !self->isShown())
        co_return;
    if (lists) {
        self->m_categories = lists->categories;
        self->m_products = lists->products;
        self->m_groups = lists->sharedGroups;
        self->m_productIdsWithSizes = lists->productIdsWithSizes;
    } else {
        ToastService::error(QStringLiteral("Failed to load data: ") + failure);
    }
    self->m_loading = false;
    if (lists) {
        self->rebuildItemRows();
        self->rebuildGroupRows();
    }
    // After a failure no rows are rebuilt, so this call is what takes the spinner away and brings
    // the earlier lists back.
    self->showState();
}

QCoro::Task<void> ManageItemScreen::afterChange(QPointer<ManageItemScreen> self, PosState& state)
{
    // The state is a parameter of its own so that the menu is refreshed even if the screen has
    // gone by now. Only the reload of the lists depends on self.
    co_await state.refreshMenuData();
    if (self)
        co_await load(self);
}

QCoro::Task<void> ManageItemScreen::openItemEditor(QPointer<ManageItemScreen> self, std::optional<Product> product)
{
    if (!self)
        co_return;
    ItemEditorContext context;
    context.products = self->m_products;
    context.categories = self->m_categories;
    context.sharedGroups = self->m_groups;
    // The dialog gets callbacks that hold the QPointer, not a plain pointer, so a call made after
    // the screen's destruction does nothing. The lists above are copies, which a reload of the
    // screen does not alter.
    context.setBusy = [self](bool busy) {
        if (self)
            self->setLoading(busy);
    };
    context.reloadList = [self]() { return ManageItemScreen::load(self); };
    co_await ItemEditorDialog::showItemDialog(self, self->m_state, std::move(context), std::move(product));
}

QCoro::Task<bool> ManageItemScreen::confirmDelete(QPointer<ManageItemScreen> self, QString titleKey, QString name,
                                                  QString dialogName)
{
    if (!self)
        co_return false;
    const ConfirmDialog::Texts texts{AppIcons::Kind::trash, ::tr(titleKey),
                                     ::tr(QStringLiteral("delete")) + QStringLiteral(" \"") + name
                                         + QStringLiteral("\"?"),
                                     ::tr(QStringLiteral("delete")), dialogName};
    const bool confirmed = co_await ConfirmDialog::ask(self, self->m_state.settings().isDarkMode, texts);
    // A yes counts only if the screen still exists. The callers rely on this: after true they use
    // self->m_state without a test of their own.
    co_return confirmed&& self;
}

QCoro::Task<bool> ManageItemScreen::runChange(QPointer<ManageItemScreen> self,
                                              std::function<QCoro::Task<void>()> change, QString success,
                                              QString failurePrefix)
{
    // The change runs even when the screen is gone; self matters only for the busy flag and the
    // toasts. `change` is held by value in the coroutine frame, so its captures live until the
    // awaited task has finished.
    if (self)
        self->setLoading(true);
    std::optional<QString> failure;
    try {
        co_await change();
    } catch (const std::exception& error) {
        failure = CatalogueAdmin::failureText(error);
    }
    if (failure) {
        if (self && self->isShown())
            ToastService::error(failurePrefix + *failure);
        if (self)
            self->setLoading(false);
        co_return false;
    }
    if (self && self->isShown())
        ToastService::success(success);
    // The busy flag is still on here, so a caller that receives true must go on to afterChange(),
    // whose load() clears it.
    co_return true;
}

QCoro::Task<void> ManageItemScreen::confirmDeleteItem(QPointer<ManageItemScreen> self, Product product)
{
    QString titleKey = QStringLiteral("delete_item");
    QString dialogName = QStringLiteral("deleteItem");
    const bool confirmed = co_await confirmDelete(self, std::move(titleKey), product.name, std::move(dialogName));
    if (!confirmed)
        co_return;
    // The reference is taken while self is known to exist, because afterChange() needs the state
    // after another suspension, when self may be null.
    PosState& state = self->m_state;
    // Built first: this compiler keeps no temporary of the awaited call alive across the suspension.
    PosState* store = &state;
    const int id = product.id;
    std::function<QCoro::Task<void>()> change = [store, id] { return CatalogueAdmin::deleteItem(*store, id); };
    QString success = ::tr(QStringLiteral("item_deleted_success"));
    QString failurePrefix = ::tr(QStringLiteral("delete_failed")) + QLatin1Char(' ');
    const bool deleted = co_await runChange(self, std::move(change), std::move(success), std::move(failurePrefix));
    if (deleted)
        co_await afterChange(self, state);
}

QCoro::Task<void> ManageItemScreen::showGroupDialog(QPointer<ManageItemScreen> self,
                                                    std::optional<ProductModifierGroup> group)
{
    if (!self)
        co_return;
    PosState& state = self->m_state;
    // Must be decided before `group` is moved into the dialog call below. With a group the text
    // speaks of an update, without one of a creation.
    const QString success =
        group ? QStringLiteral("Shared modifier updated") : QStringLiteral("Shared modifier created");
    PosState* store = &state;
    // The dialog receives the saving step as a function and awaits the bool of runChange(). The
    // empty prefix means a failure toast shows the error text alone.
    SharedGroupDialog::Submit submit = [self, store, success](ProductModifierGroup sent, int categoryId) {
        std::function<QCoro::Task<void>()> change = [store, sent, categoryId] {
            return CatalogueAdmin::saveSharedGroup(*store, sent, categoryId);
        };
        return runChange(self, std::move(change), success, QString());
    };
    QList<Product> products = self->m_products;
    QList<Category> categories = self->m_categories;
    const bool saved = co_await SharedGroupDialog::show(self, state, std::move(group), std::move(products),
                                                        std::move(categories), std::move(submit));
    if (saved)
        co_await afterChange(self, state);
}

QCoro::Task<void> ManageItemScreen::confirmDeleteGroup(QPointer<ManageItemScreen> self, ProductModifierGroup group)
{
    QString titleKey = QStringLiteral("delete_shared_modifier");
    QString dialogName = QStringLiteral("deleteGroup");
    const bool confirmed = co_await confirmDelete(self, std::move(titleKey), group.name, std::move(dialogName));
    if (!confirmed)
        co_return;
    PosState& state = self->m_state;
    PosState* store = &state;
    const QString id = group.id;
    std::function<QCoro::Task<void>()> change = [store, id] { return CatalogueAdmin::deleteSharedGroup(*store, id); };
    QString success = QStringLiteral("Shared modifier deleted");
    const bool deleted = co_await runChange(self, std::move(change), std::move(success), QString());
    if (deleted)
        co_await afterChange(self, state);
}

bool ManageItemScreen::rejectByKey()
{
    // Going through the button keeps the key and the click on one path, which ends in done().
    m_back->click();
    return true;
}
