/*
 * Ends a paid sale on screen: a success toast, then either a modal card with Print and Done, or a
 * timed paid state with no card at all. Both ways turn the receipt JSON into a PaidSale through
 * paidSaleOf() and pass it to Checkout::showPaidSale(); endPaidSale() follows once the card is
 * closed or the timer fires. The dialog keeps the receipt so that it can be printed again on
 * request. Opening and printing are coroutines, so after each wait they test a QPointer before
 * touching what may have been deleted meanwhile.
 */
#include "screens/checkout/payment_success_dialog.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/money_format.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

constexpr int dialogWidth = 420;
constexpr int badgeSize = 80;
constexpr int checkSize = 44;
// Not constexpr like its neighbours, because setPaidStateDurationForTesting() overwrites it.
// afterSale() reads it when it starts the timer, so a change leaves a timer already running as it
// is.
int paidStateMs = 5000;

// The green check in its ring, drawn once at the screen's pixel ratio.
QPixmap checkBadge(const AppTheme& theme, qreal ratio)
{
    // Allocated in device pixels and then told its ratio, so the drawing below stays in logical
    // units: at ratio 2.0 the badge of 80 holds 160 by 160 pixels.
    QPixmap badge(QSize(badgeSize, badgeSize) * ratio);
    badge.setDevicePixelRatio(ratio);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.statusFree, 2));
    p.setBrush(AppTheme::tinted(theme.statusFree, AppTheme::Tint::soft));
    // The pen is 2 wide and centred on the outline, so the ellipse is drawn from 1 to 79 and its
    // stroke reaches from 0 to 80. Without the inset the ring would be cut at the edges.
    p.drawEllipse(QRectF(1, 1, badgeSize - 2, badgeSize - 2));
    // (80 - 44) / 2 = 18, the same margin on all four sides of the check.
    const int inset = (badgeSize - checkSize) / 2;
    p.drawPixmap(QRect(inset, inset, checkSize, checkSize),
                 AppIcons::pixmap(AppIcons::Kind::check, checkSize, theme.statusFree, ratio));
    return badge;
}

QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The invoice number in a monospace face.
QLabel* orderNumberLabel(const AppTheme& theme, const QString& orderNumber, QWidget* parent)
{
    auto* number =
        centred(textLabel(orderNumber, T::Type::body, theme, &AppTheme::accent, T::Weight::semiBold, parent));
    number->setObjectName(QStringLiteral("paidOrderNumber"));
    // Starts from the font the label already has, so only the family changes. The style hint lets
    // Qt choose a fixed-pitch face where no family of that name is installed.
    QFont mono = number->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    number->setFont(mono);
    return number;
}

// The waiting number the customer listens for, on a tinted band.
QWidget* waitingBox(const AppTheme& theme, const QString& waitingNumber, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("paidWaitingBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    Look::box(box, theme, &AppTheme::brandSoft, &AppTheme::brandSoft, 1, T::Radius::control);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(T::Space::section, T::Space::md, T::Space::section, T::Space::md);
    auto* text = centred(textLabel(ShownText::withDetail(::tr(QStringLiteral("order_waiting_number")), waitingNumber),
                                   T::Type::lead, theme, &AppTheme::accent, T::Weight::bold, box));
    text->setObjectName(QStringLiteral("paidWaitingNumber"));
    row->addWidget(text);
    return box;
}
} // namespace

void PaymentSuccessDialog::setPaidStateDurationForTesting(int ms) { paidStateMs = ms; }

// Never fails on an incomplete receipt. A total that is missing or not a number, such as the
// string "12.50", becomes 0.0; a missing payment method is read as empty text; a QR currency that
// is missing or not recognised falls back to the one selected in the checkout now.
Checkout::PaidSale PaymentSuccessDialog::paidSaleOf(const PosState& state, const Json& receipt)
{
    Checkout::PaidSale paid;
    const auto amount = receipt.find("totalAmount");
    paid.amount = amount != receipt.end() && amount->is_number() ? amount->get<double>() : 0.0;
    paid.paymentMethod =
        StoredWord<PaymentKind>::fromStored(OrderJson::textOf(receipt, "paymentMethod").value_or(QString()));
    paid.qrCurrency = fromText<CurrencyCode>(OrderJson::textOf(receipt, "selectedQrCurrency").value_or(QString()))
                          .value_or(state.checkout().selectedQrCurrency());
    return paid;
}

void PaymentSuccessDialog::afterSale(QWidget* anchor, PosState& state, Json receipt)
{
    ToastService::success(::tr(QStringLiteral("payment_successful")));
    if (PrintContexts::cashierPrinter(state).openSuccessfulPaymentDialogAfterDone) {
        // The task is not awaited: a QCoro task starts running at once and goes on after its
        // handle is dropped, so the dialog stays up after this function has returned.
        open(anchor, state, std::move(receipt));
        return;
    }
    Checkout& checkout = state.checkout();
    checkout.showPaidSale(paidSaleOf(state, receipt));
    // The screen's own timer: a screen that is gone has no paid state to end.
    QTimer::singleShot(paidStateMs, anchor, [&checkout] { checkout.endPaidSale(); });
}

QCoro::Task<void> PaymentSuccessDialog::open(QWidget* anchor, PosState& state, Json receipt)
{
    // Guarded because the wait below can outlast the window. Without a stack there is nowhere to
    // show the dialog, and the function leaves before the paid state is raised. After the wait the
    // checkout is used only if the stack still exists.
    QPointer<LayerStack> stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    auto* dialog = new PaymentSuccessDialog(state, std::move(receipt), stack);
    Checkout& checkout = state.checkout();
    // Raised before the wait, so the sale counts as paid the whole time the card is open. It is
    // read from the dialog because the receipt has been moved into it.
    checkout.showPaidSale(dialog->paidSale());
    co_await stack->openModal(dialog, false);
    if (!stack)
        co_return;
    checkout.endPaidSale();
}

// m_paid is worked out from m_receipt, since the parameter has been moved from by then. This
// relies on m_receipt being declared before m_paid in the class: members are initialised in the
// order of declaration, not of this list.
PaymentSuccessDialog::PaymentSuccessDialog(PosState& state, Json receipt, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_receipt(std::move(receipt)), m_paid(paidSaleOf(state, m_receipt))
{
    setObjectName(QStringLiteral("paymentSuccessDialog"));
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    // Qt leaves a style sheet background of a QWidget subclass undrawn unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);
    const QString orderNumber = OrderJson::textOf(m_receipt, "orderNumber").value_or(QString());
    const QString waitingNumber = OrderJson::textOf(m_receipt, "waitingNumber").value_or(QString());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(T::Space::card, T::Space::card, T::Space::card, T::Space::card);
    column->setSpacing(T::Space::xl);

    auto* badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("paidBadge"));
    badge->setPixmap(checkBadge(theme, 2.0));
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* title = centred(textLabel(::tr(QStringLiteral("payment_successful")), T::Type::title, theme, &AppTheme::title,
                                    T::Weight::bold, this));
    title->setObjectName(QStringLiteral("paidTitle"));
    column->addWidget(title);
    // A number that is absent or empty gets no row, instead of a blank line in the card.
    if (!orderNumber.isEmpty())
        column->addWidget(orderNumberLabel(theme, orderNumber, this));
    if (!waitingNumber.isEmpty())
        column->addWidget(waitingBox(theme, waitingNumber, this));
    buildAmount(column, theme);
    column->addSpacing(T::Space::md);
    column->addWidget(buildPrintButton(theme));
    column->addWidget(buildDoneButton(theme));
}

// The amount paid, large, and under it how it was paid.
void PaymentSuccessDialog::buildAmount(QVBoxLayout* column, const AppTheme& theme)
{
    const MoneyFormat& money = m_state.money();
    // A KHQR sale shows what the customer's code asked for, in its own currency.
    const bool qr = paymentKindNamed(m_paid.paymentMethod.text()) == PaymentKind::qr;
    // Either formatter gets the same m_paid.amount; a QR sale differs in passing its currency
    // along, the one the tender line below names in brackets.
    QString amountText = money.formatPrice(m_paid.amount);
    if (qr)
        amountText = money.formatPriceForCurrency(m_paid.qrCurrency, m_paid.amount);
    // The built-in tenders in the cashier's language; a tender the back office named as named.
    const QString tender = qr ? QStringLiteral("ABA KHQR (%1)").arg(toText(m_paid.qrCurrency))
                              : Checkout::shownTenderName(m_paid.paymentMethod.text());
    auto* amount = centred(textLabel(amountText, T::Type::figure, theme, &AppTheme::statusFree, T::Weight::bold, this));
    amount->setObjectName(QStringLiteral("paidAmount"));
    column->addWidget(amount);
    auto* tenderLabel =
        centred(textLabel(tender, T::Type::label, theme, &AppTheme::textSecondary, T::Weight::regular, this));
    tenderLabel->setObjectName(QStringLiteral("paidTender"));
    column->addWidget(tenderLabel);
}

// Print Receipt: its icon gives way to a spinner while the receipt prints.
QPushButton* PaymentSuccessDialog::buildPrintButton(const AppTheme& theme)
{
    m_print = new QPushButton(this);
    m_print->setObjectName(QStringLiteral("paidPrint"));
    // Only Tab brings the focus here, a click does not. After Print was clicked with the mouse the
    // focus is still on Done, and so Enter still closes the dialog.
    m_print->setFocusPolicy(Qt::TabFocus);
    m_print->setCursor(Qt::PointingHandCursor);
    Look::toolButton(m_print, theme, &AppTheme::card, &AppTheme::accent, &AppTheme::accent, T::Radius::control,
                     T::Size::control, T::Type::bodyStrong);
    // Icon, spinner and text are child widgets in a row on the button, not the button's own icon
    // and text, so setPrinting() can swap them one by one. The stretches at both ends keep them
    // centred.
    auto* printRow = new QHBoxLayout(m_print);
    printRow->setSpacing(T::Space::md);
    printRow->addStretch();
    m_printIcon = new QLabel(m_print);
    m_printIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::print, T::Size::icon, theme.accent));
    printRow->addWidget(m_printIcon);
    m_printSpinner = new BusySpinner(T::Size::icon, theme.accent, m_print);
    // Hidden to match m_printing, which starts as false.
    m_printSpinner->hide();
    printRow->addWidget(m_printSpinner);
    m_printText = textLabel(::tr(QStringLiteral("print_receipt")), T::Type::bodyStrong, theme, &AppTheme::accent,
                            T::Weight::semiBold, m_print);
    m_printText->setObjectName(QStringLiteral("paidPrintText"));
    printRow->addWidget(m_printText);
    printRow->addStretch();
    // These parts lie on top of the button and would take the mouse themselves. Letting events
    // through makes a click on the icon or the words a click on the button.
    for (QWidget* part : {static_cast<QWidget*>(m_printIcon), static_cast<QWidget*>(m_printSpinner),
                          static_cast<QWidget*>(m_printText)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The coroutine gets the dialog as a QPointer because it may outlive it. Its task can be
    // dropped, as runPrint() reports the outcome itself.
    connect(m_print, &QPushButton::clicked, this, [this] { runPrint(this); });
    return m_print;
}

QPushButton* PaymentSuccessDialog::buildDoneButton(const AppTheme& theme)
{
    m_done = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("done"))), this);
    m_done->setObjectName(QStringLiteral("paidDone"));
    m_done->setFocusPolicy(Qt::TabFocus);
    m_done->setCursor(Qt::PointingHandCursor);
    Look::button(m_done, theme, Look::Button::primary, T::Size::control);
    connect(m_done, &QPushButton::clicked, this, [this] { ModalDialog::done(true); });
    return m_done;
}

// The focus is set only when the event loop runs again, after the show has been dealt with. m_done
// is the timer's context object, so nothing fires if the dialog is deleted first.
void PaymentSuccessDialog::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    // Done has the keyboard: Enter or Space ends the sale's dialog, Tab reaches Print.
    QTimer::singleShot(0, m_done, qOverload<>(&QWidget::setFocus));
}

// Sees the keys that the focused button did not use up itself. Enter held down on Print does not
// queue several prints, because runPrint() ignores a click while one is running.
void PaymentSuccessDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The focused button answers; anywhere else the key is Done's.
        if (m_print->hasFocus())
            m_print->click();
        else
            ModalDialog::done(true);
        break;
    // Esc leaves with the same result as Done: the sale is already paid, so there is nothing to
    // cancel.
    case Qt::Key_Escape: ModalDialog::done(true); break;
    // Returns before accept(), so for other keys the base class decides whether the event is used
    // up.
    default: ModalDialog::keyPressEvent(event); return;
    }
    event->accept();
}

// The width is 420, or the host's width less a margin on both sides if that is smaller. The height
// is then asked for that very width, because the labels wrap and need more lines in a narrow card.
QSize PaymentSuccessDialog::sizeHint() const
{
    const QSize host = hostSize();
    const int width = std::min(dialogWidth, host.width() - 2 * T::Space::block);
    return {width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height()};
}

// m_printing is both the lock that runPrint() tests and the state the button shows. It is changed
// only here, so that the two stay in step and either the icon or the spinner is showing, not both.
void PaymentSuccessDialog::setPrinting(bool printing)
{
    m_printing = printing;
    m_printIcon->setVisible(!printing);
    m_printSpinner->setVisible(printing);
    m_printText->setText(::tr(printing ? QStringLiteral("printing_dots") : QStringLiteral("print_receipt")));
}

// Static and working through a QPointer, because Done can close the dialog while the printer is
// busy; a member coroutine would be left with a dangling this. A press during a running print ends
// here.
QCoro::Task<void> PaymentSuccessDialog::runPrint(QPointer<PaymentSuccessDialog> self)
{
    if (!self || self->m_printing)
        co_return;
    self->setPrinting(true);
    // Fetched before the wait, while the dialog is sure to be there to be asked for its stack.
    QPointer<LayerStack> screen = LayerStack::of(self);
    const bool printed = co_await self->m_state.saleCompletion().reprintSaleReceipt(self->m_receipt);
    // Done may have been pressed meanwhile: the outcome is still told while the screen is up.
    if (screen && screen->isVisible()) {
        if (printed)
            ToastService::success(::tr(QStringLiteral("receipt_printed_success")));
        else
            ToastService::error(::tr(QStringLiteral("printing_failed_check_printer")));
    }
    // Done after success and failure alike, so a failed print can be tried again from the same
    // button.
    if (self)
        self->setPrinting(false);
}
