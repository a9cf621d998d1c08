/*
 * Shows the foot of the cart: a customer banner, a column of amount rows and the buttons that act
 * on the order. The constructor builds the widgets once and then calls refresh(), which reads
 * settings, order and tables from PosState and updates texts, visibility and enabled states.
 * Nothing here listens to the state, so refresh() has to be called after a change for it to show.
 * Theme and language are remembered between calls, so their share of the work runs only when they
 * change. Clicks leave as signals, save for detaching the customer, which goes straight to the
 * order.
 */
#include "screens/cart/cart_summary.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/kit/side_by_side_layout.h"
#include "ui/kit/slow_wait_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// Shared by print bill, send to kitchen and checkout, so the three stay equally tall.
constexpr int actionHeight = 52;

// A percentage as the labels write it: 10, 7.5.
QString shortNumber(double value) { return QString::number(value, 'g', 12); }
} // namespace

// An empty discount type compares unequal to the enumerator, so an order without one gets the bare
// text and needs no test of its own.
QString CartSummary::discountLabel(const QString& discountText, std::optional<DiscountType> discountType,
                                   double percentage)
{
    // Format 'f' with 0 decimals rounds to a whole number, so 7.6 reads as "(8%)".
    if (discountType == DiscountType::percentage && percentage > 0)
        return discountText + QStringLiteral(" (") + QString::number(percentage, 'f', 0) + QStringLiteral("%)");
    return discountText;
}

QString CartSummary::taxLabel(const QString& taxText, bool inclusive, double percentage)
{
    // The mark carries the closing bracket, since "Incl" has to stand inside it. An inclusive 7.5
    // is put together from " (", "7.5" and "% Incl)"; shortNumber() drops trailing zeros, so 10.0
    // reads as "10".
    const QString mark = inclusive ? QStringLiteral("% Incl)") : QStringLiteral("%)");
    return taxText + QStringLiteral(" (") + shortNumber(percentage) + mark;
}

// The build order is the order on the screen, top to bottom. refresh() comes last because it, and
// the applyTheme() it calls, dereference the widgets made above.
CartSummary::CartSummary(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("cartSummary"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(T::Space::section, T::Space::xl, T::Space::section, T::Space::section);
    column->setSpacing(T::Space::xs);

    // The banner: the attach bar or the customer's card. Its texts are fixed English.
    column->addWidget(buildAttachBar());
    // Both banner widgets stay in the layout for good; refreshBanner() shows one of them at most,
    // and a hidden widget takes no room.
    column->addWidget(buildCustomerCard());
    column->addSpacing(T::Space::xs);
    buildAmounts(column);
    column->addSpacing(T::Space::md);
    column->addWidget(buildActions());
    column->addSpacing(T::Space::md);
    column->addWidget(buildCheckout());

    refresh();
}

QWidget* CartSummary::buildAttachBar()
{
    m_attach = new QPushButton(QStringLiteral("Attach Customer / Scan Card"), this);
    m_attach->setObjectName(QStringLiteral("attachCustomer"));
    m_attach->setCursor(Qt::PointingHandCursor);
    // The member is held as a plain QWidget, hence the cast to reach the button's signal.
    connect(static_cast<QPushButton*>(m_attach), &QPushButton::clicked, this, &CartSummary::customerLookupRequested);
    return m_attach;
}

// The attached customer: initial, name and phone, group, the detach mark; under them the points
// and the redeem chip.
QWidget* CartSummary::buildCustomerCard()
{
    m_customer = new QWidget(this);
    m_customer->setObjectName(QStringLiteral("customerCard"));
    m_customer->setAttribute(Qt::WA_StyledBackground);
    auto* card = new QVBoxLayout(m_customer);
    card->setContentsMargins(T::Space::xl, T::Space::md, T::Space::md, T::Space::md);
    card->setSpacing(T::Space::xs);
    auto* who = new QHBoxLayout;
    who->setSpacing(T::Space::md);
    m_avatar = new QLabel(m_customer);
    m_avatar->setFixedSize(36, 36);
    m_avatar->setAlignment(Qt::AlignCenter);
    who->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    m_customerName = new ElidedLabel(m_customer);
    m_customerName->setObjectName(QStringLiteral("customerName"));
    m_customerPhone = new ElidedLabel(m_customer);
    names->addWidget(m_customerName);
    names->addWidget(m_customerPhone);
    // The stretch gives the names the spare width, while the group below is held to 80 pixels so
    // that a long one can't crowd them out.
    who->addLayout(names, 1);
    m_group = new ElidedLabel(m_customer);
    m_group->setMaximumWidth(80);
    who->addWidget(m_group);
    m_detach = new QPushButton(m_customer);
    m_detach->setObjectName(QStringLiteral("detachCustomer"));
    m_detach->setFixedSize(T::Size::touch, T::Size::touch);
    m_detach->setCursor(Qt::PointingHandCursor);
    // Only the order is changed here. The card goes away when refreshBanner() next finds no
    // selected customer.
    connect(m_detach, &QPushButton::clicked, this, [this] { m_state.order().detachCustomer(); });
    who->addWidget(m_detach);
    card->addLayout(who);
    auto* loyalty = new QHBoxLayout;
    loyalty->setSpacing(T::Space::sm);
    m_points = new QLabel(m_customer);
    m_points->setObjectName(QStringLiteral("customerPoints"));
    // refreshBanner() puts a coloured span into this text; as plain text its tags would show.
    m_points->setTextFormat(Qt::RichText);
    loyalty->addWidget(m_points, 1);
    m_redeem = new QPushButton(m_customer);
    m_redeem->setObjectName(QStringLiteral("redeemPoints"));
    m_redeem->setCursor(Qt::PointingHandCursor);
    connect(m_redeem, &QPushButton::clicked, this, &CartSummary::redeemPointsRequested);
    loyalty->addWidget(m_redeem);
    card->addLayout(loyalty);
    return m_customer;
}

// Subtotal, discount with its edit button, points redeemed, tax and total, a rule between rows.
void CartSummary::buildAmounts(QVBoxLayout* column)
{
    // Made ahead of the rows because addRow() takes it as the trailing widget of the discount row.
    m_discountEdit = new QPushButton(this);
    m_discountEdit->setObjectName(QStringLiteral("editOrderDiscount"));
    m_discountEdit->setFixedSize(T::Size::touch, T::Size::touch);
    m_discountEdit->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_discountEdit);
    connect(m_discountEdit, &QPushButton::clicked, this, &CartSummary::discountRequested);
    // The subtotal must be the first row made: addRow() takes an empty m_subtotal.box as the sign
    // that no rule is needed. The redeem and tax rows come later and so have rules, which
    // refresh() uses without a null check.
    m_subtotal = addRow(QStringLiteral("summarySubtotal"));
    m_discount = addRow(QStringLiteral("summaryDiscount"), false, m_discountEdit);
    m_loyalty = addRow(QStringLiteral("summaryRedeem"));
    m_tax = addRow(QStringLiteral("summaryTax"));
    m_total = addRow(QStringLiteral("summaryTotal"), true);
    // addRow() puts nothing into the column itself. Each rule goes in just before its own row, so
    // hiding a row together with its rule leaves no doubled line.
    for (Row* row : {&m_subtotal, &m_discount, &m_loyalty, &m_tax, &m_total}) {
        if (row->rule)
            column->addWidget(row->rule);
        column->addWidget(row->box);
    }
}

// Print bill and send to kitchen, side by side where both keep their words whole (else one above
// the other), each with a spinner while it works; under them, once the bill has waited long, the
// word that the back office is slow.
QWidget* CartSummary::buildActions()
{
    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("cartActions"));
    auto* column = new QVBoxLayout(m_actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::sm);
    auto* actions = new SideBySideLayout(T::Space::md);
    column->addLayout(actions);
    // Starts without text: refresh() fills it in the chosen language and tells it through follow()
    // whether a bill is being printed.
    m_billSlow = new SlowWaitLine(QString(), m_actions);
    m_billSlow->setAlignment(Qt::AlignCenter);
    column->addWidget(m_billSlow);
    // Makes one button and hands its spinner back through the pointer, because refresh() shows and
    // hides each spinner by its own member. The spinner is a child of the button and lies on its
    // face at the left edge.
    const auto action = [this, actions](const QString& name, BusySpinner** spinner) {
        auto* button = new QPushButton(m_actions);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(20, 20));
        auto* inner = new QHBoxLayout(button);
        inner->setContentsMargins(T::Space::xl, 0, 0, 0);
        *spinner = new BusySpinner(18, Qt::white, button);
        (*spinner)->hide();
        inner->addWidget(*spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
        inner->addStretch();
        actions->addWidget(button);
        return button;
    };
    m_printBill = action(QStringLiteral("printBill"), &m_billSpinner);
    connect(m_printBill, &QPushButton::clicked, this, &CartSummary::printBillRequested);
    m_sendKitchen = action(QStringLiteral("sendToKitchen"), &m_kitchenSpinner);
    connect(m_sendKitchen, &QPushButton::clicked, this, &CartSummary::sendToKitchenRequested);
    return m_actions;
}

// Checkout, across the whole width, also where the actions above are hidden.
QWidget* CartSummary::buildCheckout()
{
    // A child of the summary and not of m_actions, since refresh() hides that box for a retail
    // business.
    m_checkout = new QPushButton(this);
    m_checkout->setObjectName(QStringLiteral("checkout"));
    m_checkout->setCursor(Qt::PointingHandCursor);
    m_checkout->setIconSize(QSize(20, 20));
    connect(m_checkout, &QPushButton::clicked, this, &CartSummary::checkoutRequested);
    return m_checkout;
}

// Makes one amount row: label, optional trailing widget, free space, value. The returned struct
// only points at the widgets, which belong to the summary or to the row's box through their Qt
// parents. Label and value extend the row's object name, as in "summaryTaxValue".
CartSummary::Row CartSummary::addRow(const QString& name, bool total, QWidget* trailing)
{
    Row row;
    // The first row sits right under the banner: no rule above it.
    if (m_subtotal.box) {
        row.rule = new QWidget(this);
        row.rule->setFixedHeight(1);
    }
    row.box = new QWidget(this);
    row.box->setObjectName(name);
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(0, total ? T::Space::xs : 0, 0, 0);
    line->setSpacing(T::Space::xs);
    row.label = new ElidedLabel(row.box);
    row.label->setObjectName(name + QStringLiteral("Label"));
    row.label->setMinimumHeight(total ? 32 : 26);
    row.label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // its text, cut only when short of room
    line->addWidget(row.label, 0);
    if (trailing) {
        trailing->setParent(row.box);
        line->addWidget(trailing);
    }
    // Standing after the trailing widget, the stretch keeps the edit button beside its label and
    // the value at the right edge.
    line->addStretch(1);
    row.value = new QLabel(row.box);
    row.value->setObjectName(name + QStringLiteral("Value"));
    row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(row.value);
    return row;
}

// Applies the looks that depend on the light or dark theme. The colour of the discount value is
// missing here, because it depends on the label's text and refresh() sets it.
void CartSummary::applyTheme()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    Look::topBar(this, theme);
    Look::box(m_customer, theme, &AppTheme::brandSoft, &AppTheme::panelBorder, 1, T::Radius::control);
    // The icons are pixmaps drawn in a theme colour, so they have to be drawn anew here; new
    // button looks alone would leave them in the old colour.
    static_cast<QPushButton*>(m_attach)->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::person, 20, theme.onBrand)));
    Look::solidButton(m_attach, theme, &AppTheme::customerBar, &AppTheme::onBrand, T::Size::touch, T::Type::body);
    Look::chipLabel(m_avatar, theme, &AppTheme::onBrand, &AppTheme::primary, T::Type::lead, T::Weight::bold, 18, 0, 0);
    Look::text(m_customerName, theme, T::Type::body, &AppTheme::title, T::Weight::bold);
    Look::text(m_customerPhone, theme, T::Type::small, &AppTheme::textSecondary);
    Look::chipLabel(m_group, theme, &AppTheme::accent, &AppTheme::brandSoft, T::Type::caption, T::Weight::bold, 8, 2,
                    6);
    m_detach->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::close, 18, theme.textSecondary)));
    Look::glyphButton(m_detach, theme, &AppTheme::textSecondary, &AppTheme::hover, T::Size::touch, T::Type::body);
    Look::text(m_points, theme, T::Type::small, &AppTheme::title, T::Weight::semiBold);
    m_discountEdit->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::percent, 16, theme.accent)));
    Look::glyphButton(m_discountEdit, theme, &AppTheme::accent, &AppTheme::brandSoft, T::Size::touch, T::Type::body);
    for (Row* row : {&m_subtotal, &m_discount, &m_loyalty, &m_tax, &m_total}) {
        if (row->rule)
            Look::fill(row->rule, theme, &AppTheme::panelBorder);
        Look::box(row->box, theme, &AppTheme::card, &AppTheme::card, 0, 0);
    }
    Look::box(m_actions, theme, &AppTheme::card, &AppTheme::card, 0, 0);
    Look::text(m_billSlow, theme, T::Type::small, &AppTheme::textSecondary);
    // The total is left out of this loop, as its label and value get larger looks of their own
    // below.
    for (Row* row : {&m_subtotal, &m_discount, &m_loyalty, &m_tax})
        Look::text(row->label, theme, T::Type::label, &AppTheme::textSecondary, T::Weight::medium);
    Look::text(m_total.label, theme, T::Type::lead, &AppTheme::title, T::Weight::bold);
    Look::text(m_total.value, theme, T::Type::title, &AppTheme::statusOccupied, T::Weight::bold);
    Look::text(m_subtotal.value, theme, T::Type::body, &AppTheme::title, T::Weight::semiBold);
    Look::text(m_loyalty.value, theme, T::Type::body, &AppTheme::title, T::Weight::semiBold);
    Look::text(m_tax.value, theme, T::Type::body, &AppTheme::title, T::Weight::semiBold);
    m_printBill->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::receipt, 20, theme.onBrand)));
    Look::gradientButton(m_printBill, theme, &AppTheme::billStart, &AppTheme::billEnd, &AppTheme::disabledFace,
                         &AppTheme::disabledInk, &AppTheme::onBrand, actionHeight, T::Type::body);
    m_sendKitchen->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::restaurant, 20, theme.onBrand)));
    Look::gradientButton(m_sendKitchen, theme, &AppTheme::kitchenFace, &AppTheme::kitchenFace, &AppTheme::kitchenIdle,
                         &AppTheme::onBrand, &AppTheme::onBrand, actionHeight, T::Type::body);
    m_checkout->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::membershipCard, 20, theme.onBrand)));
    Look::gradientButton(m_checkout, theme, &AppTheme::tabInkStart, &AppTheme::tabInkEnd, &AppTheme::disabledFace,
                         &AppTheme::disabledInk, &AppTheme::onBrand, actionHeight, T::Type::body);
    for (QPushButton* button : {m_printBill, m_sendKitchen, m_checkout})
        Look::keyRing(button, theme);
    m_redeeming = !m_redeeming; // forces the chip's look on the next refresh
}

// Leaves a label alone when it already shows the text, so a refresh() with nothing new doesn't
// disturb it. Button texts are compared in the same way where they are set.
void CartSummary::setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// Brings the whole summary in line with the state and can be called repeatedly. The theme comes
// first because a change of it also forces the language captions to be set again.
void CartSummary::refresh()
{
    const TerminalSettings& settings = m_state.settings();
    const ActiveOrder& order = m_state.order();
    const MoneyFormat money = m_state.money();
    // m_darkState starts at -1, which is neither 0 nor 1, so the first call always applies a
    // theme.
    if (m_darkState != int(settings.isDarkMode)) {
        m_darkState = int(settings.isDarkMode);
        applyTheme();
        m_language.clear();
    }
    // Only the three captions below wait for this flag. The other translated texts are looked up
    // on each call that shows them.
    const bool languageChanged = m_language != settings.selectedLanguage;
    m_language = settings.selectedLanguage;
    if (languageChanged) {
        setText(m_subtotal.label, ::tr(QStringLiteral("subtotal")));
        setText(m_total.label, ::tr(QStringLiteral("total")));
        setText(m_billSlow, ::tr(QStringLiteral("startup_waiting_title")));
    }

    refreshBanner();

    // Subtotal, tax and total come from this one result; the discount and the redeemed amount are
    // asked of the order separately.
    const ActiveOrder::Amounts amounts = order.amounts();
    setText(m_subtotal.value, money.formatPrice(amounts.subtotal));
    const QString discount =
        discountLabel(::tr(QStringLiteral("discount")), order.discountKind(), order.discountPercentage());
    setText(m_discount.label, discount);
    // Red where the label says "Discount" as written (the English text).
    const bool red = discount.contains(QLatin1String("Discount"));
    // Styled on each call and not in applyTheme(), since the colour can change with the language
    // while the theme stays the same.
    Look::text(m_discount.value, T::forMode(settings.isDarkMode), T::Type::body,
               red ? &AppTheme::statusOccupied : &AppTheme::title, T::Weight::semiBold);
    // This row is not hidden at zero, as the redeem and tax rows can be, because it holds the edit
    // button.
    setText(m_discount.value, QStringLiteral("-") + money.formatPrice(order.orderDiscountAmount()));

    // The row follows the amount, but the bracket in its label follows the points: an amount above
    // 0 with less than 1 point shows the bare word.
    const bool redeemed = order.loyaltyDiscountAmount() > 0;
    m_loyalty.box->setVisible(redeemed);
    m_loyalty.rule->setVisible(redeemed);
    if (redeemed) {
        QString label = ::tr(QStringLiteral("redeem"));
        if (order.loyaltyPointsRedeemed() >= 1)
            label += QStringLiteral(" (")
                + AppLocalizations::fill(::tr(QStringLiteral("points_count")),
                                         {{QStringLiteral("count"), QString::number(order.loyaltyPointsRedeemed())}})
                + QLatin1Char(')');
        setText(m_loyalty.label, label);
        setText(m_loyalty.value, QStringLiteral("-") + money.formatPrice(order.loyaltyDiscountAmount()));
    }

    m_tax.box->setVisible(settings.enableTax);
    m_tax.rule->setVisible(settings.enableTax);
    if (settings.enableTax) {
        setText(m_tax.label,
                taxLabel(::tr(QStringLiteral("tax")), settings.taxType == TaxType::inclusive, settings.taxPercentage));
        setText(m_tax.value, money.formatPrice(amounts.tax));
    }
    setText(m_total.value, money.formatPrice(amounts.total));

    // The actions.
    m_actions->setVisible(settings.businessType != BusinessType::retail);
    const bool hasLines = !order.items().isEmpty();
    // Only a dine-in order without a selected table is not ready. For another service type the
    // inner test is false, so the negation gives true.
    const bool contextReady = !(order.serviceType() == ServiceType::dineIn && !m_state.tables().selectedTable());
    const QString billText =
        ::tr(order.isPrintingBill() ? QStringLiteral("printing_dots") : QStringLiteral("print_bill"));
    // The button holds the text in the form Look::buttonLabel() returned, so the comparison has to
    // use that form too.
    if (m_printBill->text() != Look::buttonLabel(billText))
        m_printBill->setText(Look::buttonLabel(billText));
    m_billSpinner->setVisible(order.isPrintingBill());
    // The bill is saved at the back office before it prints: a slow answer is the long part.
    m_billSlow->follow(order.isPrintingBill());
    // Disabled while a print is under way, so a second click can't ask for the bill again.
    m_printBill->setEnabled(!order.isPrintingBill() && hasLines && contextReady);
    const QString kitchenText =
        ::tr(order.isSendingToKitchen() ? QStringLiteral("sending_kitchen_dots") : QStringLiteral("send_kitchen"));
    if (m_sendKitchen->text() != Look::buttonLabel(kitchenText))
        m_sendKitchen->setText(Look::buttonLabel(kitchenText));
    m_kitchenSpinner->setVisible(order.isSendingToKitchen());
    // hasKitchenChanges() takes the place of hasLines here, so an order with lines can still leave
    // this button disabled.
    m_sendKitchen->setEnabled(!order.isSendingToKitchen() && order.hasKitchenChanges() && contextReady);
    const QString checkoutText = Look::buttonLabel(::tr(QStringLiteral("checkout")));
    if (m_checkout->text() != checkoutText)
        m_checkout->setText(checkoutText);
    // Printing or sending in progress doesn't disable checkout; it asks only for a line and a
    // ready context.
    m_checkout->setEnabled(hasLines && contextReady);
}

// m_customerTools is false at first, so the attach bar and the redeem chip stay hidden until this
// is called with true. Only the banner depends on it, so the rest needs no refresh.
void CartSummary::setCustomerToolsAvailable(bool available)
{
    m_customerTools = available;
    refreshBanner();
}

// A selected customer shows the card, whether the tools are available or not; without one the
// attach bar shows if they are, else neither. With no customer the method stops early, and the
// hidden card keeps its old texts until the next customer's replace them.
void CartSummary::refreshBanner()
{
    const ActiveOrder& order = m_state.order();
    const std::optional<CustomerModel>& customer = order.selectedCustomer();
    m_attach->setVisible(!customer && m_customerTools);
    m_redeem->setVisible(m_customerTools);
    m_customer->setVisible(bool(customer));
    if (!customer)
        return;
    // "anna" gives "A"; an empty name gives "?", so the avatar is not left blank.
    const QString initial = customer->name.isEmpty() ? QStringLiteral("?") : customer->name.left(1).toUpper();
    setText(m_avatar, initial);
    setText(m_customerName, customer->name);
    setText(m_customerPhone, customer->phone);
    // No group and a group with an empty name both end as an empty string, which hides the label.
    const QString group = customer->customerGroup ? customer->customerGroup->name : QString();
    m_group->setVisible(!group.isEmpty());
    setText(m_group, group);

    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // Judged by points, while the redeem row in refresh() is judged by amount. During a redemption
    // the count shown is what the order says remains, otherwise the customer's own balance.
    const bool redeeming = order.loyaltyPointsRedeemed() >= 1;
    const int points = redeeming ? order.remainingLoyaltyPoints() : customer->loyaltyPoints;
    QString text = QStringLiteral("★ %1 pts").arg(points);
    // With 120 points and 8 estimated the label reads "★ 120 pts (+8 on checkout)". The colour's
    // name is part of the text, so setText() also notices when a new theme changes it.
    if (order.estimatedPointsEarned() > 0)
        text += QStringLiteral(" <span style=\"color:%1\">(+%2 on checkout)</span>")
                    .arg(theme.statusFree.name())
                    .arg(order.estimatedPointsEarned());
    setText(m_points, text);
    // With 50 points in use the chip starts "Using 50 pts"; a click sends the same signal in both
    // states.
    const QString chip = redeeming ? QStringLiteral("Using %1 pts (-%2)")
                                         .arg(order.loyaltyPointsRedeemed())
                                         .arg(m_state.money().formatPrice(order.loyaltyDiscountAmount()))
                                   : QStringLiteral("Redeem Points");
    if (m_redeem->text() != chip)
        m_redeem->setText(chip);
    if (redeeming != m_redeeming) {
        m_redeeming = redeeming;
        Look::toneButton(m_redeem, theme, redeeming ? &AppTheme::statusFree : &AppTheme::redeemInk, true,
                         T::Radius::small, 36, T::Type::small);
    }
}
