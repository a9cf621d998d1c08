/*
 * Shows a past order's receipt from its JSON and lets the cashier reprint or void it. The
 * constructor stacks a title, a scrolling body and a button row; the body's helpers append to one
 * shared layout in turn and read the order through the HistoryOrder functions. show() opens the
 * dialog and waits for it to end. voidOrder() carries on after the receipt has closed, through
 * approval, confirmation and the call to the shifts store, so it works from its arguments and
 * touches no member of the dialog.
 */
#include "screens/shifts/past_order_receipt.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "models/quantity_text.h"
#include "screens/common/supervisor_approval.h"
#include "screens/shifts/history_parts.h"
#include "screens/shifts/shift_texts.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/history_order.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/word_wrap_label.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using T = AppTheme;
namespace H = HistoryOrder;

namespace {
// Used both for the cashier's own permission check and for the supervisor's request, so the two
// ask about the same right.
const QString kVoidPermission = QStringLiteral("void_invoice");

// One label and value row: a discount's value in red; the total larger, bold, in the accent.
QWidget* summaryRow(const AppTheme& theme, const QString& label, const QString& value, bool isDiscount = false,
                    bool isTotal = false, QWidget* parent = nullptr)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("receiptSummaryRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    QLabel* caption = textLabel(label, isTotal ? T::Type::lead : T::Type::body, theme, &AppTheme::title,
                                isTotal ? T::Weight::bold : T::Weight::regular, row);
    caption->setObjectName(QStringLiteral("receiptSummaryLabel"));
    // The caption takes the spare width, which pushes the amounts to the right edge of their rows.
    line->addWidget(caption, 1);
    // The total's ink wins if a row is flagged as both total and discount.
    const Look::Ink ink = isTotal ? &AppTheme::accent : isDiscount ? &AppTheme::danger : &AppTheme::title;
    QLabel* amount = textLabel(value, isTotal ? T::Type::lead : T::Type::body, theme, ink, T::Weight::bold, row);
    amount->setObjectName(QStringLiteral("receiptSummaryValue"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(amount);
    return row;
}

// The number stored with the order comes first; if it is absent or null, the tables state is asked
// by order id. An empty result means there is none, and addInfoRows() then leaves the line out.
QString waitingNumber(const PosState& state, const nlohmann::ordered_json& order)
{
    // contains() has to come before the const operator[], whose behaviour is undefined for a
    // missing key.
    if (order.is_object() && order.contains("waitingNumber") && !order["waitingNumber"].is_null())
        return H::text(order, "waitingNumber");
    // The map's values are optional themselves, so an id it lacks and an id mapped to nothing both
    // end as an empty text.
    return state.tables().orderWaitingNumbers().value(H::whole(order, "id")).value_or(QString());
}

// The order number as the title, with a VOIDED tag when voided.
QHBoxLayout* titleRow(const AppTheme& theme, const nlohmann::ordered_json& order, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    auto* title = new ElidedLabel(parent);
    title->setObjectName(QStringLiteral("receiptTitle"));
    title->setText(::tr(QStringLiteral("receipt_colon")) + QLatin1Char(' ') + H::text(order, "orderNumber"));
    Look::text(title, theme, T::Type::heading, &AppTheme::title, T::Weight::bold);
    // The title takes the stretch and can be elided, so a long order number leaves room for the
    // tag.
    row->addWidget(title, 1);
    if (H::isVoided(order)) {
        QLabel* tag = textLabel(::tr(QStringLiteral("voided_caps")), T::Type::caption, theme, &AppTheme::onBrand,
                                T::Weight::bold, parent);
        tag->setObjectName(QStringLiteral("receiptVoidedTag"));
        Look::chipLabel(tag, theme, &AppTheme::onBrand, &AppTheme::danger, T::Type::caption, T::Weight::bold,
                        T::Radius::small / 2, 2, 8);
        row->addWidget(tag);
    }
    return row;
}

// Waiting number, time, service and tender, one line each.
void addInfoRows(QVBoxLayout* rows, const PosState& state, const AppTheme& theme, const nlohmann::ordered_json& order)
{
    // The layout knows its widget because receiptBody() installed it on the body before calling
    // the helpers; the new labels need that widget as their parent.
    QWidget* body = rows->parentWidget();
    const auto info = [&](const QString& text, Look::Ink ink, const QString& name) {
        QLabel* label = textLabel(text, T::Type::body, theme, ink, T::Weight::regular, body);
        label->setObjectName(name);
        label->setWordWrap(true);
        // Values from the order are shown as they stand, without being read as rich text.
        label->setTextFormat(Qt::PlainText);
        rows->addWidget(label);
    };
    if (const QString waiting = waitingNumber(state, order); !waiting.isEmpty())
        info(ShownText::withDetail(::tr(QStringLiteral("order_waiting_number")), waiting), &AppTheme::accent,
             QStringLiteral("receiptWaitingNumber"));
    info(::tr(QStringLiteral("date_colon")) + QLatin1Char(' ') + ShiftTexts::formatDateTime(H::businessTime(order)),
         &AppTheme::textSecondary, QStringLiteral("receiptDate"));
    info(::tr(QStringLiteral("service_type_colon")) + QLatin1Char(' ') + H::serviceType(order),
         &AppTheme::textSecondary, QStringLiteral("receiptService"));
    info(::tr(QStringLiteral("payment_method_colon")) + QLatin1Char(' ')
             + Checkout::shownTenderName(H::paymentLabel(order)),
         &AppTheme::textSecondary, QStringLiteral("receiptPayment"));
}

// Each line's name, quantity and amount, with its serial number under it in a fixed face.
void addItemLines(QVBoxLayout* rows, const AppTheme& theme, const MoneyFormat& money,
                  const nlohmann::ordered_json& order)
{
    using Json = nlohmann::ordered_json;
    QWidget* body = rows->parentWidget();
    rows->addWidget(textLabel(::tr(QStringLiteral("items_header")), T::Type::small, theme, &AppTheme::faint,
                              T::Weight::bold, body));
    // Anything but an array counts as no lines, so the loop is skipped and the receipt still shows
    // its facts and sums.
    const Json lines = order.is_object() && order.contains("orderItems") && order["orderItems"].is_array()
        ? order["orderItems"]
        : Json::array();
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(T::Type::small);
    for (const Json& item : lines) {
        auto* line = new QHBoxLayout;
        // A line that gives no quantity falls back to 1.
        auto* name = new WordWrapLabel(
            H::text(item, "productName") + QStringLiteral(" x") + quantityText(H::number(item, "quantity", 1)), body);
        Look::text(name, theme, T::Type::body, &AppTheme::title, T::Weight::regular);
        name->setObjectName(QStringLiteral("receiptLine"));
        line->addWidget(name, 1);
        QLabel* price = textLabel(money.formatPrice(H::number(item, "subTotal")), T::Type::body, theme,
                                  &AppTheme::title, T::Weight::medium, body);
        price->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Kept at the top so that the amount stays beside the first line of a name that wraps.
        line->addWidget(price, 0, Qt::AlignTop);
        rows->addLayout(line);
        // Trimmed before the test, so a serial number made of blanks adds no row.
        if (const QString serial = H::text(item, "serialNumber").trimmed(); !serial.isEmpty()) {
            QLabel* sn = textLabel(QStringLiteral("SN: ") + serial, T::Type::small, theme, &AppTheme::accent,
                                   T::Weight::regular, body);
            sn->setObjectName(QStringLiteral("receiptSerial"));
            sn->setTextFormat(Qt::PlainText);
            sn->setFont(mono);
            rows->addWidget(sn);
        }
    }
}

// Subtotal, the discount, points and tax that apply, then the total.
void addSummaryRows(QVBoxLayout* rows, const AppTheme& theme, const MoneyFormat& money,
                    const nlohmann::ordered_json& order)
{
    QWidget* body = rows->parentWidget();
    rows->addWidget(summaryRow(theme, QStringLiteral("Subtotal"), money.formatPrice(H::number(order, "subTotal")),
                               false, false, body));
    // The amount comes from orderDiscount(), while discountValue only feeds the label. A
    // percentage discount with a value of 10 reads "Discount (10%)"; a fixed discount, or a value
    // of zero, keeps the plain "Discount".
    if (const double discount = H::orderDiscount(order); discount > 0) {
        const double value = H::number(order, "discountValue");
        // An order that names no discount type is treated as a percentage one.
        const bool percent =
            isText(H::text(order, "discountType", toText(DiscountType::percentage)), DiscountType::percentage);
        const QString label =
            percent && value > 0 ? QStringLiteral("Discount (%1%)").arg(qRound64(value)) : QStringLiteral("Discount");
        rows->addWidget(summaryRow(theme, label, QStringLiteral("-") + money.formatPrice(discount), true, false, body));
    }
    const double pointsAmount = H::number(order, "loyaltyPointsDiscountAmount");
    const int points = H::whole(order, "loyaltyPointsRedeemed");
    // Either figure is enough for a row: 200 points without an amount show as "Redeem (200 pts)",
    // and an amount without points shows under the plain "Redeem".
    if (pointsAmount > 0 || points > 0) {
        const QString label = points >= 1 ? QStringLiteral("Redeem (%1 pts)").arg(points) : QStringLiteral("Redeem");
        rows->addWidget(
            summaryRow(theme, label, QStringLiteral("-") + money.formatPrice(pointsAmount), true, false, body));
    }
    if (const double tax = H::number(order, "taxAmount"); tax > 0)
        rows->addWidget(summaryRow(theme, H::taxLabel(order), money.formatPrice(tax), false, false, body));
    rows->addWidget(HistoryParts::divider(theme, body));
    rows->addWidget(summaryRow(theme, QStringLiteral("Total"), money.formatDualPrice(H::number(order, "totalAmount")),
                               false, true, body));
}

// The scrolling part: the order's facts, its lines and its sums, between dividers.
QWidget* receiptBody(const PosState& state, const AppTheme& theme, const nlohmann::ordered_json& order, QWidget* parent)
{
    auto* scroll = HistoryParts::scrollArea(QStringLiteral("receiptScroll"), theme, parent);
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, T::Space::md, 0);
    rows->setSpacing(T::Space::sm);
    const MoneyFormat money = state.money();
    addInfoRows(rows, state, theme, order);
    rows->addWidget(HistoryParts::divider(theme, body));
    addItemLines(rows, theme, money, order);
    rows->addWidget(HistoryParts::divider(theme, body));
    addSummaryRows(rows, theme, money, order);
    // Holds the rows together at the top when the area is taller than they are.
    rows->addStretch();
    // The scroll area owns the body from here on, which is why it was created without a parent.
    // The body's layout must be installed before this call, or the body would not become visible.
    scroll->setWidget(body);
    return scroll;
}
} // namespace

PastOrderReceipt::PastOrderReceipt(PosState& state, const Json& order, bool canVoid, QWidget* screen, QWidget* parent)
    : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("pastOrderReceipt"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    layout->addLayout(titleRow(theme, order, this));
    // Only the body stretches, so the title and the buttons stay in view while a long order
    // scrolls.
    layout->addWidget(receiptBody(state, theme, order, this), 1);
    layout->addLayout(buildButtons(theme, order, canVoid, screen));
}

// Void when the card allowed one, reprint unless voided, close.
QLayout* PastOrderReceipt::buildButtons(const AppTheme& theme, const Json& order, bool canVoid, QWidget* screen)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::md);
    buttons->addStretch();
    // The screen may be destroyed while the receipt is open, so the handler keeps a guarded
    // pointer, which voidOrder() tests first.
    QPointer<QWidget> screenRef(screen);
    if (canVoid) {
        auto* voidButton = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("void_order"))), this);
        voidButton->setObjectName(QStringLiteral("receiptVoid"));
        voidButton->setCursor(Qt::PointingHandCursor);
        // Read once, when the receipt is built; voidOrder() asks again at the moment of the press.
        voidButton->setEnabled(!m_state.shifts().isVoidingOrder());
        Look::button(voidButton, theme, Look::Button::danger, T::Size::touch, T::Type::body);
        Look::enterPresses(voidButton);
        // The id is all that voidOrder() needs of the order, so nothing it uses depends on the
        // JSON living on.
        const int id = H::whole(order, "id");
        connect(voidButton, &QPushButton::clicked, this,
                [this, screenRef, id] { voidOrder(screenRef, m_state, id, QPointer<ModalDialog>(this)); });
        buttons->addWidget(voidButton);
    }
    if (!H::isVoided(order)) {
        auto* reprint = new QPushButton(AppIcons::pixmap(AppIcons::Kind::print, 18, theme.onBrand),
                                        Look::buttonLabel(::tr(QStringLiteral("reprint"))), this);
        reprint->setObjectName(QStringLiteral("receiptReprint"));
        reprint->setCursor(Qt::PointingHandCursor);
        Look::button(reprint, theme, Look::Button::primary, T::Size::touch, T::Type::body);
        Look::enterPresses(reprint);
        // The handler keeps its own copy of the order, since the reference given to the
        // constructor need not live as long as the button.
        connect(reprint, &QPushButton::clicked, this, [this, order] {
            m_state.reprintOrderReceipt(order); // printing logs its own failures
            // Shown right after the request, so it announces the print and does not confirm it.
            ToastService::info(::tr(QStringLiteral("printing_receipt")));
        });
        buttons->addWidget(reprint);
    }
    auto* close = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("close"))), this);
    close->setObjectName(QStringLiteral("receiptClose"));
    close->setCursor(Qt::PointingHandCursor);
    Look::button(close, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    Look::enterPresses(close);
    connect(close, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(close);
    setFirstFocus(close); // Enter there does what Esc does
    return buttons;
}

// Leaves by the same way as the close button, with no answer.
bool PastOrderReceipt::rejectByKey()
{
    done();
    return true;
}

QSize PastOrderReceipt::sizeHint() const
{
    // The receipt's own height, as far as the window allows; beyond that it scrolls.
    const QSize host = hostSize();
    const int wanted = QFrame::sizeHint().height();
    const QScrollArea* scroll = findChild<QScrollArea*>(QStringLiteral("receiptScroll"));
    const int bodyHeight = scroll && scroll->widget() ? scroll->widget()->sizeHint().height() : 0;
    // A scroll area's own hint is capped, so its share of the frame's hint is swapped for the
    // body's full height. With a hint of 500, of which the scroll area has 300, and a body of 700,
    // this gives 500 - 300 + 700 = 900.
    const int full = wanted - (scroll ? scroll->sizeHint().height() : 0) + bodyHeight;
    // The layout's side margins are one page space each, so the content gets 400 pixels when the
    // window is wide enough.
    const int width = 400 + 2 * T::Space::page;
    // The larger of the two heights keeps a short body from shrinking the dialog below its own
    // hint: 500 - 300 + 100 = 300 would still give 500. The host's size, less a margin on both
    // sides, then limits the result.
    return {qMin(width, host.width() - 2 * T::Space::md), qMin(qMax(wanted, full), host.height() - 2 * T::Space::page)};
}

// The order comes by value, so it stays alive in the coroutine's frame while the dialog is open.
QCoro::Task<void> PastOrderReceipt::show(QWidget* screen, PosState& state, Json order, bool canVoid)
{
    LayerStack* stack = LayerStack::of(screen);
    if (!stack)
        co_return;
    co_await stack->openModal(new PastOrderReceipt(state, order, canVoid, screen), true);
}

// The screen is tested again after each dialog, because it can be destroyed while one is waiting
// for an answer. A refusal at any of these points ends the coroutine with the order untouched.
QCoro::Task<void> PastOrderReceipt::voidOrder(QPointer<QWidget> screen, PosState& state, int orderId,
                                              QPointer<ModalDialog> receiptView)
{
    if (!screen || state.shifts().isVoidingOrder())
        co_return;
    bool supervisorApproved = false;
    // A cashier with the permission skips the approval, and supervisorApproved stays false. It
    // becomes true only after a supervisor has agreed, and is passed on with the void.
    if (!state.session().hasPermission(kVoidPermission)) {
        const bool approved = co_await SupervisorApproval::request(screen, state, kVoidPermission);
        if (!approved || !screen)
            co_return;
        supervisorApproved = true;
    }
    // Ended only once the permission is settled, so a refused approval leaves the receipt open.
    // Declining the confirmation below does not bring it back.
    if (receiptView)
        receiptView->done();
    const ConfirmDialog::Texts texts{AppIcons::Kind::block, ::tr(QStringLiteral("void_order")),
                                     ::tr(QStringLiteral("void_confirm_msg")), ::tr(QStringLiteral("void_order")),
                                     QStringLiteral("voidOrder")};
    const bool confirmed = co_await ConfirmDialog::ask(screen, state.settings().isDarkMode, texts);
    if (!confirmed || !screen)
        co_return;
    QString failure;
    try {
        co_await state.shifts().voidHistoryOrder(orderId, supervisorApproved);
    } catch (const std::exception& error) {
        // The prefix is cut from the text, so "Exception: Order is locked" becomes "Order is
        // locked".
        failure = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    // The sheet follows the store, so a void that went through needs no further step here.
    if (!failure.isEmpty() && screen)
        ToastService::error(ShownText::message(failure));
}
