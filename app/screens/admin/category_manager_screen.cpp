/*
 * Lists the categories as cards, narrowed by branch, with buttons to add, edit and delete. The
 * view is rebuilt rather than patched: m_loading, m_categories, m_branches and m_branchFilter hold
 * the state, and after a change rebuild() has fillBody() draw the spinner, the empty message or
 * the cards from them. Loading, editing and deleting are coroutines that hold the screen by
 * QPointer, since it can close while they wait. A successful write goes on to reloadAfterWrite(),
 * which refreshes the menu data first and then reads the list again through loadData().
 */
#include "screens/admin/category_manager_screen.h"

#include "l10n/app_localizations.h"
#include "screens/admin/category_dialog.h"
#include "screens/common/admin_top_bar.h"
#include "screens/common/drawer_menu.h"
#include "services/api_service.h"
#include "services/picture_loader.h"
#include "shell/toast_service.h"
#include "state/catalogue/catalogue_admin_items.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
constexpr int kThumb = 40;

// A category's picture, 40 px square: the picture once loaded, else a folder on a plain plate.
class CategoryThumb : public QWidget {
public:
    CategoryThumb(const AppTheme& theme, QString address, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_address(std::move(address))
    {
        setFixedSize(kThumb, kThumb);
        // Nothing to wait for without an address: paintEvent() draws the folder and no signal is
        // needed.
        if (m_address.isEmpty())
            return;
        PictureLoader& loader = PictureLoader::instance();
        // The loader is shared by all thumbs and its signals name the picture by address, so each
        // thumb reacts only to its own. The picture is not passed along; paintEvent() fetches it
        // from the loader.
        auto redraw = [this](const QString& address) {
            if (address == m_address)
                update();
        };
        // With `this` as the context, Qt drops both connections when the thumb is destroyed, so
        // the loader cannot call into a dead widget.
        connect(&loader, &PictureLoader::pictureReady, this, redraw);
        connect(&loader, &PictureLoader::pictureFailed, this, redraw);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), T::Radius::small, T::Radius::small);
        p.setClipPath(clip);
        p.fillRect(rect(), m_theme.tilePlate);
        const QImage picture = m_address.isEmpty() ? QImage() : PictureLoader::instance().picture(m_address);
        if (!picture.isNull()) {
            // Fills the square and crops the overhang evenly, in device pixels. At a ratio of 2
            // the target is 80 by 80; a 200 by 100 picture becomes 160 by 80, and the source
            // rectangle starts at x = 40, y = 0 and is 80 by 80. Drawn onto the 40 by 40 logical
            // square, it keeps the full sharpness of the display.
            const QImage scaled =
                picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QRectF source((scaled.width() - width() * devicePixelRatioF()) / 2,
                                (scaled.height() - height() * devicePixelRatioF()) / 2, width() * devicePixelRatioF(),
                                height() * devicePixelRatioF());
            p.drawImage(QRectF(rect()), scaled, source);
            return;
        }
        const int icon = T::Size::icon;
        p.drawPixmap((width() - icon) / 2, (height() - icon) / 2,
                     AppIcons::pixmap(AppIcons::Kind::folder, icon, m_theme.textMuted));
    }

private:
    // Only a reference, so the theme has to outlive the thumb.
    const AppTheme& m_theme;
    QString m_address;
};

// Makes the button but neither places nor connects it; the caller does both. The category's id
// goes into `name`, which keeps the object names apart between cards.
QToolButton* cardButton(const QString& name, AppIcons::Kind icon, const QColor& ink, const AppTheme& theme,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(T::Size::icon, T::Size::icon));
    button->setIcon(AppIcons::pixmap(icon, T::Size::icon, ink));
    Look::roundIconButton(button, theme, &AppTheme::card, &AppTheme::outline, &AppTheme::hover, T::Size::touch);
    return button;
}
} // namespace

ManageCategoryScreen::ManageCategoryScreen(PosState& state, QWidget* parent)
    : AdminPage(state, QStringLiteral("categoryManager"), QStringLiteral("manage_categories"), parent)
{
    connect(bar(), &AdminTopBar::backPressed, this, [this] { done(); });
    // The add button stays available while the list loads.
    QToolButton* add =
        bar()->addButton(QStringLiteral("categoryManagerAdd"), AppIcons::Kind::plus, QStringLiteral("categories"));
    connect(add, &QToolButton::clicked, this, [this] { showCategoryDialog(this, std::nullopt); });
    rebuild();
    // Runs at once up to its first wait, so the spinner is already in place when the constructor
    // returns.
    loadData(this);
}

// The entry carries open() as a function pointer, so no screen is built until the entry is used.
void ManageCategoryScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::categories,
                          QStringLiteral("drawerManageCategories"),
                          AppIcons::Kind::folder,
                          QStringLiteral("manage_categories"),
                          false,
                          false,
                          QStringLiteral("manage_items"),
                          {},
                          &ManageCategoryScreen::open});
}

QCoro::Task<void> ManageCategoryScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new ManageCategoryScreen(state), false);
}

// An empty m_branchFilter stands for all branches.
QList<Category> ManageCategoryScreen::displayCategories() const
{
    return CategoryAdmin::shownUnder(m_categories, m_branchFilter);
}

// Entry 0 is "all" with the full count, and entry i + 1 belongs to branches[i]; buildFilterBar()
// pairs texts with ids by that position. Five categories, three of them counted for a branch
// North, give "(5)" after the first text and "North (3)" after it.
QStringList ManageCategoryScreen::filterEntries(const QList<Category>& categories,
                                                const QList<CategoryAdmin::Branch>& branches)
{
    auto counted = [](const QString& text, qsizetype n) {
        return text + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    };
    QStringList entries{counted(::tr(QStringLiteral("all_branches")), categories.size())};
    for (const CategoryAdmin::Branch& branch : branches)
        entries << counted(CategoryAdmin::branchLabel(branch), CategoryAdmin::countFor(categories, branch.id));
    return entries;
}

void ManageCategoryScreen::setLoading(bool loading)
{
    // Only the step from idle to loading sets the start time. A delete calls setLoading(true)
    // here, again in reloadAfterWrite() and again in loadData(), and the user still sees one wait
    // measured from its beginning.
    if (loading && !m_loading)
        m_loadingSince = SlowWaitLine::sinceNow();
    m_loading = loading;
    rebuild();
}

// Loading comes before everything else: while it lasts neither cards nor filter are drawn, even if
// an earlier list is still held, so no card can be edited or deleted during a reload or a delete.
void ManageCategoryScreen::fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme)
{
    if (m_loading) {
        auto* spinner = new BusySpinner(36, theme.accent, holder);
        spinner->setObjectName(QStringLiteral("categoryManagerBusy"));
        // One part of the spare height above and two below place the spinner about a third of the
        // way down; the empty message further on uses the same split.
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* slow = SlowWaitLine::underSpinner(theme, m_loadingSince, holder);
        column->addWidget(slow);
        column->addStretch(2);
        return;
    }
    // Added before the test for an empty list, so a branch without categories can still be swapped
    // for another.
    if (!m_branches.isEmpty())
        column->addWidget(buildFilterBar(holder));
    const QList<Category> shown = displayCategories();
    if (shown.isEmpty()) {
        QLabel* none =
            textLabel(::tr(QStringLiteral("no_categories_found")), T::Type::bodyStrong, theme, &AppTheme::textSecondary,
                      T::Weight::medium, holder, QStringLiteral("noCategoriesFound"));
        none->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(none);
        column->addStretch(2);
        return;
    }
    for (const Category& category : shown)
        column->addWidget(buildCard(category, holder));
    column->addStretch(1);
}

QWidget* ManageCategoryScreen::buildFilterBar(QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("branchFilterBar"));
    Look::box(bar, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::control);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(T::Space::section, T::Space::md, T::Space::md, T::Space::md);
    row->setSpacing(T::Space::md);
    auto* icon = new QLabel(bar);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::storefront, T::Size::icon, theme.accent));
    row->addWidget(icon);
    row->addWidget(textLabel(::tr(QStringLiteral("filter_by_branch")) + QLatin1Char(':'), T::Type::body, theme,
                             &AppTheme::title, T::Weight::semiBold, bar));
    auto* list = new ChoiceBox(bar);
    list->setObjectName(QStringLiteral("branchFilter"));
    list->setMinimumHeight(T::Size::touch);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Look::dropDown(list, theme, T::Type::body);
    list->setArrowColor(theme.textSecondary);
    // Counted over m_categories and not over the filtered list, so the numbers stay the same
    // whichever branch is chosen.
    const QStringList entries = filterEntries(m_categories, m_branches);
    list->addItem(entries.first(), QVariant());
    for (qsizetype i = 0; i < m_branches.size(); ++i)
        list->addItem(entries[i + 1], m_branches[i].id);
    if (m_branchFilter) {
        // A branch gone from the list since it was chosen stays chosen, named by its id.
        if (list->findData(*m_branchFilter) < 0)
            list->addItem(QStringLiteral("Branch ") + QString::number(*m_branchFilter), *m_branchFilter);
        list->setCurrentIndex(list->findData(*m_branchFilter));
    }
    // activated() is emitted for a choice by the user and not for setCurrentIndex(), so restoring
    // the selection above cannot start another rebuild. The choice has to be in m_branchFilter
    // before rebuild(), because the new box takes its selection from there.
    connect(list, &QComboBox::activated, this, [this, list](int index) {
        const QVariant id = list->itemData(index);
        m_branchFilter = id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
        rebuild();
    });
    row->addWidget(list, 1);
    return bar;
}

QWidget* ManageCategoryScreen::buildCard(const Category& category, QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* card = new QFrame(parent);
    const QString cardName = QStringLiteral("categoryCard%1").arg(category.id);
    card->setObjectName(cardName);
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::control);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(T::Space::section, T::Space::md, T::Space::md, T::Space::md);
    row->setSpacing(T::Space::xl);
    // An empty address is passed on as empty instead of being resolved, so that the thumb shows
    // its folder.
    const QString address = category.imageUrl.isEmpty() ? QString() : m_state.api().resolveImageUrl(category.imageUrl);
    row->addWidget(new CategoryThumb(theme, address, card), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    // The label is rich text for the sake of the strike-through on inactive names, so the name
    // must be escaped; otherwise an angle bracket or an ampersand in it would be read as markup.
    const QString escaped = category.name.toHtmlEscaped();
    QLabel* name = textLabel(category.isActive ? escaped : QStringLiteral("<s>") + escaped + QStringLiteral("</s>"),
                             T::Type::bodyStrong, theme, category.isActive ? &AppTheme::title : &AppTheme::textMuted,
                             T::Weight::bold, card, QStringLiteral("categoryName%1").arg(category.id));
    // Set outright because an active name carries no tags: Qt's own detection could take it for
    // plain text and show the escapes as typed.
    name->setTextFormat(Qt::RichText);
    name->setWordWrap(true);
    head->addWidget(name, 1);
    if (!category.isActive) {
        QLabel* badge = textLabel(::tr(QStringLiteral("inactive")), T::Type::caption, theme, &AppTheme::onBrand,
                                  T::Weight::bold, card);
        Look::chipLabel(badge, theme, &AppTheme::onBrand, &AppTheme::danger, T::Type::caption, T::Weight::bold,
                        T::Radius::small, T::Space::xxs, T::Space::md);
        head->addWidget(badge, 0, Qt::AlignVCenter);
    }
    texts->addLayout(head);
    QString ids = QStringLiteral("ID: ") + QString::number(category.id);
    if (category.parentCategoryId)
        ids += QStringLiteral(" \u2022 Parent ID: ") + QString::number(*category.parentCategoryId);
    texts->addWidget(textLabel(ids, T::Type::small, theme, &AppTheme::textSecondary, T::Weight::regular, card));

    // Left out when no branches are known, just like the filter bar.
    if (!m_branches.isEmpty()) {
        auto* badges = new QWidget(card);
        badges->setObjectName(QStringLiteral("categoryBranches%1").arg(category.id));
        auto* flow = new FlowLayout(badges, T::Space::xs, T::Space::xs);
        flow->setContentsMargins(0, T::Space::xxs, 0, 0);
        auto badge = [&](const QString& text) {
            QLabel* label = new QLabel(text, badges);
            Look::chipLabel(label, theme, &AppTheme::accent, &AppTheme::brandSoft, T::Type::caption,
                            T::Weight::semiBold, T::Radius::small, T::Space::xxs, T::Space::md);
            flow->addWidget(label);
        };
        // An empty list means the category applies everywhere, so it gets a badge of its own
        // rather than none.
        if (category.branchIds.isEmpty())
            badge(::tr(QStringLiteral("all_branches")));
        // The id text is the fallback: id 7 shows as "Branch #7" when no branch in the list has
        // that id or when its name is empty.
        for (int id : category.branchIds) {
            QString text = QStringLiteral("Branch #") + QString::number(id);
            for (const CategoryAdmin::Branch& branch : m_branches)
                if (branch.id == id && !branch.name.isEmpty())
                    text = branch.name;
            badge(text);
        }
        texts->addWidget(badges);
    }
    row->addLayout(texts, 1);

    QToolButton* edit =
        cardButton(QStringLiteral("editCategory%1").arg(category.id), AppIcons::Kind::edit, theme.accent, theme, card);
    // The category is captured by value, because loadData() replaces m_categories and a reference
    // into the old list would then dangle.
    connect(edit, &QToolButton::clicked, this, [this, category] { showCategoryDialog(this, category); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    QToolButton* remove = cardButton(QStringLiteral("deleteCategory%1").arg(category.id), AppIcons::Kind::trash,
                                     theme.danger, theme, card);
    connect(remove, &QToolButton::clicked, this, [this, category] { confirmDelete(this, category); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}

// Reads categories and branches together and replaces both only on success. After a failure the
// earlier lists stay, so the screen goes back to what it showed before, with a message.
QCoro::Task<void> ManageCategoryScreen::loadData(QPointer<ManageCategoryScreen> self)
{
    if (!self)
        co_return;
    self->setLoading(true);
    PosState& state = self->m_state;
    std::optional<CategoryAdmin::Listing> listing;
    QString failure;
    try {
        listing = co_await CategoryAdmin::load(state);
    } catch (const std::exception& error) {
        // Only the text is kept here, since the exception ends with this block and the message
        // waits for the test that the screen still exists.
        failure = CatalogueAdmin::failureText(error);
    }
    if (!self)
        co_return;
    if (listing) {
        self->m_categories = listing->categories;
        self->m_branches = listing->branches;
    } else {
        // Fixed text, then the failure: a refusal as the client raised it (this read keeps no
        // reason), a failed exchange in the cashier's language.
        ToastService::error(QStringLiteral("Failed to load categories: ") + failure);
    }
    // Comes after the lists are replaced, because it rebuilds the body from them.
    self->setLoading(false);
    // Emitted after a failed load as well, so it tells that the loading ended and not that it
    // succeeded.
    emit self->loaded();
}

// `self` is not tested between the two waits, as loadData() returns by itself when the screen is
// gone. The menu data is refreshed even if the screen closes meanwhile.
QCoro::Task<void> ManageCategoryScreen::reloadAfterWrite(QPointer<ManageCategoryScreen> self)
{
    if (!self)
        co_return;
    self->setLoading(true);
    PosState& state = self->m_state;
    co_await state.refreshMenuData();
    co_await loadData(self);
}

// Without a category the dialog adds, with one it edits. Leaving the dialog unsaved changes
// nothing here and skips the reload. A screen that vanished meanwhile is caught inside
// reloadAfterWrite().
QCoro::Task<void> ManageCategoryScreen::showCategoryDialog(QPointer<ManageCategoryScreen> self,
                                                           std::optional<Category> category)
{
    if (!self)
        co_return;
    const bool saved =
        co_await CategoryDialog::open(self, self->m_state, self->m_categories, self->m_branches, category);
    if (saved)
        co_await reloadAfterWrite(self);
}

// The category is a copy, so its id and name stay valid however long the question is open. After
// each wait the screen is tested again before it is touched.
QCoro::Task<void> ManageCategoryScreen::confirmDelete(QPointer<ManageCategoryScreen> self, Category category)
{
    if (!self)
        co_return;
    PosState& state = self->m_state;
    const ConfirmDialog::Texts texts{AppIcons::Kind::trash, ::tr(QStringLiteral("delete_category")),
                                     ::tr(QStringLiteral("delete")) + QStringLiteral(" \"") + category.name
                                         + QStringLiteral("\"?"),
                                     ::tr(QStringLiteral("delete")), QStringLiteral("deleteCategory")};
    const bool confirmed = co_await ConfirmDialog::ask(self, state.settings().isDarkMode, texts);
    if (!confirmed || !self)
        co_return;
    // Puts the spinner in place of the cards, so the delete button cannot be tapped a second time
    // while the request runs.
    self->setLoading(true);
    QString failure;
    try {
        co_await CategoryAdmin::remove(state, category.id);
    } catch (const std::exception& error) {
        failure = CatalogueAdmin::failureText(error);
    }
    if (!self)
        co_return;
    // Empty text stands for success here, so this relies on failureText() returning some text for
    // each exception.
    if (!failure.isEmpty()) {
        ToastService::error(::tr(QStringLiteral("delete_failed")) + QLatin1Char(' ') + failure);
        // Nothing was removed, so the lists are still right and showing the cards again is enough.
        // On success m_loading stays set instead, and loadData() ends the spinner after the
        // reload.
        self->setLoading(false);
        co_return;
    }
    ToastService::success(::tr(QStringLiteral("category_deleted_success")));
    co_await reloadAfterWrite(self);
}
