/*
 * Shows a modal entry for the product search and turns the way it was closed into a new search
 * text or no change. Each edit runs refresh, which counts the matching products and decides which
 * clear controls are visible. The buttons and the Return key end the dialog through done(), whose
 * value is a string, a marker or nothing. ask() waits for that value and has Outcome translate it,
 * so callers deal only with an optional string.
 */
#include "screens/sale/product_search_dialog.h"

#include "l10n/app_localizations.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int dialogWidth = 420;
constexpr int inputHeight = 52;
constexpr int markSize = 18; // the input's clear mark
} // namespace

// The stored type is compared exactly, because QVariant converts many types to QString and a
// looser test could take another result for typed text. A result of neither type, such as the
// empty one from a plain done(), falls through to the default, keep.
ProductSearchDialog::Outcome ProductSearchDialog::Outcome::of(const QVariant& result)
{
    if (result.metaType() == QMetaType::fromType<QString>())
        return {Kind::apply, result.toString()};
    if (result.metaType() == QMetaType::fromType<Marker>())
        return {Kind::clear, QString()};
    return {};
}

// An empty string and no value mean different things here: clear answers a present but empty
// QString, keep answers nullopt. Callers must test the optional itself and not whether the text is
// empty.
std::optional<QString> ProductSearchDialog::Outcome::typedQuery() const
{
    switch (kind) {
    case Kind::apply: return text;
    case Kind::clear: return QString();
    case Kind::keep: break;
    }
    return std::nullopt;
}

// The order of the builders is the order on screen. The count label comes after the entry, and
// refresh() must stay last because it uses the entry, its clear mark, the count label and the
// clear button.
ProductSearchDialog::ProductSearchDialog(PosState& state, const QString& typedQuery, bool searchApplied,
                                         QWidget* parent)
    : ModalDialog(parent), m_state(state), m_searchApplied(searchApplied)
{
    setObjectName(QStringLiteral("productSearchDialog"));
    // Lets a background set through a style sheet be painted on a custom widget.
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    Look::box(this, theme, &AppTheme::card, &AppTheme::cardBorder, 1, AppTheme::Radius::tile);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppTheme::Space::block, AppTheme::Space::block, AppTheme::Space::block,
                               AppTheme::Space::block);
    layout->setSpacing(0);
    layout->addLayout(buildHeader(theme));
    layout->addSpacing(AppTheme::Space::section);
    layout->addWidget(buildInput(typedQuery, theme));
    layout->addSpacing(AppTheme::Space::lg);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("searchCount"));
    Look::text(m_count, theme, AppTheme::Type::label, &AppTheme::textSecondary, AppTheme::Weight::medium);
    layout->addWidget(m_count);
    layout->addSpacing(AppTheme::Space::block);
    layout->addLayout(buildButtons(theme));

    // Focus given to the dialog lands in the entry, so typing can start at once.
    setFocusProxy(m_input);
    refresh();
}

// The search tile, the title and the close mark.
QLayout* ProductSearchDialog::buildHeader(const AppTheme& theme)
{
    // The close mark calls done() without a value, which Outcome reads as leaving the search
    // alone, just like the cancel button.
    QHBoxLayout* header = DialogTitleRow::create(
        this, ::tr(QStringLiteral("search_products_title")), QStringLiteral("searchDialogClose"), theme,
        AppTheme::Type::heading, [this] { done(); }, AppTheme::Size::touch);
    header->setSpacing(AppTheme::Space::xl);
    auto* tile = new QLabel(this);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(AppIcons::pixmap(AppIcons::Kind::search, AppTheme::Size::icon, theme.accent));
    // A fill of its own: the dialog around it clears its labels.
    Look::fill(tile, theme.brandSoft, AppTheme::Radius::control);
    header->insertWidget(0, tile);
    return header;
}

// The entry with its search mark and clear mark; every edit recounts, Return applies.
QWidget* ProductSearchDialog::buildInput(const QString& typedQuery, const AppTheme& theme)
{
    // The starting text is passed in before textChanged is connected, so refresh() cannot run
    // while the count label and the clear button do not exist yet.
    m_input = new QLineEdit(typedQuery, this);
    m_input->setObjectName(QStringLiteral("searchInput"));
    m_input->setPlaceholderText(::tr(QStringLiteral("enter_product_search")));
    Look::lineEdit(m_input, theme, AppTheme::Type::bodyStrong, inputHeight);
    QPalette palette = m_input->palette();
    palette.setColor(QPalette::PlaceholderText, theme.textMuted);
    m_input->setPalette(palette);
    // The search mark and the clear mark sit inside the entry, clear of its text.
    auto* inside = new QHBoxLayout(m_input);
    inside->setContentsMargins(AppTheme::Space::xxl, 0, 0, 0);
    inside->setSpacing(0);
    auto* mark = new QLabel(m_input);
    mark->setPixmap(AppIcons::pixmap(AppIcons::Kind::search, 20, theme.accent));
    // A tap on the icon passes through to the entry beneath and places the cursor.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(mark);
    inside->addStretch();
    m_inputClear = new QToolButton(m_input);
    m_inputClear->setObjectName(QStringLiteral("searchInputClear"));
    m_inputClear->setCursor(Qt::PointingHandCursor);
    // Tapping the mark leaves the focus in the entry, so typing can go on after the text is
    // cleared.
    m_inputClear->setFocusPolicy(Qt::NoFocus);
    m_inputClear->setFixedSize(AppTheme::Size::touch, inputHeight - 4);
    m_inputClear->setIconSize(QSize(markSize, markSize));
    m_inputClear->setIcon(AppIcons::pixmap(AppIcons::Kind::cancelCircle, markSize, theme.textSecondary));
    Look::quietGlyph(m_inputClear, theme, &AppTheme::textSecondary, &AppTheme::title, AppTheme::Type::body);
    inside->addWidget(m_inputClear);
    // Keeps the typed text from running under the two marks. The 20 is the width of the search
    // icon above; change both together.
    m_input->setTextMargins(20 + AppTheme::Space::lg, 0, AppTheme::Size::touch - AppTheme::Space::xxl, 0);
    // Clearing the entry also fires textChanged, so the count and the visibility of both clear
    // controls follow through refresh().
    connect(m_inputClear, &QToolButton::clicked, m_input, &QLineEdit::clear);
    connect(m_input, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_input, &QLineEdit::returnPressed, this, [this] { apply(); });
    return m_input;
}

// Clear search, cancel and apply, at the right.
QLayout* ProductSearchDialog::buildButtons(const AppTheme& theme)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(AppTheme::Space::md);
    buttons->addStretch();
    m_clearSearch = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("clear_search"))), this);
    m_clearSearch->setObjectName(QStringLiteral("searchClear"));
    m_clearSearch->setCursor(Qt::PointingHandCursor);
    Look::textButton(m_clearSearch, theme, &AppTheme::dangerInk, AppTheme::Size::touch, AppTheme::Type::body);
    // A marker of its own type tells removing the search apart from closing without a change,
    // which carries no value.
    connect(m_clearSearch, &QPushButton::clicked, this, [this] { done(QVariant::fromValue(Marker::clear)); });
    buttons->addWidget(m_clearSearch);
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("searchCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::textButton(cancel, theme, &AppTheme::textSecondary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel);
    auto* applyButton = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("apply_search"))), this);
    applyButton->setObjectName(QStringLiteral("searchApply"));
    applyButton->setCursor(Qt::PointingHandCursor);
    Look::button(applyButton, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    buttons->addWidget(applyButton);
    return buttons;
}

// The width is fixed, while the height follows from what the layout holds.
QSize ProductSearchDialog::sizeHint() const { return {dialogWidth, layout()->totalSizeHint().height()}; }

QString ProductSearchDialog::countText() const { return m_count->text(); }

// Goes through the whole product list at each edit. The lower-case copy serves only the matching:
// for "  Latte " it counts matches of "latte", while apply() hands over "Latte".
void ProductSearchDialog::refresh()
{
    const QString text = m_input->text();
    const QString query = text.trimmed().toLower();
    const QList<Product>& products = m_state.catalogue().products;
    qsizetype count = products.size();
    // Input of nothing but spaces trims to an empty query, so the total of all products is shown,
    // as for an empty entry.
    if (!query.isEmpty())
        count = std::count_if(products.begin(), products.end(),
                              [&](const Product& p) { return Catalogue::matchesSearch(p, query); });
    const QString key =
        query.isEmpty() ? QStringLiteral("total_products_available") : QStringLiteral("products_found_count");
    const QString line = AppLocalizations::fill(::tr(key), {{QStringLiteral("count"), QString::number(count)}});
    m_count->setText(line);
    // Tests the untrimmed text, so that an entry holding only spaces can still be cleared.
    m_inputClear->setVisible(!text.isEmpty());
    // While a search is applied the button stays even when the entry has been emptied, since there
    // is still something to remove.
    m_clearSearch->setVisible(m_searchApplied || !text.isEmpty());
}

// An empty entry may be applied too: it ends as an apply with "", which typedQuery() passes on as
// a present, empty string, the same answer as clearing.
void ProductSearchDialog::apply() { done(m_input->text().trimmed()); }

// The dialog keeps a reference to `state`, which must outlive it. After the wait only the result
// is used, so neither the anchor nor the typed text is needed any more.
QCoro::Task<std::optional<QString>> ProductSearchDialog::ask(QWidget* anchor, PosState& state,
                                                             const QString& typedQuery, bool searchApplied)
{
    LayerStack* stack = LayerStack::of(anchor);
    // With no layer stack for the anchor nothing can be opened, and the caller gets the same
    // answer as for a dialog closed without a change.
    if (!stack)
        co_return std::nullopt;
    auto* dialog = new ProductSearchDialog(state, typedQuery, searchApplied);
    const QVariant result = co_await stack->openModal(dialog, true);
    co_return Outcome::of(result).typedQuery();
}
