#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/checkout_khqr_pane.h"
#include "screens/checkout/payment_progress_dialog.h"
#include "screens/checkout/payment_success_dialog.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/money_format.h"
#include "models/payment_kind.h"
#include "models/payment_method.h"
#include "models/stored_word.h"
#include "screens/checkout/checkout_membership_pane.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/keypad.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using T = AppTheme;
using Field = CheckoutEntry::Field;

// A quick-cash chip is as wide as its own amount needs in the bolder face of a chosen chip, as the
// style pads and frames it on this display (font metrics differ between displays), and never
// narrower: an amount is never cut, and a row with no room for every chip scrolls sideways.
void fitChipToItsAmount(QPushButton* chip)
{
    chip->ensurePolished();
    QFont bold = chip->font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    QStyleOptionButton option;
    option.initFrom(chip);
    option.text = chip->text();
    const QSize text(metrics.horizontalAdvance(chip->text()), metrics.height());
    const int whole = chip->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, chip).width();
    chip->setMinimumWidth(std::max(whole, chip->sizeHint().width()));
    chip->setSizePolicy(QSizePolicy::Minimum, chip->sizePolicy().verticalPolicy());
}

constexpr int twoColumnWidth = 880;
constexpr int oneColumnWidth = 480;
constexpr int proceedHeight = 52;
// The tender row: tiles share the row's width less its ends, none narrower than a readable tile;
// tiles at that least width keep a margin on either side and scroll sideways.
constexpr int tenderRowEnds = 16;
constexpr int tenderTileMinimum = 100;
constexpr int tenderTileMargin = 4;
constexpr int tenderBarHeight = 6; // the thin sideways bar under the tiles
constexpr int tenderTileHeight = 64;
constexpr int tenderIconSize = 24;
constexpr int tenderTilePadding = 6;

bool isBaseUsd(const PosState& state) { return state.money().baseCurrency == CurrencyCode::usd; }

// The pane each tender pays in; any tender that is not built in pays in the generic one.
enum class Pane { cash, card, qr, member, other };

Pane paneFor(const StoredWord<PaymentKind>& tender)
{
    if (!tender.value())
        return Pane::other;
    switch (*tender.value()) {
    case PaymentKind::cash: return Pane::cash;
    case PaymentKind::card: return Pane::card;
    case PaymentKind::qr: return Pane::qr;
    case PaymentKind::membershipCard: return Pane::member;
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return Pane::other;
    }
    return Pane::other;
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}
} // namespace

QCoro::Task<void> CheckoutDialog::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    Checkout& checkout = state.checkout();
    if (!stack || checkout.isCheckoutActive)
        co_return;
    checkout.prepareCheckout();
    checkout.isCheckoutActive = true;
    checkout.notify();
    auto* dialog = new CheckoutDialog(state, stack);
    co_await stack->openModal(dialog, true);
    state.khqr().stopAbaPolling(); // however it closed
    checkout.isCheckoutActive = false;
    checkout.notify();
}

CheckoutDialog::CheckoutDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state), m_entry(state)
{
    setObjectName(QStringLiteral("checkoutDialog"));
    setFocusPolicy(Qt::StrongFocus);
    const QSize host = hostSize();
    m_twoColumns = host.width() > host.height();
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkoutContent"));
    auto* columns = new QBoxLayout(m_twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, content);
    columns->setContentsMargins(0, 0, T::Space::xs, 0);
    columns->setSpacing(m_twoColumns ? T::Space::card : T::Space::block);
    columns->addWidget(buildSummaryColumn(), 4);
    if (!m_twoColumns) {
        auto* rule = new QWidget(content);
        rule->setFixedHeight(1);
        Look::fill(rule, theme, &AppTheme::panelBorder);
        columns->addWidget(rule);
    }
    auto* tenderColumn = new QWidget(content);
    auto* tenderLayout = new QVBoxLayout(tenderColumn);
    tenderLayout->setContentsMargins(0, 0, 0, 0);
    tenderLayout->setSpacing(T::Space::section);
    m_cashPane = buildCashPane();
    tenderLayout->addWidget(m_cashPane);
    m_cardPane = buildCardPane();
    tenderLayout->addWidget(m_cardPane);
    m_otherPane = buildOtherPane();
    tenderLayout->addWidget(m_otherPane);
    m_memberPane = new CheckoutMembershipPane(state, tenderColumn);
    m_memberPane->hide();
    connect(m_memberPane, &CheckoutMembershipPane::readyToPay, this, &CheckoutDialog::proceed);
    tenderLayout->addWidget(m_memberPane);
    m_khqrPane = new CheckoutKhqrPane(state, tenderColumn);
    tenderLayout->addWidget(m_khqrPane);
    connect(m_khqrPane, &CheckoutKhqrPane::paymentConfirmed, this, [this] { runProceed(this, true); });
    connect(m_khqrPane, &CheckoutKhqrPane::confirmingChanged, this, &CheckoutDialog::refresh);
    tenderLayout->addStretch();
    columns->addWidget(tenderColumn, 5);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("checkoutScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    scroll->setFocusPolicy(Qt::NoFocus);
    KineticScroll::enable(scroll);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(T::Space::card, T::Space::card, T::Space::card, T::Space::card);
    outer->addWidget(scroll);

    connect(&state.checkout(), &Checkout::changed, this, &CheckoutDialog::refresh);
    connect(&state.order(), &ActiveOrder::changed, this, &CheckoutDialog::refresh);
    // The cart's held sale has ended (paid, or stopped and told by a notice): this checkout has
    // nothing left to pay, and a Proceed now would pay an emptied cart.
    m_cartSaleHeld = state.saleCompletion().saleIsHeld();
    const auto closeWhenResolved = [this] {
        if (m_cartSaleHeld && !m_proceeding && !m_state.saleCompletion().saleIsHeld())
            done(false);
    };
    connect(&state.saleCompletion(), &SaleCompletion::heldSaleSaved, this, closeWhenResolved);
    connect(&state.saleCompletion(), &SaleCompletion::heldSaleStopped, this, closeWhenResolved);
    // Another terminal paid (or changed) the order: left open, this would show an emptied cart
    // with nothing to pay and no word why.
    connect(&state.order(), &ActiveOrder::orderEndedElsewhere, this, [this] {
        if (m_proceeding || isDone())
            return;
        ToastService::warning(::tr(QStringLiteral("order_changed_elsewhere")));
        done(false);
    });
    refresh();
}

QWidget* CheckoutDialog::buildSummaryColumn()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::section);
    column->addWidget(textLabel(::tr(QStringLiteral("finalize_payment")), T::Type::headline, theme, &AppTheme::title,
                                T::Weight::bold, box));
    column->addWidget(textLabel(::tr(QStringLiteral("total_amount")), T::Type::label, theme, &AppTheme::textSecondary,
                                T::Weight::semiBold, box));
    m_total = textLabel(QString(), T::Type::display, theme, &AppTheme::statusOccupied, T::Weight::bold, box);
    m_total->setObjectName(QStringLiteral("checkoutTotal"));
    column->addWidget(m_total);

    m_tenderRow = new QScrollArea(box);
    m_tenderRow->setObjectName(QStringLiteral("checkoutTenderRow"));
    m_tenderRow->setFrameShape(QFrame::NoFrame);
    m_tenderRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tenderRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tenderRow->setFixedHeight(tenderTileHeight + tenderBarHeight + T::Space::xxs);
    m_tenderRow->setFocusPolicy(Qt::NoFocus);
    Look::thinScrollArea(m_tenderRow, theme);
    KineticScroll::enable(m_tenderRow);
    m_tenderBox = new QWidget;
    m_tenderBox->setObjectName(QStringLiteral("checkoutTenders"));
    m_tenderRow->setWidget(m_tenderBox);
    // The tiles follow the row's width.
    m_tenderRow->viewport()->installEventFilter(this);
    column->addWidget(m_tenderRow);

    m_proceed = new QPushButton(box);
    m_proceed->setObjectName(QStringLiteral("checkoutProceed"));
    m_proceed->setFocusPolicy(Qt::NoFocus);
    m_proceed->setCursor(Qt::PointingHandCursor);
    m_proceed->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::lock, 20, theme.onBrand)));
    Look::gradientButton(m_proceed, theme, &AppTheme::tabInkStart, &AppTheme::tabInkEnd, &AppTheme::disabledFace,
                         &AppTheme::disabledInk, &AppTheme::onBrand, proceedHeight, T::Type::bodyStrong);
    connect(m_proceed, &QPushButton::clicked, this, &CheckoutDialog::proceed);
    column->addWidget(m_proceed);

    m_error = textLabel(QString(), T::Type::label, theme, &AppTheme::dangerText, T::Weight::semiBold, box);
    m_error->setObjectName(QStringLiteral("checkoutError"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    auto* secure = new QHBoxLayout;
    secure->setSpacing(T::Space::sm);
    auto* shield = new QLabel(box);
    shield->setPixmap(AppIcons::pixmap(AppIcons::Kind::shield, 18, theme.textSecondary));
    secure->addStretch();
    secure->addWidget(shield);
    secure->addWidget(textLabel(::tr(QStringLiteral("secure_payment")), T::Type::small, theme, &AppTheme::textSecondary,
                                T::Weight::regular, box));
    secure->addStretch();
    column->addLayout(secure);
    column->addStretch();
    return box;
}

CheckoutDialog::FieldBox CheckoutDialog::buildField(Field field, const QString& caption, const QString& name,
                                                    QWidget* parent)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    FieldBox f;
    f.box = new QPushButton(parent);
    f.box->setObjectName(name + QStringLiteral("Field"));
    f.box->setFocusPolicy(Qt::NoFocus);
    f.box->setCursor(Qt::PointingHandCursor);
    f.box->setMinimumHeight(72);
    auto* row = new QHBoxLayout(f.box);
    row->setContentsMargins(T::Space::xl, T::Space::md, T::Space::md, T::Space::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    f.caption = textLabel(caption, T::Type::caption, theme, &AppTheme::textSecondary, T::Weight::bold, f.box);
    f.caption->setObjectName(name + QStringLiteral("Caption"));
    f.caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(f.caption);
    f.value = textLabel(QString(), T::Type::titleLarge, theme, &AppTheme::title, T::Weight::bold, f.box);
    f.value->setObjectName(name + QStringLiteral("Value"));
    f.value->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(f.value);
    row->addLayout(texts, 1);
    f.clear = new QPushButton(QStringLiteral("✕"), f.box);
    f.clear->setObjectName(name + QStringLiteral("Clear"));
    f.clear->setFocusPolicy(Qt::NoFocus);
    Look::glyphButton(f.clear, theme, &AppTheme::textSecondary, &AppTheme::hover, T::Size::touch, T::Type::body);
    row->addWidget(f.clear, 0, Qt::AlignVCenter);
    connect(f.box, &QPushButton::clicked, this, [this, field] {
        m_entry.selectField(field);
        refresh();
    });
    connect(f.clear, &QPushButton::clicked, this, [this, field] {
        m_entry.clearField(field);
        refresh();
    });
    m_fields.insert(field, f);
    return f;
}

QWidget* CheckoutDialog::buildKeypad(QWidget* parent)
{
    auto* keypad = new Keypad(AppTheme::forMode(m_state.settings().isDarkMode).dark, parent);
    connect(keypad, &Keypad::keyPressed, this, [this](const QString& key) {
        m_entry.updateBuffer(key);
        refresh();
    });
    connect(keypad, &Keypad::backspacePressed, this, [this] {
        m_entry.deleteChar();
        refresh();
    });
    return keypad;
}

QWidget* CheckoutDialog::buildCashPane()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("cashPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::xl);

    const bool narrow = !m_twoColumns && hostSize().width() - 2 * T::Space::block < oneColumnWidth;
    const auto amountRow = [&](const QString& key, QLabel** value, const QString& name, Look::Ink ink) {
        // A dialog narrower than its single column puts each amount under its caption: a Khmer
        // caption has no break point, and the amount must keep its whole width.
        auto* line = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (narrow)
            line->setSpacing(T::Space::xxs);
        QLabel* caption =
            textLabel(::tr(key), T::Type::body, theme, &AppTheme::textSecondary, T::Weight::semiBold, pane);
        caption->setWordWrap(true);
        line->addWidget(caption, 1);
        *value = textLabel(QString(), T::Type::bodyStrong, theme, ink, T::Weight::bold, pane, name);
        (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Look::rielRoom(*value, theme);
        line->addWidget(*value);
        column->addLayout(line);
    };
    amountRow(QStringLiteral("total_colon"), &m_cashDue, QStringLiteral("cashDue"), &AppTheme::title);

    auto* fields = new QBoxLayout(m_twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fields->setSpacing(T::Space::md);
    const QString cashCaption = ::tr(QStringLiteral("cash_received")).toUpper();
    fields->addWidget(
        buildField(Field::cashUsd, cashCaption + QStringLiteral(" (USD)"), QStringLiteral("cashUsd"), pane).box, 1);
    fields->addWidget(
        buildField(Field::cashKhr, cashCaption + QStringLiteral(" (KHR)"), QStringLiteral("cashKhr"), pane).box, 1);
    column->addLayout(fields);

    column->addWidget(textLabel(::tr(QStringLiteral("quick_cash_suggestions")), T::Type::label, theme,
                                &AppTheme::textSecondary, T::Weight::semiBold, pane));
    auto* quickScroll = new QScrollArea(pane);
    quickScroll->setFrameShape(QFrame::NoFrame);
    quickScroll->setWidgetResizable(true);
    quickScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quickScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quickScroll->setFixedHeight(T::Size::touch + T::Space::xs);
    Look::clearScrollArea(quickScroll);
    quickScroll->setFocusPolicy(Qt::NoFocus);
    KineticScroll::enable(quickScroll);
    m_quickBox = new QWidget;
    m_quickBox->setObjectName(QStringLiteral("quickCash"));
    auto* quickRow = new QHBoxLayout(m_quickBox);
    quickRow->setContentsMargins(0, 0, 0, 0);
    quickRow->setSpacing(T::Space::md);
    quickRow->addStretch();
    quickScroll->setWidget(m_quickBox);
    column->addWidget(quickScroll);

    amountRow(QStringLiteral("total_cash_received_colon"), &m_received, QStringLiteral("cashReceived"),
              &AppTheme::title);
    amountRow(QStringLiteral("change_to_return_colon"), &m_change, QStringLiteral("cashChange"),
              &AppTheme::statusOccupied);

    column->addWidget(buildKeypad(pane));
    return pane;
}

QWidget* CheckoutDialog::buildCardPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("cardPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::md);
    column->addWidget(
        buildField(Field::cardName, ::tr(QStringLiteral("cardholder_name")), QStringLiteral("cardName"), pane).box);
    column->addWidget(
        buildField(Field::cardSuffix, ::tr(QStringLiteral("card_suffix_last4")), QStringLiteral("cardSuffix"), pane)
            .box);
    column->addWidget(
        buildField(Field::approvalCode, ::tr(QStringLiteral("approval_code")), QStringLiteral("approvalCode"), pane)
            .box);
    column->addSpacing(T::Space::md);
    m_letters = buildLetterKeyboard(pane);
    column->addWidget(m_letters);
    m_cardKeypad = buildKeypad(pane);
    column->addWidget(m_cardKeypad);
    return pane;
}

QWidget* CheckoutDialog::buildLetterKeyboard(QWidget* parent)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* board = new QWidget(parent);
    board->setObjectName(QStringLiteral("letterKeyboard"));
    auto* rows = new QVBoxLayout(board);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(T::Space::sm);
    const auto key = [&](QHBoxLayout* row, const QString& label, const QString& name, int weight) {
        auto* button = new QPushButton(label, board);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumHeight(T::Size::touch);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        Look::button(button, theme, Look::Button::secondary, T::Size::touch, T::Type::bodyStrong);
        row->addWidget(button, weight);
        return button;
    };
    for (const QString& letters :
         {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(T::Space::xs);
        for (const QChar letter : letters) {
            auto* button = key(row, QString(letter), QStringLiteral("letter_") + letter, 1);
            connect(button, &QPushButton::clicked, this, [this, letter] {
                m_entry.typeNameCharacter(letter);
                refresh();
            });
        }
        if (letters.startsWith(QLatin1Char('Z'))) {
            auto* back = key(row, QString(), QStringLiteral("letter_back"), 2);
            back->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::backspace, 20, theme.dangerText)));
            Look::toolButton(back, theme, &AppTheme::dangerSoft, &AppTheme::dangerText, &AppTheme::dangerBorder,
                             T::Radius::control, T::Size::touch, T::Type::bodyStrong);
            connect(back, &QPushButton::clicked, this, [this] {
                m_entry.deleteChar();
                refresh();
            });
        }
        rows->addLayout(row);
    }
    auto* last = new QHBoxLayout;
    auto* space = key(last, QStringLiteral("SPACE"), QStringLiteral("letter_space"), 6);
    connect(space, &QPushButton::clicked, this, [this] {
        m_entry.typeNameCharacter(QLatin1Char(' '));
        refresh();
    });
    rows->addLayout(last);
    return board;
}

QColor CheckoutDialog::tenderColour(const QString& text, const QColor& fallback)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (digits.isEmpty())
        return fallback;
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong argb = digits.toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    return QColor::fromRgba(QRgb(argb & 0xFFFFFFFFu));
}

AppIcons::Kind CheckoutDialog::tenderIcon(const QString& icon, const QString& type)
{
    using Kind = AppIcons::Kind;
    const QString s =
        (icon.trimmed().isEmpty() ? (type.isEmpty() ? QStringLiteral("Custom") : type) : icon).trimmed().toLower();
    const auto has = [&s](const char* part) { return s.contains(QLatin1String(part)); };
    if (has("qr"))
        return Kind::qrCode;
    if (has("card") && !has("credit"))
        return Kind::membershipCard;
    if (has("credit") || has("debit"))
        return Kind::creditCard;
    if (has("bank") || has("account"))
        return Kind::bank;
    if (has("phone") || has("mobile") || has("wallet"))
        return Kind::wallet;
    if (has("money") || has("cash"))
        return Kind::banknotes;
    if (has("swap"))
        return Kind::swap;
    return Kind::wallet;
}

QWidget* CheckoutDialog::buildOtherPane()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("otherPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::xl);
    column->addWidget(buildOtherHeader(pane));
    column->addWidget(buildOtherAccount(pane));
    auto* due = new QHBoxLayout;
    due->addWidget(textLabel(::tr(QStringLiteral("total_due_colon")), T::Type::body, theme, &AppTheme::textSecondary,
                             T::Weight::semiBold, pane));
    due->addStretch();
    m_otherTotal = textLabel(QString(), T::Type::bodyStrong, theme, &AppTheme::title, T::Weight::bold, pane);
    m_otherTotal->setObjectName(QStringLiteral("otherTotal"));
    Look::rielRoom(m_otherTotal, theme);
    due->addWidget(m_otherTotal);
    column->addLayout(due);
    m_otherRefBox = buildField(Field::reference, QString(), QStringLiteral("reference"), pane).box;
    column->addWidget(m_otherRefBox);
    column->addWidget(buildKeypad(pane));
    return pane;
}

// The header wears the tender's own colour: its icon square, its name and code, and whether
// it kicks the drawer.
QWidget* CheckoutDialog::buildOtherHeader(QWidget* pane)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    m_otherHeader = new QWidget(pane);
    m_otherHeader->setObjectName(QStringLiteral("otherHeader"));
    m_otherHeader->setAttribute(Qt::WA_StyledBackground);
    auto* header = new QHBoxLayout(m_otherHeader);
    header->setContentsMargins(T::Space::lg, T::Space::lg, T::Space::lg, T::Space::lg);
    header->setSpacing(T::Space::lg);
    m_otherIcon = new QLabel(m_otherHeader);
    m_otherIcon->setObjectName(QStringLiteral("otherIcon"));
    m_otherIcon->setFixedSize(T::Size::touch, T::Size::touch);
    m_otherIcon->setAlignment(Qt::AlignCenter);
    header->addWidget(m_otherIcon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(T::Space::xs);
    m_otherName = textLabel(QString(), T::Type::heading, theme, &AppTheme::accent, T::Weight::bold, m_otherHeader);
    m_otherName->setObjectName(QStringLiteral("otherName"));
    m_otherName->setWordWrap(true);
    names->addWidget(m_otherName);
    m_otherCode =
        textLabel(QString(), T::Type::small, theme, &AppTheme::textSecondary, T::Weight::regular, m_otherHeader);
    m_otherCode->setObjectName(QStringLiteral("otherCode"));
    Look::face(m_otherCode, theme, Look::Face::mono);
    names->addWidget(m_otherCode);
    header->addLayout(names, 1);
    m_otherKick = new QLabel(::tr(QStringLiteral("drawer_kick")), m_otherHeader);
    m_otherKick->setObjectName(QStringLiteral("otherDrawerKick"));
    // A sheet of its own: the header's tinted box, in the tender's colour, clears every label under it.
    Look::chipLabel(m_otherKick, theme.onBrand, theme.statusFree, T::Type::caption, T::Weight::bold, T::Radius::small,
                    2, 8);
    header->addWidget(m_otherKick, 0, Qt::AlignTop);
    return m_otherHeader;
}

// Where the money goes: the account's name, its number in a fixed-width face to read digit by
// digit, and the tender's note in italics.
QWidget* CheckoutDialog::buildOtherAccount(QWidget* pane)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    m_otherAccountBox = new QWidget(pane);
    m_otherAccountBox->setObjectName(QStringLiteral("otherAccountBox"));
    m_otherAccountBox->setAttribute(Qt::WA_StyledBackground);
    Look::box(m_otherAccountBox, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, T::Radius::control);
    auto* account = new QVBoxLayout(m_otherAccountBox);
    account->setContentsMargins(T::Space::lg, T::Space::lg, T::Space::lg, T::Space::lg);
    account->setSpacing(T::Space::xs);
    m_otherAccount = textLabel(QString(), T::Type::label, theme, &AppTheme::title, T::Weight::regular,
                               m_otherAccountBox, QStringLiteral("otherAccount"));
    m_otherAccount->setWordWrap(true);
    account->addWidget(m_otherAccount);
    m_otherNumberRow = new QWidget(m_otherAccountBox);
    auto* number = new QHBoxLayout(m_otherNumberRow);
    number->setContentsMargins(0, 0, 0, 0);
    number->setSpacing(T::Space::sm);
    number->addWidget(textLabel(::tr(QStringLiteral("account_number_colon")), T::Type::label, theme, &AppTheme::title,
                                T::Weight::regular, m_otherNumberRow));
    m_otherNumber = textLabel(QString(), T::Type::label, theme, &AppTheme::title, T::Weight::semiBold, m_otherNumberRow,
                              QStringLiteral("otherAccountNumber"));
    m_otherNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Look::face(m_otherNumber, theme, Look::Face::mono);
    number->addWidget(m_otherNumber, 1);
    account->addWidget(m_otherNumberRow);
    m_otherNote = textLabel(QString(), T::Type::label, theme, &AppTheme::textSecondary, T::Weight::regular,
                            m_otherAccountBox, QStringLiteral("otherNote"));
    m_otherNote->setWordWrap(true);
    Look::face(m_otherNote, theme, Look::Face::italic);
    account->addWidget(m_otherNote);
    return m_otherAccountBox;
}

void CheckoutDialog::refreshCard()
{
    const Checkout& checkout = m_state.checkout();
    const auto show = [&](Field field, const QString& text) {
        const FieldBox& f = m_fields[field];
        setText(f.value, text.isEmpty() ? QStringLiteral("-") : text);
        f.clear->setVisible(!text.isEmpty());
    };
    show(Field::cardName, checkout.cardName);
    show(Field::cardSuffix, m_entry.cardSuffixText());
    show(Field::approvalCode, m_entry.approvalCodeText());
    const bool naming = m_entry.activeField() == Field::cardName;
    m_letters->setVisible(naming);
    m_cardKeypad->setVisible(!naming);
}

void CheckoutDialog::refreshOther()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const Checkout& checkout = m_state.checkout();
    const std::optional<PaymentMethod> tender = checkout.activePaymentMethod();
    const QColor colour = tenderColour(tender ? tender->colorHex.value_or(QString()) : QString(), theme.tenderFallback);
    const AppIcons::Kind icon =
        tenderIcon(tender ? tender->icon.value_or(QString()) : QString(), tender ? tender->type : QString());
    const QString look = colour.name(QColor::HexArgb) + QString::number(int(icon)) + QString::number(int(theme.dark));
    if (m_otherColour != look) {
        m_otherColour = look;
        Look::box(m_otherHeader, T::tinted(colour, T::Tint::wash), T::tinted(colour, T::Tint::edge), 1,
                  T::Radius::control);
        Look::fill(m_otherIcon, colour, T::Radius::control);
        m_otherIcon->setPixmap(AppIcons::pixmap(icon, 28, theme.onBrand));
        Look::text(m_otherName, colour, T::Type::heading, T::Weight::bold);
        Look::text(m_otherTotal, colour, T::Type::bodyStrong, T::Weight::bold);
    }
    m_otherInk = colour;
    m_otherKick->setVisible(tender && tender->openCashDrawer);
    setText(m_otherName, tender ? tender->name : checkout.paymentMethod.text());
    setText(m_otherCode, tender ? tender->code : QString());
    m_otherCode->setVisible(!m_otherCode->text().isEmpty());
    const QString accountName = tender ? tender->accountName.value_or(QString()) : QString();
    const QString accountNumber = tender ? tender->accountNumber.value_or(QString()) : QString();
    const QString note = tender ? tender->note.value_or(QString()) : QString();
    setText(m_otherAccount,
            accountName.isEmpty() ? QString()
                                  : ::tr(QStringLiteral("account_name_colon")) + QLatin1Char(' ') + accountName);
    m_otherAccount->setVisible(!accountName.isEmpty());
    setText(m_otherNumber, accountNumber);
    m_otherNumberRow->setVisible(!accountNumber.isEmpty());
    setText(m_otherNote, note);
    m_otherNote->setVisible(!note.isEmpty());
    m_otherAccountBox->setVisible(!accountName.isEmpty() || !accountNumber.isEmpty() || !note.isEmpty());

    const bool required = tender && tender->requireReference;
    const QString reference = m_entry.referenceText();
    const FieldBox& f = m_fields[Field::reference];
    setText(
        f.caption,
        ::tr(required ? QStringLiteral("reference_required_caption") : QStringLiteral("reference_optional_caption")));
    Look::text(f.caption, theme, T::Type::caption,
               required && reference.isEmpty() ? &AppTheme::referenceRequired : &AppTheme::textSecondary,
               T::Weight::bold);
    // The reference reads digit by digit in a fixed-width face; the hint in its place steps back.
    if (reference.isEmpty())
        Look::text(f.value, theme, T::Type::lead, &AppTheme::faint, T::Weight::regular);
    else
        Look::text(f.value, theme, T::Type::titleLarge, &AppTheme::title, T::Weight::bold);
    Look::face(f.value, theme, reference.isEmpty() ? Look::Face::plain : Look::Face::mono);
    setText(f.value, reference.isEmpty() ? ::tr(QStringLiteral("tap_to_enter_reference")) : reference);
    f.clear->setVisible(!reference.isEmpty());
}

void CheckoutDialog::rebuildTenders()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QList<Checkout::TenderTab> tabs = m_state.checkout().tenderTabs();
    bool same = tabs.size() == m_tenders.size();
    for (int i = 0; same && i < tabs.size(); ++i)
        same = m_tenders[i]->property("tenderKey").toString() == tabs[i].key.text();
    const bool keyboardOnTabs =
        std::any_of(m_tenders.cbegin(), m_tenders.cend(), [](const QPushButton* tab) { return tab->hasFocus(); });
    if (!same) {
        qDeleteAll(m_tenders);
        m_tenders.clear();
        for (const Checkout::TenderTab& tab : tabs) {
            // The cash tile under its usual name reads in the cashier's language; any other name a
            // back office gave its tender stays as written.
            const bool builtInCash = fromText<PaymentKind>(tab.type) == PaymentKind::cash
                && fromText<PaymentKind>(tab.name) == PaymentKind::cash;
            auto* button = new QPushButton(m_tenderBox);
            button->setObjectName(QStringLiteral("tender_") + tab.key.text());
            button->setProperty("tenderKey", tab.key.text());
            // The tile reads top to bottom: the tender's icon, then its name on one line.
            const QString label = builtInCash ? ::tr(QStringLiteral("cash")) : tab.label;
            button->setAccessibleName(label);
            auto* inside = new QVBoxLayout(button);
            inside->setContentsMargins(tenderTilePadding, tenderTilePadding, tenderTilePadding, tenderTilePadding);
            inside->setSpacing(T::Space::xxs);
            auto* icon = new QLabel(button);
            icon->setObjectName(QStringLiteral("tenderIcon"));
            icon->setAlignment(Qt::AlignCenter);
            icon->setProperty("tenderColour", tenderColour(tab.colorHex, theme.tenderFallback));
            icon->setProperty("tenderIconKind", int(tenderIcon(tab.icon, tab.type)));
            auto* name = new QLabel(button);
            name->setObjectName(QStringLiteral("tenderName"));
            name->setAlignment(Qt::AlignCenter);
            name->setProperty("tenderLabel", label);
            for (QLabel* part : {icon, name}) {
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
                inside->addWidget(part);
            }
            // Reached by the keyboard only: a tap leaves the keys with the pane.
            button->setFocusPolicy(Qt::TabFocus);
            button->installEventFilter(this);
            button->setCursor(Qt::PointingHandCursor);
            button->setCheckable(true);
            Look::choiceChip(button, theme);
            connect(button, &QPushButton::clicked, this, [this, key = tab.key] {
                m_state.checkout().setPaymentMethod(key);
                // Back on Cash, the cash starts from the total again, as at the opening: the
                // change empties it and a cashier would otherwise have to type the total.
                if (paneFor(key) == Pane::cash)
                    m_state.checkout().prepareCheckout();
                m_entry.selectFieldForTender();
                refresh();
                // Choosing the membership tender is choosing to read a card.
                if (paneFor(key) == Pane::member)
                    m_memberPane->openCardReader();
            });
            button->show();
            m_tenders.append(button);
        }
    }
    for (int i = 0; i < tabs.size(); ++i) {
        QPushButton* button = m_tenders[i];
        const bool chosen = m_state.checkout().isSelected(tabs[i]);
        if (!same || button->isChecked() != chosen) {
            button->setChecked(chosen);
            dressTender(button, theme);
        }
    }
    if (!same) {
        placeTenders();
        if (keyboardOnTabs)
            focusTenders();
    }
}

void CheckoutDialog::dressTender(QPushButton* button, const AppTheme& theme)
{
    const bool chosen = button->isChecked();
    auto* icon = button->findChild<QLabel*>(QStringLiteral("tenderIcon"));
    const QColor ink = chosen ? theme.onBrand : icon->property("tenderColour").value<QColor>();
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind(icon->property("tenderIconKind").toInt()), tenderIconSize, ink));
    Look::text(button->findChild<QLabel*>(QStringLiteral("tenderName")), theme, T::Type::small,
               chosen ? &AppTheme::onBrand : &AppTheme::title, T::Weight::bold);
}

void CheckoutDialog::placeTenders()
{
    const int count = int(m_tenders.size());
    if (count == 0)
        return;
    int row = m_tenderRow->viewport()->width();
    if (row <= 0)
        row = m_twoColumns ? 390 : 370;
    const int share = (row - tenderRowEnds) / count;
    const int tile = std::max(tenderTileMinimum, share);
    // Shared tiles fit by their making, their ends spread between them: margins on top would push
    // the last one past the edge by a few pixels and scroll the row for nothing.
    const int margin = share >= tenderTileMinimum ? 0 : tenderTileMargin;
    const int slot = tile + 2 * margin;
    const int width = std::max(row, count * slot);
    // Room left over is spread evenly before, between and after the tiles.
    const int gap = (width - count * slot) / (count + 1);
    const int height = tenderTileHeight;
    m_tenderBox->resize(width, height);
    for (int i = 0; i < count; ++i) {
        QPushButton* button = m_tenders[i];
        button->setGeometry(gap * (i + 1) + slot * i + margin, 0, tile, height);
        // One line: a name longer than its tile ends in an ellipsis and reads whole as a tip.
        auto* name = button->findChild<QLabel*>(QStringLiteral("tenderName"));
        name->ensurePolished();
        const QString label = name->property("tenderLabel").toString();
        const QString shown =
            name->fontMetrics().elidedText(label, Qt::ElideRight, tile - 2 * tenderTilePadding - 2 * 3);
        name->setText(shown);
        button->setToolTip(shown == label ? QString() : label);
    }
}

void CheckoutDialog::focusTenders()
{
    if (m_tenders.isEmpty())
        return;
    const auto chosen =
        std::find_if(m_tenders.cbegin(), m_tenders.cend(), [](const QPushButton* tab) { return tab->isChecked(); });
    (chosen != m_tenders.cend() ? *chosen : m_tenders.first())->setFocus(Qt::TabFocusReason);
}

bool CheckoutDialog::tenderKey(QPushButton* tab, int key)
{
    const int at = int(m_tenders.indexOf(tab));
    const int count = int(m_tenders.size());
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: m_tenders[(at + count - 1) % count]->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: m_tenders[(at + 1) % count]->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keys go back to the pane first: choosing the membership tender opens the card
        // reader, which takes them in its turn.
        setFocus(Qt::OtherFocusReason);
        tab->click();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: setFocus(Qt::TabFocusReason); return true;
    default: return false;
    }
}

bool CheckoutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tenderRow && watched == m_tenderRow->viewport() && event->type() == QEvent::Resize) {
        placeTenders();
        return false;
    }
    auto* tab = qobject_cast<QPushButton*>(watched);
    if (!tab || !m_tenders.contains(tab))
        return ModalDialog::eventFilter(watched, event);
    // A tile the keys reach scrolls into sight.
    if (event->type() == QEvent::FocusIn)
        m_tenderRow->ensureWidgetVisible(tab, 0, 0);
    // Tab arrives at the row on the chosen tender, wherever the row stands in the focus chain (the
    // arrows move along the row with another reason).
    if (event->type() == QEvent::FocusIn && !tab->isChecked()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            QTimer::singleShot(0, this, [this] { focusTenders(); });
            return false;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() && key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
            return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        return tenderKey(tab, key->key());
    }
    return false;
}

void CheckoutDialog::rebuildQuickCash()
{
    const Checkout& checkout = m_state.checkout();
    const bool riel = m_entry.activeField() == Field::cashKhr;
    const auto currency = riel ? Checkout::CashCurrency::khr : Checkout::CashCurrency::usd;
    const double total = m_state.order().total();
    if (m_quickCurrency != int(riel) || m_quickTotal != total) {
        m_quickCurrency = int(riel);
        m_quickTotal = total;
        const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
        qDeleteAll(m_quick);
        m_quick.clear();
        m_quickValues = checkout.quickCashAmounts(currency);
        const bool inBase = riel != isBaseUsd(m_state);
        auto* row = static_cast<QHBoxLayout*>(m_quickBox->layout());
        for (int i = 0; i < m_quickValues.size(); ++i) {
            const double amount = m_quickValues[i];
            const QString text =
                inBase ? m_state.money().formatPrice(amount) : m_state.money().formatSecondaryPrice(amount);
            auto* button = new QPushButton(Look::buttonLabel(text), m_quickBox);
            button->setObjectName(QStringLiteral("quickCash_%1").arg(i));
            button->setFocusPolicy(Qt::NoFocus);
            button->setCursor(Qt::PointingHandCursor);
            button->setCheckable(true);
            button->setMinimumHeight(T::Size::touch);
            Look::choiceChip(button, theme);
            fitChipToItsAmount(button);
            connect(button, &QPushButton::clicked, this, [this, currency, amount] {
                m_entry.applyQuickCash(currency == Checkout::CashCurrency::khr, amount);
                refresh();
            });
            row->insertWidget(row->count() - 1, button);
            button->show();
            m_quick.append(button);
        }
    }
    const double current = riel ? checkout.cashReceivedKhr : checkout.cashReceivedUsd;
    for (int i = 0; i < m_quick.size(); ++i)
        m_quick[i]->setChecked(qFuzzyCompare(m_quickValues[i] + 1, current + 1));
}

void CheckoutDialog::applyFieldLooks()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const Field active = m_entry.activeField();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        QPushButton* box = it->box;
        const bool on = it.key() == active;
        // Other tenders ring the active reference in their own colour, which only a sheet of the
        // box's own can hold.
        if (on && it.key() == Field::reference && m_otherInk.isValid()) {
            Look::box(box, theme.card, m_otherInk, 2, T::Radius::control);
            continue;
        }
        Look::box(box, theme, &AppTheme::card, on ? &AppTheme::accent : &AppTheme::panelBorder, on ? 2 : 1,
                  T::Radius::control);
    }
}

void CheckoutDialog::refresh()
{
    const Checkout& checkout = m_state.checkout();
    const MoneyFormat& money = m_state.money();
    const double total = m_state.order().total();
    setText(m_total, money.formatPrice(total));
    rebuildTenders();

    const Pane pane = paneFor(checkout.paymentMethod);
    const bool cash = pane == Pane::cash;
    const bool card = pane == Pane::card;
    const bool qr = pane == Pane::qr;
    const bool other = pane == Pane::other;
    const bool member = pane == Pane::member;
    m_cashPane->setVisible(cash);
    m_cardPane->setVisible(card);
    m_otherPane->setVisible(other);
    m_khqrPane->setVisible(qr);
    m_khqrPane->setActive(qr);
    m_memberPane->setVisible(member);
    const Checkout::DualAmount due = checkout.amountDue();
    const QString dueText =
        money.formatPrice(due.base) + QStringLiteral(" / ") + money.formatSecondaryPrice(due.secondary);
    if (cash) {
        setText(m_cashDue, dueText);
        const QString usd = m_entry.usdText();
        const QString khr = m_entry.khrText();
        const FieldBox& usdBox = m_fields[Field::cashUsd];
        const FieldBox& khrBox = m_fields[Field::cashKhr];
        setText(usdBox.value, QStringLiteral("$ ") + usd);
        setText(khrBox.value, (isBaseUsd(m_state) ? money.khr.symbol : money.base.symbol) + QLatin1Char(' ') + khr);
        usdBox.clear->setVisible(usd != QLatin1String("0") && usd != QLatin1String("0.00"));
        khrBox.clear->setVisible(khr != QLatin1String("0"));
        rebuildQuickCash();
        const Checkout::DualAmount received = checkout.cashReceivedAmount();
        setText(m_received,
                money.formatPrice(received.base) + QStringLiteral(" / ")
                    + money.formatSecondaryPrice(received.secondary));
        const Checkout::DualAmount change = checkout.change();
        setText(m_change,
                money.formatPrice(change.base) + QStringLiteral(" / ") + money.formatSecondaryPrice(change.secondary));
    } else if (card) {
        refreshCard();
    } else if (other) {
        setText(m_otherTotal, dueText);
        refreshOther();
    } else if (member) {
        m_memberPane->refresh();
    }
    applyFieldLooks();

    const Checkout::ProceedCheck check = checkout.proceedCheck();
    const QString label = Look::buttonLabel(::tr(check.labelKey));
    if (m_proceed->text() != label)
        m_proceed->setText(label);
    m_cartSaleHeld = m_cartSaleHeld || m_state.saleCompletion().saleIsHeld();
    m_proceed->setEnabled(check.allowed && !m_proceeding && !m_state.order().items.isEmpty()
                          && !(qr && m_khqrPane->isConfirming()));
}

void CheckoutDialog::proceed()
{
    // Enter comes here too: it does what the enabled button does and nothing else.
    if (m_proceeding || !m_state.checkout().canProceed())
        return;
    // A QR sale by hand goes through the pane's status check or a supervisor first.
    if (m_state.checkout().proceedCheck().needsGatewayConfirmation) {
        m_khqrPane->confirmByHand();
        return;
    }
    runProceed(this);
}

QCoro::Task<void> CheckoutDialog::runProceed(QPointer<CheckoutDialog> self, bool gatewayConfirmed)
{
    // A QR sale must be confirmed by the gateway before it counts as paid; that pane decides.
    if (!gatewayConfirmed && self->m_state.checkout().proceedCheck().needsGatewayConfirmation)
        co_return;
    if (self->m_proceeding)
        co_return;
    const StoredWord<PaymentKind> tender = self->m_state.checkout().paymentMethod;
    self->m_proceeding = true;
    self->m_error->hide();
    self->refresh();
    PosState& state = self->m_state;
    QPointer<LayerStack> stack = LayerStack::of(self);
    QPointer<PaymentProgressDialog> progress = new PaymentProgressDialog(state, stack);
    stack->openModal(progress, false);
    SaleCompletion::Result result;
    try {
        result = co_await state.saleCompletion().finalizePayment();
    } catch (const std::exception& error) {
        result.errorDetail = QString::fromUtf8(error.what());
    }
    if (progress)
        progress->done();
    // Only a sale the back office holds is paid; a held one keeps the dialog and its error.
    if (result.completed && result.saved) {
        if (self)
            self->done(true);
        if (stack)
            PaymentSuccessDialog::afterSale(stack, state, std::move(result.receipt));
        co_return;
    }
    if (!self)
        co_return;
    self->m_proceeding = false;
    if (paneFor(tender) == Pane::member)
        self->m_memberPane->showChargeOutcome(result.saved && !result.held && !result.cardChargeUnknown,
                                              result.cardCharged);
    self->m_error->setText(result.errorKey.isEmpty() ? result.errorDetail : result.message());
    self->m_error->setVisible(!self->m_error->text().isEmpty());
    self->refresh();
}

bool CheckoutDialog::event(QEvent* event)
{
    // In the cash pane Tab moves between the cash fields instead of the focus; Shift+Tab, and Tab
    // in any other pane, go on to the tender tabs.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !key->isAutoRepeat() && m_entry.tab()) {
            refresh();
            return true;
        }
    }
    return ModalDialog::event(event);
}

void CheckoutDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int key = event->key();
    const QString typed = event->text();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_state.checkout().canProceed()) {
            proceed();
            event->accept();
            return;
        }
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        m_entry.deleteChar();
    } else if (key == Qt::Key_Escape && fieldHoldsTyping()) {
        m_entry.clearBuffer(); // the next Esc leaves
    } else if (key == Qt::Key_Period || key == Qt::Key_Comma) {
        m_entry.updateBuffer(QStringLiteral("."));
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        m_entry.updateBuffer(QString(QChar(u'0' + (key - Qt::Key_0))));
    } else if (typed.size() == 1 && m_entry.typeNameCharacter(typed.front())) {
        // taken by the cardholder name
    } else {
        ModalDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    refresh();
}

bool CheckoutDialog::rejectByKey()
{
    if (m_proceeding)
        return false;
    done(false);
    return true;
}

bool CheckoutDialog::fieldHoldsTyping() const
{
    switch (m_entry.activeField()) {
    case Field::cashUsd:
    case Field::cashKhr: return !m_entry.replacesOnNextKey();
    case Field::cardName: return !m_state.checkout().cardName.isEmpty();
    case Field::cardSuffix: return !m_entry.cardSuffixText().isEmpty();
    case Field::approvalCode: return !m_entry.approvalCodeText().isEmpty();
    case Field::qrRef: return !m_entry.qrRefText().isEmpty();
    case Field::reference: return !m_entry.referenceText().isEmpty();
    case Field::membership:
    case Field::none: break;
    }
    return false;
}

void CheckoutDialog::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

QSize CheckoutDialog::sizeHint() const
{
    const QSize host = hostSize();
    const int width = std::min(m_twoColumns ? twoColumnWidth : oneColumnWidth, host.width() - 2 * T::Space::block);
    return {width, host.height() - 2 * T::Space::page};
}
