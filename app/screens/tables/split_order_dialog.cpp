#include "screens/tables/split_order_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_rounding.h"
#include "screens/tables/chosen_quantity_list.h"
#include "screens/tables/order_selection_dialog.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString SplitOrderDialog::totalText(double total)
{
    return QLatin1Char('$') + QString::fromStdString(moneyFixedText(total, 2));
}

SplitOrderDialog::SplitOrderDialog(PosState& state, QWidget* parent)
    : ModalDialog(parent), m_lines(state.order().items())
{
    setObjectName(QStringLiteral("splitOrderDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const bool dark = state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    setFixedSize(500, 550);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 18, 20);
    layout->setSpacing(10);

    const QString titleText = ::tr(QStringLiteral("split_order_bill"));
    layout->addLayout(
        DialogTitleRow::create(this, titleText, QStringLiteral("splitClose"), theme, 19, [this] { done(false); }));

    auto* description = new QLabel(::tr(QStringLiteral("split_order_desc")), this);
    description->setWordWrap(true);
    Look::text(description, theme, AppTheme::Type::body, &AppTheme::bodyMedium);
    layout->addWidget(description);

    m_list = new ChosenQuantityList(m_lines, &ChosenQuantityList::availableText, &ChosenQuantityList::shortQuantity,
                                    theme, this);
    layout->addWidget(m_list, 1);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    Look::fill(divider, theme, &AppTheme::divider);
    layout->addWidget(divider);

    auto* totalRow = new QHBoxLayout;
    auto* totalLabel = new QLabel(::tr(QStringLiteral("split_total_colon")), this);
    Look::text(totalLabel, theme, AppTheme::Type::lead, &AppTheme::bodyLarge, AppTheme::Weight::semiBold);
    totalRow->addWidget(totalLabel);
    totalRow->addStretch();
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("splitTotal"));
    Look::text(m_total, theme, AppTheme::Type::heading, &AppTheme::accent, AppTheme::Weight::bold);
    totalRow->addWidget(m_total);
    layout->addLayout(totalRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("splitCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(cancel);
    m_split = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("split_bill"))), this);
    m_split->setObjectName(QStringLiteral("splitConfirm"));
    m_split->setCursor(Qt::PointingHandCursor);
    Look::button(m_split, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(m_split, &QPushButton::clicked, this, [this] { accept(); });
    buttons->addWidget(m_split);
    layout->addLayout(buttons);

    connect(m_list, &ChosenQuantityList::chosenChanged, this, [this] { updateTotal(); });
    updateTotal();
    // The keyboard starts where a split starts: adding the first line's dishes.
    setFirstFocus(m_list->findChild<QPushButton*>(QStringLiteral("linePlus0")));
}

double SplitOrderDialog::splitTotal() const
{
    QList<CartItem> split;
    QList<CartItem> remaining;
    Tables::divideForSplit(m_lines, m_list->chosen(), &split, &remaining);
    return Tables::calculateSubtotal(split);
}

void SplitOrderDialog::updateTotal()
{
    const double total = splitTotal();
    m_total->setText(totalText(total));
    // Free items alone cannot make an order of their own.
    m_split->setEnabled(total > 0);
}

void SplitOrderDialog::accept()
{
    if (splitTotal() <= 0)
        return;
    Tables::divideForSplit(m_lines, m_list->chosen(), &m_splitItems, &m_remainingItems);
    done(true);
}

QCoro::Task<void> SplitOrderDialog::open(QWidget* anchor, PosState* state)
{
    QPointer<PosState> store(state);
    QPointer<QWidget> where(anchor);
    if (state->order().hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_split")));
        co_return;
    }
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    QPointer<SplitOrderDialog> dialog = new SplitOrderDialog(*state);
    const QVariant result = co_await stack->openModal(dialog);
    if (!store || !dialog || !result.isValid() || !result.toBool())
        co_return;
    const QList<CartItem> splitItems = dialog->splitItems();
    const QList<CartItem> remainingItems = dialog->remainingItems();

    const std::optional<TableModel> table = store->tables().selectedTable();
    const bool split = co_await store->tables().splitOrder(splitItems, remainingItems);
    if (!store || !split)
        co_return;
    ToastService::success(::tr(QStringLiteral("order_split_success")));
    // The cashier picks which part to open now.
    if (table && where) {
        const QList<PosState::Json> orders = store->tables().tableOrders().value(table->id);
        if (!orders.isEmpty())
            OrderSelectionDialog::show(where, *store, *table, orders);
    }
}
