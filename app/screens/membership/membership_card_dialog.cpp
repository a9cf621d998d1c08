/*
 * Finds membership cards by text or by a scanned card, lists them, and shows the chosen card with
 * its ledger and actions. The widgets hold no state: code sets the members and calls rebuild(),
 * which makes the content anew from them. A search that finds a card ends in selectCard(), which
 * reads the ledger, and runAction() ends by searching again when something changed. These steps
 * are coroutines during which the dialog may be closed, so those that go on afterwards keep a
 * QPointer to it and test that before touching members again.
 */
#include "screens/membership/membership_card_dialog.h"

#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "screens/common/drawer_menu.h"
#include "screens/membership/card_dialog_parts.h"
#include "screens/membership/card_scan_prompts.h"
#include "screens/membership/membership_actions.h"
#include "services/rfid_nfc_service.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int listWidth = 280;
constexpr int searchDialogWidth = 400;
// runAction() takes these as a plain int, since the enum is private to this file. Four of the
// names are also functions in MembershipActions, so calls to those have to be qualified.
enum Action { addCustomer, registerCard, editCard, topUp, withdraw };

// Looked up again by each builder, so a change of dark mode reaches the dialog at its next
// rebuild.
const AppTheme& themeOf(const PosState& state) { return AppTheme::forMode(state.settings().isDarkMode); }

// Falls back to the translated customer_number text, with the id filled in, when the card carries
// no name. A name that is present but empty is shown as it is.
QString holderText(const MembershipCard& card)
{
    return card.customerName.value_or(AppLocalizations::fill(
        ::tr(QStringLiteral("customer_number")), {{QStringLiteral("id"), QString::number(card.customerId)}}));
}

// Expiry outranks the stored status: a card stored as active for which isExpired() holds reads as
// expired.
QString badgeText(const MembershipCard& card)
{
    return SaleCompletion::shownCardStatus(card.isExpired() ? StoredWord<CardStatus>(CardStatus::expired)
                                                            : card.status);
}

// `good` only picks the chip's colour, and the callers decide it differently: a list tile asks for
// an active, unexpired card, the card panel asks canTransact().
QLabel* badge(const QString& text, bool good, const AppTheme& theme, QWidget* parent, const QString& name)
{
    auto* b = new QLabel(text, parent);
    b->setObjectName(name);
    const QColor ink = good ? theme.statusFree : theme.statusOccupied;
    Look::chipLabel(b, theme.onBrand, ink, AppTheme::Type::caption, AppTheme::Weight::bold, AppTheme::Radius::small,
                    AppTheme::Space::xxs, AppTheme::Space::sm);
    return b;
}

// A search dialog of two fields: the card, and its holder.
class CardSearchDialog : public ModalDialog {
public:
    // The joined text of the last search is not split again; all of it goes into the card field.
    // After a search for "0012" and "Ann" the dialog reopens with "0012 Ann" as the card and an
    // empty holder.
    CardSearchDialog(const AppTheme& theme, const QString& prefill)
    {
        QVBoxLayout* layout = CardDialogParts::formColumn(this, QStringLiteral("cardSearchDialog"), theme);
        auto* head = new QHBoxLayout;
        auto* mark = new QLabel(this);
        mark->setPixmap(AppIcons::pixmap(AppIcons::Kind::search, AppTheme::Size::icon, theme.accent));
        head->addWidget(mark);
        head->addWidget(textLabel(::tr(QStringLiteral("search_membership_cards")), AppTheme::Type::heading, theme,
                                  &AppTheme::title, AppTheme::Weight::bold, this),
                        1);
        layout->addLayout(head);
        // Builds one headed field and returns it for a member to keep. It captures by reference
        // because it runs only within the constructor; the returnPressed handler outlives that and
        // so captures just `this`. Enter in either field applies the search.
        const auto field = [&](const QString& heading, const QString& hint, const QString& name, AppIcons::Kind icon) {
            layout->addSpacing(AppTheme::Space::xs);
            layout->addWidget(textLabel(heading, AppTheme::Type::label, theme, &AppTheme::textSecondary,
                                        AppTheme::Weight::semiBold, this));
            auto* edit = new QLineEdit(this);
            edit->setObjectName(name);
            edit->setPlaceholderText(hint);
            edit->addAction(AppIcons::pixmap(icon, 18, theme.textSecondary), QLineEdit::LeadingPosition);
            Look::lineEdit(edit, theme, AppTheme::Type::body, AppTheme::Size::touch);
            connect(edit, &QLineEdit::returnPressed, this, [this] { apply(); });
            layout->addWidget(edit);
            return edit;
        };
        m_card = field(::tr(QStringLiteral("card_information")), ::tr(QStringLiteral("eg_search_card_hint")),
                       QStringLiteral("cardSearchCard"), AppIcons::Kind::membershipCard);
        m_card->setText(prefill.trimmed());
        m_customer =
            field(::tr(QStringLiteral("customer_information")), ::tr(QStringLiteral("eg_customer_search_hint")),
                  QStringLiteral("cardSearchCustomer"), AppIcons::Kind::person);
        auto* note = textLabel(::tr(QStringLiteral("search_card_filter_hint")), AppTheme::Type::small, theme,
                               &AppTheme::textMuted, AppTheme::Weight::regular, this);
        note->setWordWrap(true);
        layout->addWidget(note);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(CardDialogParts::cancelButton(this, QStringLiteral("cardSearchCancel"), theme));
        QPushButton* go =
            CardDialogParts::touchButton(::tr(QStringLiteral("apply_search")), QStringLiteral("cardSearchApply"), theme,
                                         Look::Button::primary, AppIcons::Kind::search, theme.onPrimary, this);
        connect(go, &QPushButton::clicked, this, [this] { apply(); });
        row->addWidget(go);
        layout->addLayout(row);
        // Focus given to the dialog lands in the card field, ready for typing.
        setFocusProxy(m_card);
    }
    QSize sizeHint() const override { return CardDialogParts::formSize(this, searchDialogWidth); }

private:
    // The card text first, then the holder's, each trimmed, joined by one blank.
    void apply()
    {
        // Blank fields are left out, so " 0012 " with no holder gives "0012" without a trailing
        // blank. Two blank fields give an empty string, which showSearchDialog() still takes as an
        // answer and which clears the list.
        QStringList parts;
        for (const QLineEdit* edit : {m_card, m_customer})
            if (const QString part = edit->text().trimmed(); !part.isEmpty())
                parts << part;
        done(parts.join(QLatin1Char(' ')));
    }
    QLineEdit* m_card = nullptr;
    QLineEdit* m_customer = nullptr;
};
} // namespace

MembershipCardDialog::MembershipCardDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    m_root = CardDialogParts::dialogColumn(this, QStringLiteral("membershipCardDialog"), themeOf(state));
    m_root->setSpacing(0);
    RfidNfcService::instance()->holdCardTapsWhileOpen(this);
    // Adds the content to m_root, so it has to come after the column is made.
    rebuild();
}

MembershipCardDialog::~MembershipCardDialog() = default;

// Judged by the host's width and not the dialog's own, so the dialog's size, which depends on this
// answer, cannot change it.
bool MembershipCardDialog::compact() const { return hostSize().width() < compactBelow; }

QSize MembershipCardDialog::sizeHint() const
{
    // A compact host of 600 by 1000 gives 570 by 900. Otherwise width and height are decided
    // separately, a large side getting a fixed size and a smaller one 85% of the host: 1600 by
    // 1000 gives 900 by 650, and 1000 by 700 gives 850 by 595.
    const QSize host = hostSize();
    if (compact())
        return {int(host.width() * 0.95), int(host.height() * 0.9)};
    const int width = host.width() * 0.75 > 900 ? 900 : int(host.width() * 0.85);
    const int height = host.height() * 0.8 > 650 ? 650 : int(host.height() * 0.85);
    return {width, height};
}

// In a compact window the size is a share of the window, which the default margin would cut.
QRect MembershipCardDialog::placement(const QSize& area) const { return centredAt(area, sizeHint()); }

void MembershipCardDialog::resizeEvent(QResizeEvent* event)
{
    ModalDialog::resizeEvent(event);
    // Rebuilds only when the resize crosses the compact threshold; other resizes leave it to the
    // layouts to stretch what is there. rebuild() records the new mode in m_wasCompact, so the
    // next resize on the same side of the threshold does nothing here.
    if (compact() != m_wasCompact)
        rebuild();
}

// Two decimals and no grouping, whatever the locale: 1234.5 gives "$1234.50". A minus follows the
// dollar mark, so -5 gives "$-5.00".
QString MembershipCardDialog::dollars(double amount) { return QStringLiteral("$") + QString::number(amount, 'f', 2); }

std::optional<QString> MembershipCardDialog::cleanNotes(const MembershipTransaction& row)
{
    if (!row.notes)
        return std::nullopt;
    // Drops each " ()", an empty pair of brackets after a blank, so "Top up ()" becomes "Top up".
    // Notes holding nothing else come back as an empty string; nullopt stands for missing notes
    // alone. The copy is needed because remove() edits in place.
    return QString(*row.notes).remove(QStringLiteral(" ()")).trimmed();
}

void MembershipCardDialog::registerDrawerEntry()
{
    // The last argument ties the entry to the enableMembershipCard setting. It is a function of
    // the state, so the setting can be read when the entry is asked for and not just once here.
    DrawerMenu::addEntry(CardDialogParts::drawerEntry<MembershipCardDialog>(
        DrawerMenu::membershipCard, QStringLiteral("drawerMembershipCard"), AppIcons::Kind::membershipCard,
        QStringLiteral("membership_card"),
        [](const PosState& state) { return state.settings().enableMembershipCard; }));
}

QCoro::Task<void> MembershipCardDialog::open(QWidget* anchor, PosState& state)
{
    // Not a coroutine itself: it returns the task of openOver() for the caller to await.
    return CardDialogParts::openOver<MembershipCardDialog>(anchor, state);
}

// Replaces the content with one built from the members, so callers set those first. Anything held
// only in a widget, such as a scroll position, is lost.
void MembershipCardDialog::rebuild()
{
    // Set before any builder runs, as the builders read m_wasCompact and not compact().
    m_wasCompact = compact();
    // Buttons inside the old content, such as Back, lead here from their own clicked signal, so
    // the old widgets must not be deleted on the spot.
    CardDialogParts::retire(m_content);
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppTheme::Space::xl);
    layout->addWidget(buildHeader());
    auto* divider = new QWidget(m_content);
    divider->setFixedHeight(1);
    Look::fill(divider, themeOf(m_state), &AppTheme::divider);
    layout->addWidget(divider);
    layout->addWidget(buildTools());
    // A running search takes the place of list and detail alike; the header and the tools stay
    // usable above it.
    if (m_isSearching) {
        layout->addWidget(waitBox(40, QStringLiteral("cardSearchBusy"), m_searchSince, m_content), 1);
    } else if (m_wasCompact) {
        // A compact window shows one pane: the detail once a card is selected, else the list. A
        // wide one shows both, the list at a fixed width and the detail taking the rest.
        layout->addWidget(m_selected ? buildDetail() : buildList(), 1);
    } else {
        auto* body = new QHBoxLayout;
        body->setSpacing(AppTheme::Space::section);
        QWidget* list = buildList();
        list->setFixedWidth(listWidth);
        body->addWidget(list);
        body->addWidget(buildDetail(), 1);
        layout->addLayout(body, 1);
    }
    m_root->addWidget(m_content);
    // A child created under a parent already on screen stays hidden until it is shown, which is
    // the case for rebuilds after opening.
    m_content->show();
}

QWidget* MembershipCardDialog::buildHeader()
{
    const AppTheme& theme = themeOf(m_state);
    auto* header = new QWidget(m_content);
    QHBoxLayout* row =
        DialogTitleRow::marked(header, AppIcons::Kind::membershipCard, ::tr(QStringLiteral("membership_card")), theme);
    const QPointer<MembershipCardDialog> self(this);
    // Makes the click handler for one action. The task runAction() returns is dropped; QCoro
    // starts the coroutine at once and it runs on without an owner. The same holds for the other
    // handlers here that start a coroutine.
    const auto start = [self](int action) {
        return [self, action] {
            if (self)
                self->runAction(action);
        };
    };
    // Compact windows get round icon buttons, wide ones get text buttons. Both layouts use the
    // same object names, so a lookup by name finds the button in either.
    if (m_wasCompact) {
        for (const auto& [key, name, icon, action] :
             {std::tuple{QStringLiteral("add_customer"), QStringLiteral("cardAddCustomer"), AppIcons::Kind::person,
                         int(addCustomer)},
              std::tuple{QStringLiteral("register_card"), QStringLiteral("cardRegister"), AppIcons::Kind::plus,
                         int(registerCard)}}) {
            QToolButton* b = CardDialogParts::roundTool(header, name, ::tr(key), icon, theme.accent, theme);
            connect(b, &QToolButton::clicked, this, start(action));
            row->addWidget(b);
        }
    } else {
        auto* add = styledButton(QStringLiteral("+ ") + ::tr(QStringLiteral("register_member")),
                                 QStringLiteral("cardAddCustomer"), theme, Look::Button::secondary,
                                 AppTheme::Size::compact, AppTheme::Type::body, header);
        connect(add, &QPushButton::clicked, this, start(addCustomer));
        row->addWidget(add);
        auto* reg = styledButton(::tr(QStringLiteral("register_member")), QStringLiteral("cardRegister"), theme,
                                 Look::Button::primary, AppTheme::Size::compact, AppTheme::Type::body, header);
        connect(reg, &QPushButton::clicked, this, start(registerCard));
        row->addWidget(reg);
    }
    QToolButton* close = DialogTitleRow::quietClose(header, QStringLiteral("cardDialogClose"), theme);
    connect(close, &QToolButton::clicked, this, [this] { done(); });
    row->addWidget(close);
    return header;
}

QWidget* MembershipCardDialog::buildTools()
{
    const AppTheme& theme = themeOf(m_state);
    auto* tools = new QWidget(m_content);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::Space::md);
    const QPointer<MembershipCardDialog> self(this);
    QPushButton* scan =
        CardDialogParts::touchButton(::tr(QStringLiteral("scan_membership_card")), QStringLiteral("cardScan"), theme,
                                     Look::Button::secondary, AppIcons::Kind::nfc, theme.accent, tools);
    connect(scan, &QPushButton::clicked, this, [self] {
        if (self)
            self->scanCard();
    });
    row->addWidget(scan, 1);
    // Offered only while there is a search text to clear.
    if (!m_searchText.isEmpty()) {
        QToolButton* clear =
            CardDialogParts::roundTool(tools, QStringLiteral("cardSearchClear"), ::tr(QStringLiteral("clear_cart")),
                                       AppIcons::Kind::cancelCircle, theme.dangerInk, theme);
        connect(clear, &QToolButton::clicked, this, [self] {
            if (!self)
                return;
            // Emptied before the search, so that the rebuild inside performSearch() already leaves
            // this button out and the empty list shows its first hint and not the "none found"
            // one.
            self->m_searchText.clear();
            self->performSearch(QString());
        });
        row->addWidget(clear);
    }
    QPushButton* search =
        CardDialogParts::touchButton(::tr(QStringLiteral("search")), QStringLiteral("cardSearchOpen"), theme,
                                     Look::Button::primary, AppIcons::Kind::search, theme.onPrimary, tools);
    connect(search, &QPushButton::clicked, this, [this] { showSearchDialog(); });
    row->addWidget(search);
    return tools;
}

QWidget* MembershipCardDialog::buildList()
{
    const AppTheme& theme = themeOf(m_state);
    auto* section = new QFrame(m_content);
    section->setObjectName(QStringLiteral("cardsList"));
    Look::box(section, theme, &AppTheme::card, &AppTheme::cardBorder, 1, AppTheme::Radius::control);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(buildListBar(section));
    if (m_cards.isEmpty()) {
        layout->addStretch();
        auto* icon = new QLabel(section);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::search, 40, theme.textMuted));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        // An empty list has two meanings: without a search text it invites a search, with one it
        // says that nothing was found.
        auto* hint = textLabel(m_searchText.trimmed().isEmpty() ? ::tr(QStringLiteral("search_membership_cards_hint"))
                                                                : ::tr(QStringLiteral("no_membership_cards_found")),
                               AppTheme::Type::body, theme, &AppTheme::textSecondary, AppTheme::Weight::regular,
                               section, QStringLiteral("cardsEmpty"));
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignCenter);
        hint->setContentsMargins(AppTheme::Space::section, AppTheme::Space::md, AppTheme::Space::section, 0);
        layout->addWidget(hint);
        layout->addStretch();
        return section;
    }
    layout->addWidget(CardDialogParts::dividedList(
                          m_cards, theme, section, CardDialogParts::Hairlines::underEach,
                          [this](const MembershipCard& card, QWidget* rows) { return buildCardTile(card, rows); }),
                      1);
    return section;
}

// The count of cards found; in a compact window a refresh beside it.
QHBoxLayout* MembershipCardDialog::buildListBar(QWidget* section)
{
    const AppTheme& theme = themeOf(m_state);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(AppTheme::Space::xl, AppTheme::Space::sm, AppTheme::Space::sm, AppTheme::Space::sm);
    bar->addWidget(textLabel(AppLocalizations::fill(::tr(QStringLiteral("cards_list_count")),
                                                    {{QStringLiteral("count"), QString::number(m_cards.size())}}),
                             AppTheme::Type::body, theme, &AppTheme::title, AppTheme::Weight::bold, section,
                             QStringLiteral("cardsCount")),
                   1);
    // Refresh repeats the current search through loadCards(); without a search text that clears
    // the list and the selection.
    if (m_wasCompact) {
        auto* refresh = new QToolButton(section);
        refresh->setObjectName(QStringLiteral("cardsRefresh"));
        refresh->setIcon(AppIcons::pixmap(AppIcons::Kind::refresh, AppTheme::Size::icon, theme.accent));
        refresh->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
        Look::quietGlyph(refresh, theme, &AppTheme::accent, &AppTheme::title, AppTheme::Type::body);
        const QPointer<MembershipCardDialog> self(this);
        connect(refresh, &QToolButton::clicked, this, [self] {
            if (self)
                self->loadCards();
        });
        bar->addWidget(refresh);
    }
    return bar;
}

// One card of the list: its number and holder, its balance and state; a tap selects it.
QWidget* MembershipCardDialog::buildCardTile(const MembershipCard& card, QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    // Compared by id, because m_selected is a copy of a card and not an entry of m_cards.
    const bool chosen = m_selected && m_selected->id == card.id;
    auto* tile = new QPushButton(parent);
    tile->setObjectName(QStringLiteral("cardTile_") + card.cardNumber);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(64);
    Look::toolButton(tile, theme, chosen ? &AppTheme::brandSoft : &AppTheme::card, &AppTheme::title,
                     chosen ? &AppTheme::brandSoft : &AppTheme::card, 0, 64, AppTheme::Type::body);
    auto* grid = new QHBoxLayout(tile);
    grid->setContentsMargins(AppTheme::Space::xl, AppTheme::Space::md, AppTheme::Space::xl, AppTheme::Space::md);
    auto* left = new QVBoxLayout;
    left->setSpacing(AppTheme::Space::xxs);
    left->addWidget(textLabel(card.cardNumber, AppTheme::Type::body, theme,
                              chosen ? &AppTheme::accent : &AppTheme::title, AppTheme::Weight::bold, tile));
    left->addWidget(textLabel(holderText(card), AppTheme::Type::small, theme, &AppTheme::textSecondary,
                              AppTheme::Weight::regular, tile));
    grid->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(AppTheme::Space::xxs);
    right->addWidget(textLabel(dollars(card.balance), AppTheme::Type::body, theme, &AppTheme::statusFree,
                               AppTheme::Weight::bold, tile),
                     0, Qt::AlignRight);
    right->addWidget(badge(badgeText(card), !card.isExpired() && card.status == CardStatus::active, theme, tile,
                           QStringLiteral("cardTileBadge")),
                     0, Qt::AlignRight);
    grid->addLayout(right);
    // Mouse events pass through the labels to the tile beneath, so a tap on the text counts as a
    // tap on the tile. The loop has to follow the last label added, as it reaches just the labels
    // present at that moment.
    for (QLabel* l : tile->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointer<MembershipCardDialog> self(this);
    // The handler keeps its own copy of the card; a reference into m_cards would dangle once a new
    // search replaces the list.
    connect(tile, &QPushButton::clicked, this, [self, card] {
        if (self)
            self->selectCard(card);
    });
    return tile;
}

QWidget* MembershipCardDialog::buildDetail()
{
    const AppTheme& theme = themeOf(m_state);
    auto* section = new QWidget(m_content);
    section->setObjectName(QStringLiteral("cardDetail"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppTheme::Space::xl);
    // This prompt belongs to the wide layout: in a compact window rebuild() shows the list when
    // nothing is selected.
    if (!m_selected) {
        auto* prompt =
            textLabel(::tr(QStringLiteral("select_card_prompt")), AppTheme::Type::body, theme, &AppTheme::textSecondary,
                      AppTheme::Weight::regular, section, QStringLiteral("cardSelectPrompt"));
        prompt->setAlignment(Qt::AlignCenter);
        prompt->setWordWrap(true);
        layout->addWidget(prompt, 1);
        return section;
    }
    const MembershipCard card = *m_selected;
    if (m_wasCompact) {
        auto* back = styledButton(::tr(QStringLiteral("back_to_cards_list")), QStringLiteral("cardBackToList"), section,
                                  AppIcons::pixmap(AppIcons::Kind::arrowBack, 18, theme.accent));
        Look::textButton(back, theme, &AppTheme::accent, AppTheme::Size::touch, AppTheme::Type::body);
        // Dropping the selection is what brings the list back, since a compact rebuild() shows the
        // detail only for a selected card. A ledger still being read is then dropped when it
        // arrives, because selectCard() finds no matching selection.
        connect(back, &QPushButton::clicked, this, [this] {
            m_selected.reset();
            rebuild();
        });
        layout->addWidget(back, 0, Qt::AlignLeft);
    }
    layout->addWidget(buildCardPanel(card));
    layout->addWidget(buildCardActions(card, section));
    layout->addWidget(textLabel(::tr(QStringLiteral("transaction_history")), AppTheme::Type::lead, theme,
                                &AppTheme::title, AppTheme::Weight::bold, section));
    buildHistory(layout, section);
    return section;
}

// Edit, Top Up and Withdraw in one row that scrolls sideways when the window is narrow.
QWidget* MembershipCardDialog::buildCardActions(const MembershipCard& card, QWidget* section)
{
    const AppTheme& theme = themeOf(m_state);
    const QPointer<MembershipCardDialog> self(this);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(AppTheme::Space::md);
    // Greys Top Up and Withdraw but does not disable them: a tap on a grey button still reaches
    // runAction(), which tells why the card is refused. Edit is not held to canTransact() and
    // keeps its colour.
    const bool can = card.canTransact();
    const auto actionButton = [&](const QString& key, const QString& name, AppIcons::Kind icon, const QColor& face,
                                  int action) {
        auto* b = styledButton(::tr(key), name, section, AppIcons::pixmap(icon, 18, theme.onBrand));
        Look::solidButton(b, face, theme.onBrand, AppTheme::Size::touch, AppTheme::Type::body);
        connect(b, &QPushButton::clicked, this, [self, action] {
            if (self)
                self->runAction(action);
        });
        actions->addWidget(b);
    };
    actionButton(QStringLiteral("edit_details"), QStringLiteral("cardEdit"), AppIcons::Kind::edit, theme.statusIdle,
                 editCard);
    actionButton(QStringLiteral("top_up"), QStringLiteral("cardTopUp"), AppIcons::Kind::plus,
                 can ? theme.statusFree : theme.disabledInk, topUp);
    actionButton(QStringLiteral("withdraw"), QStringLiteral("cardWithdraw"), AppIcons::Kind::minus,
                 can ? theme.redeemInk : theme.disabledInk, withdraw);
    actions->addStretch();
    // Made without a parent, because setWidget() takes ownership of it.
    auto* actionRow = new QWidget;
    actionRow->setLayout(actions);
    auto* actionScroll = new QScrollArea(section);
    actionScroll->setWidget(actionRow);
    // Lets the row widen to the viewport, where the stretch keeps the buttons at the left. In a
    // narrower viewport the row keeps its minimum width and overflows, which is what makes it
    // scroll.
    actionScroll->setWidgetResizable(true);
    actionScroll->setFrameShape(QFrame::NoFrame);
    Look::clearScrollArea(actionScroll);
    // With both bars off, moving the row sideways is left to KineticScroll.
    actionScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    actionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    actions->setContentsMargins(0, 0, 0, 0);
    actionScroll->setFixedHeight(AppTheme::Size::touch + AppTheme::Space::md);
    KineticScroll::enable(actionScroll);
    return actionScroll;
}

// The card's ledger: busy while it is read, a line when it is empty, else its rows.
void MembershipCardDialog::buildHistory(QVBoxLayout* layout, QWidget* section)
{
    const AppTheme& theme = themeOf(m_state);
    // Tested before the empty case, so that an unfinished read is not reported as an empty
    // history.
    if (m_isLoadingTransactions) {
        layout->addWidget(waitBox(32, QStringLiteral("cardHistoryBusy"), m_transactionsSince, section), 1);
        return;
    }
    if (m_transactions.isEmpty()) {
        auto* none =
            textLabel(::tr(QStringLiteral("no_trans_history")), AppTheme::Type::body, theme, &AppTheme::textSecondary,
                      AppTheme::Weight::regular, section, QStringLiteral("cardHistoryEmpty"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 1);
        return;
    }
    QScrollArea* scroll = CardDialogParts::dividedList(
        m_transactions, theme, section, CardDialogParts::Hairlines::underEach,
        [this](const MembershipTransaction& row, QWidget* rows) { return buildHistoryRow(row, rows); });
    scroll->setObjectName(QStringLiteral("cardHistory"));
    layout->addWidget(scroll, 1);
}

// `since` is the moment the wait began, kept in a member, and not the time this box is made. A
// rebuild in the middle of a wait, as after a resize, makes a new box that carries on the same
// wait.
QWidget* MembershipCardDialog::waitBox(int size, const QString& name, SlowWaitLine::Since since, QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    auto* spinner = new BusySpinner(size, theme.accent, box);
    spinner->setObjectName(name);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* slow = SlowWaitLine::underSpinner(theme, since, box);
    column->addWidget(slow);
    column->addStretch();
    return box;
}

QWidget* MembershipCardDialog::buildCardPanel(const MembershipCard& card)
{
    const AppTheme& theme = themeOf(m_state);
    // The background follows the stored status alone, while the badge text also takes account of
    // expiry. An expired card still stored as active keeps the active gradient under an expired
    // badge.
    const bool active = card.status == CardStatus::active;
    auto* panel = new QFrame(m_content);
    panel->setObjectName(QStringLiteral("cardPanel"));
    Look::gradientBox(panel, theme, active ? &AppTheme::memberCardStart : &AppTheme::memberCardBlockedStart,
                      active ? &AppTheme::memberCardEnd : &AppTheme::memberCardBlockedEnd, AppTheme::Radius::tile);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(AppTheme::Space::block, AppTheme::Space::section, AppTheme::Space::block,
                            AppTheme::Space::section);
    auto* left = new QVBoxLayout;
    left->setSpacing(AppTheme::Space::xs);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(AppTheme::Space::md);
    numberRow->addWidget(textLabel(card.cardNumber, AppTheme::Type::titleLarge, theme, &AppTheme::onBrand,
                                   AppTheme::Weight::bold, panel, QStringLiteral("cardNumber")));
    numberRow->addWidget(badge(badgeText(card), card.canTransact(), theme, panel, QStringLiteral("cardBadge")));
    numberRow->addStretch();
    left->addLayout(numberRow);
    // Without a phone number the blank before it is left out too: the name is followed by "
    // (5550100)" or by nothing.
    const QString phone = card.phoneNumber ? QStringLiteral("(") + *card.phoneNumber + QLatin1Char(')') : QString();
    left->addWidget(textLabel(ShownText::withDetail(::tr(QStringLiteral("holder_colon")), holderText(card))
                                  + (phone.isEmpty() ? QString() : QLatin1Char(' ') + phone),
                              AppTheme::Type::body, theme, &AppTheme::onBrand, AppTheme::Weight::regular, panel,
                              QStringLiteral("cardHolder")));
    if (card.expiresAt) {
        // Only the calendar day is shown, as year, month and day padded with zeros: month 3 and
        // day 5 give "03-05" after the year. An expired card gets the expired mark behind it and
        // another colour.
        const QDate day = card.expiresAt->date();
        const QString text = ShownText::withDetail(
            ::tr(QStringLiteral("lbl_expires_at")),
            QStringLiteral("%1-%2-%3")
                    .arg(day.year(), 4, 10, QLatin1Char('0'))
                    .arg(day.month(), 2, 10, QLatin1Char('0'))
                    .arg(day.day(), 2, 10, QLatin1Char('0'))
                + (card.isExpired() ? QStringLiteral(" (") + ::tr(QStringLiteral("expired_caps")) + QLatin1Char(')')
                                    : QString()));
        left->addWidget(textLabel(text, AppTheme::Type::label, theme,
                                  card.isExpired() ? &AppTheme::statusOccupied : &AppTheme::statusBilling,
                                  AppTheme::Weight::medium, panel, QStringLiteral("cardExpiry")));
    }
    // A missing and an empty chip serial both leave the line out; otherwise the label gets what
    // maskSerial() returns.
    if (card.cardChip && !card.cardChip->isEmpty())
        left->addWidget(textLabel(
            ShownText::withDetail(::tr(QStringLiteral("card_chip")), RfidNfcService::maskSerial(*card.cardChip)),
            AppTheme::Type::label, theme, &AppTheme::onBrand, AppTheme::Weight::regular, panel,
            QStringLiteral("cardChip")));
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(textLabel(::tr(QStringLiteral("balance_caps")), AppTheme::Type::small, theme, &AppTheme::onBrand,
                               AppTheme::Weight::medium, panel),
                     0, Qt::AlignRight);
    right->addWidget(textLabel(dollars(card.balance), AppTheme::Type::headline, theme, &AppTheme::memberCardBalance,
                               AppTheme::Weight::bold, panel, QStringLiteral("cardBalance")),
                     0, Qt::AlignRight);
    right->addStretch();
    row->addLayout(right);
    return panel;
}

QWidget* MembershipCardDialog::buildHistoryRow(const MembershipTransaction& row, QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    // Top-ups and registrations count as money in, and every other type is shown as money out. The
    // flag drives icon, colour and sign together, so a new kind of incoming transaction has to be
    // added here.
    const bool credit = row.transactionType == MembershipTransactionType::topUp
        || row.transactionType == MembershipTransactionType::registration;
    const QColor ink = credit ? theme.statusFree : theme.redeemInk;
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("historyRow"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(AppTheme::Space::xs, AppTheme::Space::md, AppTheme::Space::xs, AppTheme::Space::md);
    layout->setSpacing(AppTheme::Space::xl);
    auto* mark = new QLabel(line);
    mark->setFixedSize(40, 40);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(AppIcons::pixmap(credit ? AppIcons::Kind::arrowDown : AppIcons::Kind::arrowUp, 20, ink));
    Look::fill(mark, AppTheme::tinted(ink, AppTheme::Tint::soft), 20);
    layout->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::Space::xxs);
    auto* title = new ElidedLabel(line);
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setText(ShownText::cardActivity(row.transactionType.text()) + QStringLiteral(" (")
                   + Checkout::shownTenderName(row.paymentMethod) + QLatin1Char(')'));
    Look::text(title, theme, AppTheme::Type::body, &AppTheme::title, AppTheme::Weight::bold);
    texts->addWidget(title);
    // The dash stands for missing notes only; notes that cleaning has emptied stay empty.
    QString subtitle = cleanNotes(row).value_or(QStringLiteral("-"));
    // The reference is added only when the notes do not already contain it: notes "Sale A12" with
    // reference "A12" stay as they are. The test is a plain substring match that minds upper and
    // lower case.
    if (row.referenceNo && !row.referenceNo->isEmpty() && !subtitle.contains(*row.referenceNo))
        subtitle +=
            QStringLiteral(" • ") + ShownText::withDetail(::tr(QStringLiteral("reference_short")), *row.referenceNo);
    // The second line gives the balance before and after the transaction, as in "$10.00 → $30.00".
    subtitle += QLatin1Char('\n')
        + ShownText::withDetail(::tr(QStringLiteral("balance_short")),
                                dollars(row.balanceBefore) + QStringLiteral(" → ") + dollars(row.balanceAfter));
    texts->addWidget(textLabel(subtitle, AppTheme::Type::small, theme, &AppTheme::textSecondary,
                               AppTheme::Weight::regular, line, QStringLiteral("historySubtitle")));
    layout->addLayout(texts, 1);
    // The sign comes from the type and not from the amount: 20 reads "+$20.00" for a top-up and
    // "-$20.00" for a type that counts as money out.
    layout->addWidget(textLabel((credit ? QStringLiteral("+") : QStringLiteral("-")) + dollars(row.amount),
                                AppTheme::Type::body, theme, credit ? &AppTheme::statusFree : &AppTheme::statusOccupied,
                                AppTheme::Weight::bold, line, QStringLiteral("historyAmount")));
    auto* print = new QToolButton(line);
    print->setObjectName(QStringLiteral("historyPrint"));
    print->setIcon(AppIcons::pixmap(AppIcons::Kind::print, AppTheme::Size::icon, theme.accent));
    print->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    Look::quietGlyph(print, theme, &AppTheme::accent, &AppTheme::title, AppTheme::Type::body);
    const QPointer<MembershipCardDialog> self(this);
    // Holds its own copy of the row, as m_transactions is replaced by the next ledger.
    connect(print, &QToolButton::clicked, this, [self, row] {
        if (self)
            self->reprint(row);
    });
    layout->addWidget(print);
    return line;
}

// Prints the receipt of one ledger row again. The row supplies the amounts, the notes and the
// payment method, while the card number, holder and phone come from the current selection. That
// selection is copied before the await, so a later one cannot change what the call was given.
// Without a selection nothing is printed.
QCoro::Task<void> MembershipCardDialog::reprint(MembershipTransaction row)
{
    if (!m_selected)
        co_return;
    const MembershipCard card = *m_selected;
    co_await m_state.membership().printMembershipReceipt(
        row.transactionType, card.cardNumber, card.customerName.value_or(QString()),
        card.phoneNumber.value_or(QString()), cleanNotes(row), row.amount, row.balanceAfter, row.balanceBefore,
        row.paymentMethod, row.referenceNo);
}

void MembershipCardDialog::showSearchDialog()
{
    // Without a layer stack there is nowhere to open the dialog, so nothing happens.
    LayerStack* stack = LayerStack::of(this);
    if (!stack)
        return;
    const QPointer<MembershipCardDialog> self(this);
    auto* dialog = new CardSearchDialog(themeOf(m_state), m_searchText);
    // The lambda takes all it needs as parameters and captures nothing. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone at the
    // end of this statement, long before the search dialog closes.
    [](QPointer<MembershipCardDialog> self, LayerStack* stack, CardSearchDialog* dialog) -> QCoro::Task<void> {
        const QVariant result = co_await stack->openModal(dialog, true);
        // A result that is not a string leaves the current search alone. An empty string passes
        // this test and clears the search.
        if (!self || result.typeId() != QMetaType::QString)
            co_return;
        self->m_searchText = result.toString();
        co_await self->performSearch(result.toString());
    }(self, stack, dialog);
}

QCoro::Task<void> MembershipCardDialog::scanCard()
{
    const QPointer<MembershipCardDialog> self(this);
    const std::optional<QString> code = co_await CardScanPrompts::waitForCard(this, m_state);
    // The dialog may be gone after the wait, so that is tested first. No code, or an empty one,
    // leaves the list as it was.
    if (!self || !code || code->isEmpty())
        co_return;
    // The code becomes the search text as if it had been typed, so that Clear and refresh work on
    // it too.
    self->m_searchText = *code;
    co_await self->performSearch(*code);
}

// Runs a search and selects a card from what it finds. It asks for a list first and, when that is
// empty or fails, for a single card by the same text. `query` is taken by value because the
// caller's string, such as m_searchText, may change or vanish during the awaits. The task
// completes once a card is selected, without waiting for its ledger.
QCoro::Task<void> MembershipCardDialog::performSearch(QString query)
{
    const QPointer<MembershipCardDialog> self(this);
    query = query.trimmed();
    // An empty query asks the service nothing and puts the dialog back to its first view.
    if (query.isEmpty()) {
        m_cards.clear();
        m_selected.reset();
        m_transactions.clear();
        m_isSearching = false;
        rebuild();
        co_return;
    }
    m_isSearching = true;
    // Stamped once per search and before the rebuild, which hands it to the spinner box.
    m_searchSince = SlowWaitLine::sinceNow();
    rebuild();
    // Held apart from `this`, since m_state cannot be read once the dialog is gone. The PosState
    // itself has to outlive the search.
    PosState& state = m_state;
    // Lets the card that was selected before count as a match in the new list.
    const std::optional<int> previous = m_selected ? std::optional<int>(m_selected->id) : std::nullopt;
    QString firstFailure;
    try {
        const QList<MembershipCard> cards = co_await state.membership().searchCards(query);
        if (!self)
            co_return;
        self->m_cards = cards;
        self->m_isSearching = false;
        self->rebuild();
        if (!cards.isEmpty()) {
            const QString lower = query.toLower();
            // Card number and chip must equal the query, phone and name need only contain it, all
            // without regard to case: "ann" matches "Joanna", but "12" does not match card "0012".
            // The previously selected card matches whatever the query is.
            const auto matches = [&](const MembershipCard& c) {
                return c.cardNumber.toLower() == lower || (c.cardChip && c.cardChip->toLower() == lower)
                    || (c.phoneNumber && c.phoneNumber->toLower().contains(lower))
                    || (c.customerName && c.customerName->toLower().contains(lower)) || (previous && c.id == *previous);
            };
            // The first match in list order wins, whichever test it met. A text joined from both
            // search fields, such as "0012 Ann", usually fits no single field; then the first card
            // of the list is taken, unless the previous one is in it.
            const auto best = std::find_if(cards.begin(), cards.end(), matches);
            self->selectCard(best != cards.end() ? *best : cards.first());
            co_return;
        }
    } catch (const std::exception& error) {
        // Only noted here: C++ allows no co_await inside a handler, so the look-up has to follow
        // the try block.
        firstFailure = QString::fromUtf8(error.what());
    }
    // Nothing listed: the code may still name one card. When the list failed, or the look-up after
    // an empty list fails, the code is looked up once more before the search counts as failed.
    std::optional<MembershipCard> card;
    bool found = false; // a look-up answered, with a card or without one
    // A noted failure starts the count at 1 and leaves one look-up; an empty list starts it at 0
    // and allows a second look-up if the first one throws. A reply without a card is still an
    // answer and ends the loop.
    for (int attempt = firstFailure.isEmpty() ? 0 : 1; attempt < 2 && !found; ++attempt) {
        try {
            card = co_await state.membership().lookupCard(query);
            found = true;
        } catch (const std::exception& error) {
            // Keeps the earliest failure for the toast, so an error from the list is not replaced
            // by one from the look-up.
            if (firstFailure.isEmpty())
                firstFailure = QString::fromUtf8(error.what());
        }
        // Placed after the handler, so that it covers a reply and a failure alike.
        if (!self)
            co_return;
    }
    // Still true when the list call threw, as the line that clears it above was then skipped.
    self->m_isSearching = false;
    // No look-up answered, so nothing is known about the card: the previous selection stays and
    // the toast reports the failure.
    if (!found) {
        self->rebuild();
        ToastService::error(ShownText::withDetail(::tr(QStringLiteral("search_error")), firstFailure));
        co_return;
    }
    // Here the service did answer, and it knows no such card, so the selection and its ledger go.
    if (!card) {
        self->m_selected.reset();
        self->m_transactions.clear();
        self->rebuild();
        ToastService::error(AppLocalizations::fill(::tr(QStringLiteral("no_membership_card_found_query")),
                                                   {{QStringLiteral("query"), query}}));
        co_return;
    }
    // The card found becomes the whole list, so the count reads 1 and there is a tile to show as
    // chosen.
    self->m_cards = {*card};
    self->rebuild();
    self->selectCard(*card);
}

// Shows the card at once with a busy ledger and fills the ledger in when the reply comes. The card
// is taken by value because callers pass a tile's copy or a local of the search, neither of which
// has to survive the wait.
QCoro::Task<void> MembershipCardDialog::selectCard(MembershipCard card)
{
    const QPointer<MembershipCardDialog> self(this);
    m_selected = card;
    // Set before the rebuild, so that buildHistory() shows the wait in place of any rows.
    m_isLoadingTransactions = true;
    m_transactionsSince = SlowWaitLine::sinceNow();
    rebuild();
    PosState& state = m_state;
    try {
        const QList<MembershipTransaction> rows = co_await state.membership().cardTransactions(card.id);
        // A ledger for a card no longer shown is dropped.
        if (!self || !self->m_selected || self->m_selected->id != card.id)
            co_return;
        self->m_transactions = rows;
        self->m_isLoadingTransactions = false;
        self->rebuild();
    } catch (const std::exception&) {
        if (!self || !self->m_selected || self->m_selected->id != card.id)
            co_return;
        self->m_isLoadingTransactions = false;
        self->rebuild();
    }
}

// Repeats the current search. Without a search text there is nothing to ask for, so list,
// selection and ledger are cleared, just as performSearch() does for an empty query.
QCoro::Task<void> MembershipCardDialog::loadCards()
{
    if (!m_searchText.trimmed().isEmpty()) {
        co_await performSearch(m_searchText);
        co_return;
    }
    m_cards.clear();
    m_selected.reset();
    m_transactions.clear();
    m_isSearching = false;
    rebuild();
}

// Picks the reason in order: expiry first, then the card's own status if its customer is active,
// else the inactive customer. An expired card of an inactive customer thus reports the expiry.
// Call it only for a card that canTransact() has refused, since one of the three messages always
// appears.
void MembershipCardDialog::refuseBlocked(const MembershipCard& card)
{
    if (card.isExpired())
        ToastService::error(::tr(QStringLiteral("card_expired_error")));
    else if (card.isCustomerActive)
        ToastService::error(SaleCompletion::inactiveCardText(card));
    else
        ToastService::error(::tr(QStringLiteral("customer_inactive_error")));
}

QCoro::Task<void> MembershipCardDialog::runAction(int action)
{
    const QPointer<MembershipCardDialog> self(this);
    PosState& state = m_state;
    // A copy, so that the action and the search after it stay with the card chosen at the tap,
    // even if the selection changes meanwhile.
    const std::optional<MembershipCard> card = m_selected;
    // Refused before any dialog opens. Editing is not held back here, so the edit dialog still
    // opens for a blocked card.
    if ((action == topUp || action == withdraw) && card && !card->canTransact()) {
        refuseBlocked(*card);
        co_return;
    }
    bool changed = false;
    std::optional<QString> saved; // the number of the card registered or edited
    // Edit, top-up and withdrawal need a card; without one `changed` stays false and nothing is
    // read again.
    switch (action) {
    case addCustomer: changed = co_await MembershipActions::createCustomer(this, state); break;
    case registerCard:
        saved = co_await MembershipActions::registerCard(this, state);
        changed = saved.has_value();
        break;
    case editCard:
        if (card) {
            saved = co_await MembershipActions::editCard(this, state, *card);
            changed = saved.has_value();
        }
        break;
    case topUp:
        if (card)
            changed = co_await MembershipActions::topUp(this, state, *card);
        break;
    case withdraw:
        if (card)
            changed = co_await MembershipActions::withdraw(this, state, *card);
        break;
    default: break;
    }
    // An operation that changed nothing leaves the view, with its list and selection, as it is.
    if (!self || !changed)
        co_return;
    // Read again what the operation changed: the moved card by its number; a registered or edited
    // card by the number it was saved under (an edit may have changed it); else the search.
    if (card && (action == topUp || action == withdraw))
        co_await self->performSearch(card->cardNumber);
    else if (saved && !saved->isEmpty()) {
        // The saved number becomes the search text, so that a later refresh finds the same card.
        // The search after a top-up or withdrawal leaves m_searchText alone, and the next refresh
        // goes back to the earlier search.
        self->m_searchText = *saved;
        co_await self->performSearch(*saved);
    } else
        co_await self->loadCards();
}

bool MembershipCardDialog::rejectByKey()
{
    // Closes with no result, as the header's close button does.
    done();
    return true;
}
