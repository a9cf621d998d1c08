/*
 * Builds the order ticket once and then keeps it matching the store. The constructor lays out the
 * header, the two strips, the line list with its empty view and the summary, then runs the first
 * refresh(), which needs those widgets to exist. A refresh() restyles or retranslates only when
 * the mode or language differs from the remembered one, then reads the order and the tables again
 * to decide what is shown and enabled. Taps go the other way: a button or a list row leads to a
 * dialog, an action coroutine or a direct store call, and the panel itself keeps no copy of the
 * order.
 */
#include "screens/cart/cart_panel.h"

#include "l10n/app_localizations.h"
#include "models/service_type.h"
#include "screens/cart/cart_dialogs.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/cart/cart_summary.h"
#include "screens/membership/customer_lookup_modal.h"
#include "screens/membership/redeem_points_modal.h"
#include "screens/tables/move_dialog.h"
#include "screens/tables/order_pass_list_dialog.h"
#include "screens/tables/split_order_dialog.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/toast_layer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// Side of the square icon buttons in both strips. applyTheme() hands the same value to the round
// icon style, so the fixed size and the styling agree.
constexpr int stripButton = T::Size::touch;

// Printable keys on the service type's box go no further: a scanner's code typed while the box
// has the keyboard must not choose a type by its first letter. The reader still hears them; the
// arrows, Space, Enter and Esc still work the box.
class TypingPassesBy : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the event here, before the combo box can use it for its search by first
    // letter; false lets the box handle it as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // A key press "A" or "7" has printable text and is held back. Arrows carry no text, Enter
        // and Esc carry control characters, and Space is let through by name because it counts as
        // printable.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        return !typed.isEmpty() && typed.front().isPrint() && typed != QStringLiteral(" ");
    }
};

// Gives both strips' buttons one size, cursor and focus rule. NoFocus keeps a tap from taking the
// keyboard away from the widget that has it, such as the pass code entry. The icon and tooltip
// come later from applyTheme(), applyLanguage() or refresh().
QToolButton* iconButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(stripButton, stripButton);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// An icon in `ink`, greyed while its button is disabled.
QIcon statefulIcon(AppIcons::Kind kind, const QColor& ink, const AppTheme& theme, int size = 22)
{
    // Both pixmaps are stored up front, so Qt swaps them when refresh() enables or disables the
    // button and no restyling is needed.
    QIcon icon;
    icon.addPixmap(AppIcons::pixmap(kind, size, ink), QIcon::Normal);
    icon.addPixmap(AppIcons::pixmap(kind, size, theme.disabledInk), QIcon::Disabled);
    return icon;
}

// refresh() runs often with the same values; skipping an equal text spares the label a needless
// update.
void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setToolTipIfChanged(QWidget* widget, const QString& text)
{
    if (widget->toolTip() != text)
        widget->setToolTip(text);
}
} // namespace

// build() must come before refresh(), which uses the child widgets without null checks.
CartPanel::CartPanel(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("cartPanel"));
    setAttribute(Qt::WA_StyledBackground);
    // One plain face, painted here: a repaint inside the panel (a product's flight landing on it,
    // frame after frame) stops at the panel instead of repainting the screen beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    build();
    refresh();
}

// WA_OpaquePaintEvent promises Qt that this method covers every pixel of the exposed area, so the
// fill must stay opaque and cover the whole of event->rect(); otherwise stale pixels would show.
void CartPanel::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), T::forMode(m_state.settings().isDarkMode).card);
}

// Runs once, from the constructor. Only structure and connections are set here; colours and
// translated words wait for the first refresh().
void CartPanel::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cartPanelScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size but not below its minimum height. In a 700 px high
    // place it fills all 700; in a 300 px one it stays at 450 and scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    // Made without a parent because setWidget() at the end of build() hands it to the scroll area,
    // which then owns it. The layout has to be in place before that call for the content to show.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("cartPanelContent"));
    m_content->setMinimumHeight(minimumPanelHeight);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildTableStrip());
    column->addWidget(buildPassStrip());

    // Has to exist before buildEmptyView(), which uses it as the parent of the empty page.
    m_body = new QStackedWidget(m_content);
    m_lines = new CartLinesList(m_state, m_body);
    // The part travels as an int because the header only forward-declares CartLinesList, and an
    // enum nested in an incomplete class can't be named there. onPartTapped() casts it back.
    connect(m_lines, &CartLinesList::partTapped, this,
            [this](int row, CartLinesList::Part part) { onPartTapped(row, int(part)); });
    connect(m_lines, &CartLinesList::tileTapped, this,
            [this](int row, CartLinesList::Tile tile) { onTileTapped(row, int(tile)); });
    m_body->addWidget(m_lines);
    m_body->addWidget(buildEmptyView());
    // The only stretching item in the column, so the lines take all the height that the header,
    // strips and summary leave over.
    column->addWidget(m_body, 1);

    m_summary = new CartSummary(m_state, m_content);
    // The lambdas around the coroutine calls drop the returned task. A QCoro task starts at once
    // and runs on without its handle, so nobody has to wait for it here.
    connect(m_summary, &CartSummary::discountRequested, this,
            [this] { CartDialogs::showOrderDiscount(this, m_state); });
    connect(m_summary, &CartSummary::printBillRequested, this, [this] { printBill(); });
    connect(m_summary, &CartSummary::checkoutRequested, this, &CartPanel::openCheckout);
    connect(m_summary, &CartSummary::sendToKitchenRequested, this, [this] { sendToKitchen(false); });
    // The two customer signals are connected twice: once passed on to whoever listens to the
    // panel, once to open the modal. Qt calls the slots in the order they were connected, so
    // outside listeners hear the request before the modal opens.
    connect(m_summary, &CartSummary::customerLookupRequested, this, &CartPanel::customerLookupRequested);
    connect(m_summary, &CartSummary::redeemPointsRequested, this, &CartPanel::redeemPointsRequested);
    connect(m_summary, &CartSummary::customerLookupRequested, this,
            [this] { CustomerLookupModal::open(this, m_state); });
    connect(m_summary, &CartSummary::redeemPointsRequested, this, [this] { RedeemPointsModal::open(this, m_state); });
    m_summary->setCustomerToolsAvailable(true);
    column->addWidget(m_summary);
    m_scroll->setWidget(m_content);
}

// The header holds both the table label and the clear-or-void button, but refresh() shows only one
// of them at a time. applyTheme() finds this widget by its object name, so the name must change in
// both places or in neither.
QWidget* CartPanel::buildHeader()
{
    auto* header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("cartHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(T::Space::section, T::Space::xl, T::Space::md, T::Space::md);
    row->setSpacing(T::Space::md);
    m_serviceType = new ChoiceBox(header); // finger-high rows in its open list
    m_serviceType->setObjectName(QStringLiteral("serviceTypeChooser"));
    m_serviceType->setFocusPolicy(Qt::TabFocus); // a tap shows no focus ring; the keyboard still reaches it
    // The filter is a child of the box it watches, so it is destroyed together with it.
    m_serviceType->installEventFilter(new TypingPassesBy(m_serviceType));
    // The enum value is stored as item data, so the order of the entries does not matter:
    // refresh() searches by value and the handler below reads the value back. The length is passed
    // explicitly, so the text does not need a closing zero.
    for (const auto& [type, text] : DomainWord<ServiceType>::texts)
        m_serviceType->addItem(QString::fromLatin1(text.data(), qsizetype(text.size())), int(type));
    m_serviceType->setSizeAdjustPolicy(QComboBox::AdjustToContents); // leaves the table's name its room
    // In a narrow cart the type's name gives way at its end before the button's words are cut.
    m_serviceType->setMinimumWidth(2 * T::Size::touch);
    // activated fires only when the user picks an entry, not when refresh() calls
    // setCurrentIndex(). Using currentIndexChanged instead would send the store's own value back
    // to it.
    connect(m_serviceType, &QComboBox::activated, this,
            [this](int index) { m_state.order().setServiceType(ServiceType(m_serviceType->itemData(index).toInt())); });
    row->addWidget(m_serviceType);
    // Keeps the control at the right; the table's name, when shown, takes the room instead.
    row->addStretch(0);
    auto* tableLabel = new ElidedLabel(header);
    // The field is a plain QLabel pointer, but refresh() casts it back to ElidedLabel to set the
    // kept end. The object created here must therefore stay an ElidedLabel.
    m_tableLabel = tableLabel;
    m_tableLabel->setObjectName(QStringLiteral("cartTableLabel"));
    m_tableLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table's name and the order number stay whole; a long floor name gives way at its end.
    row->addWidget(m_tableLabel, 2);
    m_clearOrVoid = new QPushButton(header);
    m_clearOrVoid->setObjectName(QStringLiteral("clearOrVoid"));
    m_clearOrVoid->setCursor(Qt::PointingHandCursor);
    m_clearOrVoid->setFocusPolicy(Qt::NoFocus);
    connect(m_clearOrVoid, &QPushButton::clicked, this, [this] { clearOrVoid(); });
    row->addWidget(m_clearOrVoid);
    ToastLayer::keepClear(header);
    return header;
}

// Shown only for a Dine-in order with a table selected. There its first button takes over from the
// header's clear-or-void button, and both start the same action.
QWidget* CartPanel::buildTableStrip()
{
    m_tableStrip = new QWidget(m_content);
    m_tableStrip->setObjectName(QStringLiteral("tableStrip"));
    auto* row = new QHBoxLayout(m_tableStrip);
    row->setContentsMargins(T::Space::md, 0, T::Space::md, T::Space::xs);
    row->setSpacing(T::Space::xs);
    m_stripClear = iconButton(QStringLiteral("stripClearOrVoid"), m_tableStrip);
    connect(m_stripClear, &QToolButton::clicked, this, [this] { clearOrVoid(); });
    m_split = iconButton(QStringLiteral("splitOrder"), m_tableStrip);
    connect(m_split, &QToolButton::clicked, this, [this] { SplitOrderDialog::open(this, &m_state); });
    m_move = iconButton(QStringLiteral("moveTable"), m_tableStrip);
    connect(m_move, &QToolButton::clicked, this, [this] { MoveDialog::open(this, &m_state); });
    m_changeTable = iconButton(QStringLiteral("changeTable"), m_tableStrip);
    connect(m_changeTable, &QToolButton::clicked, this, &CartPanel::changeTable);
    m_reloadTable = iconButton(QStringLiteral("reloadTable"), m_tableStrip);
    connect(m_reloadTable, &QToolButton::clicked, this, [this] { reloadTable(); });
    // The order of this list is the order on screen, from the left; the stretch after it keeps the
    // buttons together at that side.
    for (QToolButton* button : {m_stripClear, m_split, m_move, m_changeTable, m_reloadTable})
        row->addWidget(button);
    row->addStretch(1);
    return m_tableStrip;
}

// Serves two states in one row: an entry for typing a code while no pass is loaded, and the loaded
// code with its actions once one is. Everything is created here and refresh() switches the
// visibility.
QWidget* CartPanel::buildPassStrip()
{
    m_passStrip = new QWidget(m_content);
    m_passStrip->setObjectName(QStringLiteral("passStrip"));
    auto* frame = new QHBoxLayout(m_passStrip);
    frame->setContentsMargins(T::Space::md, 0, T::Space::md, T::Space::xs);
    auto* box = new QWidget(m_passStrip);
    box->setObjectName(QStringLiteral("passStripBox"));
    m_passStripBox = box;
    box->setAttribute(Qt::WA_StyledBackground);
    frame->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(T::Space::md, T::Space::xxs, T::Space::xxs, T::Space::xxs);
    row->setSpacing(T::Space::xxs);
    m_passIcon = new QLabel(box);
    row->addWidget(m_passIcon);
    m_passEntry = new QLineEdit(box);
    m_passEntry->setObjectName(QStringLiteral("passCodeEntry"));
    connect(m_passEntry, &QLineEdit::returnPressed, this, &CartPanel::submitPassCode);
    // The entry and the prefix below both have stretch 1, yet they don't share the room: refresh()
    // shows one and hides the other.
    row->addWidget(m_passEntry, 1);
    // The words give way before the code does.
    m_passPrefix = new ElidedLabel(box);
    m_passPrefix->setObjectName(QStringLiteral("passCodePrefix"));
    row->addWidget(m_passPrefix, 1);
    m_passLoaded = new QLabel(box);
    m_passLoaded->setObjectName(QStringLiteral("passCodeLoaded"));
    row->addWidget(m_passLoaded);
    m_passList = iconButton(QStringLiteral("passList"), m_passStrip);
    connect(m_passList, &QToolButton::clicked, this, [this] { OrderPassListDialog::show(this, m_state); });
    m_passReload = iconButton(QStringLiteral("passReload"), m_passStrip);
    connect(m_passReload, &QToolButton::clicked, this, [this] { m_state.order().reloadCurrentOrder(); });
    m_passPrint = iconButton(QStringLiteral("passPrint"), m_passStrip);
    connect(m_passPrint, &QToolButton::clicked, this, [this] { printPassTicket(); });
    m_passClose = iconButton(QStringLiteral("passClose"), m_passStrip);
    connect(m_passClose, &QToolButton::clicked, this, [this] { m_state.order().clearActiveOrder(); });
    // Adding the buttons to the box's layout also moves them from the strip, their first parent,
    // to the box.
    for (QToolButton* button : {m_passList, m_passReload, m_passPrint, m_passClose})
        row->addWidget(button);
    return m_passStrip;
}

// The second page of the stack, centred by a stretch above and below. Its void button appears only
// when an order without lines still has an id.
QWidget* CartPanel::buildEmptyView()
{
    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("emptyCart"));
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(T::Space::xl);
    column->addStretch(1);
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyIcon);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    column->addWidget(m_emptyText);
    m_emptyVoid = new QPushButton(m_empty);
    m_emptyVoid->setObjectName(QStringLiteral("emptyCartVoid"));
    m_emptyVoid->setCursor(Qt::PointingHandCursor);
    connect(m_emptyVoid, &QPushButton::clicked, this, [this] { voidFromEmptyCart(); });
    column->addWidget(m_emptyVoid, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

// Called by refresh() when the dark mode setting differs from the one last applied. Pixmaps are
// drawn in fixed colours, so each icon has to be made again for the new theme and not just
// restyled.
void CartPanel::applyTheme()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // The header has no field of its own and is looked up by object name. findChild() gives null
    // if that name no longer matches the one set in buildHeader().
    for (QWidget* part : {static_cast<QWidget*>(this), m_content, static_cast<QWidget*>(m_lines), m_tableStrip,
                          m_passStrip, m_empty, findChild<QWidget*>(QStringLiteral("cartHeader"))})
        Look::box(part, theme, &AppTheme::card, &AppTheme::card, 0, 0);
    Look::thinScrollArea(m_scroll, theme);
    Look::toneBox(m_passStripBox, theme, &AppTheme::cartPassInk, T::Radius::control);
    Look::dropDown(m_serviceType, theme, T::Type::body);
    // This cast is valid because buildHeader() creates the box as a ChoiceBox; the field only has
    // the base type.
    static_cast<ChoiceBox*>(m_serviceType)->setArrowColor(theme.textSecondary);
    Look::text(m_tableLabel, theme, T::Type::body, &AppTheme::statusFree, T::Weight::bold);
    Look::textButton(m_clearOrVoid, theme, &AppTheme::statusOccupied, T::Size::touch, T::Type::body);
    for (QWidget* button :
         {static_cast<QWidget*>(m_clearOrVoid), static_cast<QWidget*>(m_stripClear), static_cast<QWidget*>(m_split),
          static_cast<QWidget*>(m_move), static_cast<QWidget*>(m_changeTable), static_cast<QWidget*>(m_reloadTable)})
        Look::keyRing(button, theme);
    m_stripClear->setIcon(statefulIcon(AppIcons::Kind::trash, theme.statusOccupied, theme));
    Look::toneRoundIcon(m_stripClear, theme, &AppTheme::statusOccupied, stripButton);
    // These four share one ink and one tone, so a further green button needs only a new pair here.
    // The clear button is styled apart because it uses the occupied colour.
    const QList<std::pair<QToolButton*, AppIcons::Kind>> green = {{m_split, AppIcons::Kind::split},
                                                                  {m_move, AppIcons::Kind::swap},
                                                                  {m_changeTable, AppIcons::Kind::table},
                                                                  {m_reloadTable, AppIcons::Kind::refresh}};
    for (const auto& [button, kind] : green) {
        button->setIcon(statefulIcon(kind, theme.statusFree, theme));
        Look::toneRoundIcon(button, theme, &AppTheme::statusFree, stripButton);
    }
    m_passIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::qrCode, 22, theme.cartPassInk));
    Look::lineEdit(m_passEntry, theme, T::Type::body, 44);
    Look::text(m_passLoaded, theme, T::Type::body, &AppTheme::cartPassInk, T::Weight::bold);
    // The pass buttons take a plain icon without a disabled version, since refresh() hides them or
    // leaves them alone but does not disable them.
    m_passList->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::receipt, 22, theme.cartPassInk)));
    m_passReload->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::refresh, 22, theme.cartPassInk)));
    m_passPrint->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::print, 22, theme.cartPassInk)));
    m_passClose->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::close, 22, theme.statusOccupied)));
    for (QToolButton* button : {m_passList, m_passReload, m_passPrint, m_passClose})
        Look::toneRoundIcon(button, theme, &AppTheme::cartPassInk, stripButton);
    Look::text(m_passPrefix, theme, T::Type::label, &AppTheme::cartPassInk, T::Weight::medium);
    m_emptyIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::cart, 72, theme.faint));
    Look::text(m_emptyText, theme, T::Type::lead, &AppTheme::textSecondary, T::Weight::semiBold);
    Look::solidButton(m_emptyVoid, theme, &AppTheme::statusOccupied, &AppTheme::onBrand, T::Size::touch, T::Type::body);
    // Setting styles on other widgets does not redraw the rows, so their viewport is asked to
    // repaint in the new colours.
    m_lines->viewport()->update();
}

// Sets the words that depend on the language alone. The clear-or-void text is missing here on
// purpose: it also depends on the order's state, so refresh() works it out on each call.
void CartPanel::applyLanguage()
{
    m_split->setToolTip(::tr(QStringLiteral("split_order_bill")));
    m_move->setToolTip(::tr(QStringLiteral("move_table_items")));
    m_changeTable->setToolTip(::tr(QStringLiteral("change_select_table")));
    m_reloadTable->setToolTip(::tr(QStringLiteral("reload_order_items")));
    m_passList->setToolTip(::tr(QStringLiteral("order_pass_list")));
    m_passReload->setToolTip(::tr(QStringLiteral("reload_order_items")));
    m_passEntry->setPlaceholderText(::tr(QStringLiteral("enter_pass_code")));
    // The trailing space separates the words from the code, which sits in a label of its own right
    // after them.
    m_passPrefix->setText(::tr(QStringLiteral("loaded_pass_code")) + QLatin1Char(' '));
    m_emptyText->setText(::tr(QStringLiteral("cart_is_empty")));
    m_emptyVoid->setText(Look::buttonLabel(::tr(QStringLiteral("void_order"))));
    m_lines->viewport()->update();
}

void CartPanel::setWide(bool wide) { m_lines->setRules(wide); }

// Decides both the words refresh() puts on the button and the branch clearOrVoid() takes, so label
// and action follow one rule. No order id gives clear. An id with a pending status and 0 printed
// items gives remove. With 3 printed items, another status or no status at all, it gives
// voidOrder.
CartPanel::ClearMode CartPanel::clearModeOf(const PosState& state)
{
    const ActiveOrder& order = state.order();
    if (!order.activeOrderId())
        return ClearMode::clear;
    // The back office's status in any letter case: a pending order nothing was printed for.
    const bool pending = order.activeOrderStatus()
        && fromText<OrderStatus>(order.activeOrderStatus()->text(), Qt::CaseInsensitive) == OrderStatus::pending;
    if (pending && order.totalPrintedItems() == 0)
        return ClearMode::remove;
    return ClearMode::voidOrder;
}

// Safe to call after any store change, as it derives everything from the store. The theme and
// language steps come first, so what follows works on widgets that are already styled and named.
void CartPanel::refresh()
{
    const TerminalSettings& settings = m_state.settings();
    // m_darkState starts at -1, which equals neither 0 nor 1, so the first call applies the theme
    // in either mode.
    if (m_darkState != int(settings.isDarkMode)) {
        m_darkState = int(settings.isDarkMode);
        applyTheme();
    }
    if (m_language != settings.selectedLanguage) {
        m_language = settings.selectedLanguage;
        applyLanguage();
    }
    const ActiveOrder& order = m_state.order();
    const Tables& tables = m_state.tables();
    const bool hasLines = !order.items().isEmpty();
    const bool dineIn = order.serviceType() == ServiceType::dineIn;
    const bool atTable = dineIn && tables.selectedTable();

    // findData() gives -1 for a type that is not in the list, and the box then shows no selection.
    const int typeIndex = m_serviceType->findData(int(order.serviceType()));
    if (m_serviceType->currentIndex() != typeIndex)
        m_serviceType->setCurrentIndex(typeIndex);

    // The table's name, or the clear-or-void control.
    m_tableLabel->setVisible(atTable);
    // With floor "Terrace", table "T5" and order 42 the kept part is " - T5 (#42)", 11 characters,
    // and the label reads "Terrace - T5 (#42)". When room runs short only "Terrace" is cut. With
    // no floor selected the kept part stands alone.
    if (atTable) {
        QString kept = QStringLiteral(" - ") + tables.selectedTable()->name;
        if (order.activeOrderId())
            kept += QStringLiteral(" (#%1)").arg(*order.activeOrderId());
        static_cast<ElidedLabel*>(m_tableLabel)->setKeptEnd(int(kept.size()));
        setTextIfChanged(m_tableLabel, (tables.selectedFloor() ? tables.selectedFloor()->name : QString()) + kept);
    }
    const ClearMode mode = clearModeOf(m_state);
    const QString clearText = ::tr(mode == ClearMode::clear        ? QStringLiteral("clear_all")
                                       : mode == ClearMode::remove ? QStringLiteral("remove_all")
                                                                   : QStringLiteral("void_order"));
    // An order to be voided must have no changes still waiting for the kitchen, and it may be
    // empty. The other two modes only need at least one line to remove.
    const bool clearEnabled = mode == ClearMode::voidOrder ? !order.hasKitchenChanges() : hasLines;
    m_clearOrVoid->setVisible(!atTable);
    // The comparison uses the text as buttonLabel() returns it, because that is what the button
    // holds; comparing with the raw words could differ each time.
    if (m_clearOrVoid->text() != Look::buttonLabel(clearText))
        m_clearOrVoid->setText(Look::buttonLabel(clearText));
    m_clearOrVoid->setEnabled(clearEnabled);

    m_tableStrip->setVisible(atTable);
    if (atTable) {
        setToolTipIfChanged(m_stripClear, clearText);
        m_stripClear->setEnabled(clearEnabled);
        // A held sale owns its order until it ends: its lines go nowhere else meanwhile.
        const bool held = m_state.saleCompletion().saleIsHeld();
        // Split and move need lines to work on. Change and reload are not touched here and stay
        // enabled, also for an empty table.
        m_split->setEnabled(hasLines && !held);
        m_move->setEnabled(hasLines && !held);
    }

    const bool passStrip = order.serviceType() == ServiceType::orderPass;
    m_passStrip->setVisible(passStrip);
    if (passStrip) {
        // The pass code is optional and its presence alone switches the strip. The list and reload
        // buttons are left out of the switch, so they show in both states.
        const bool loaded = bool(order.passCode());
        m_passEntry->setVisible(!loaded);
        m_passLoaded->setVisible(loaded);
        m_passPrefix->setVisible(loaded);
        m_passPrint->setVisible(loaded);
        m_passClose->setVisible(loaded);
        if (loaded)
            setTextIfChanged(m_passLoaded, *order.passCode());
    }

    // The empty view replaces the list as soon as the last line goes. If the order still has an
    // id, its void button shows as well, since such an order can still be voided.
    m_body->setCurrentWidget(hasLines ? static_cast<QWidget*>(m_lines) : m_empty);
    m_emptyVoid->setVisible(!hasLines && order.activeOrderId());
    // The list and the summary update themselves from the same store, whichever page of the stack
    // is in front.
    m_lines->sync();
    m_summary->refresh();
}

// For a cart of 3 lines, rows 0 to 2 give a line; -1 and 3 give null. The pointer leads into the
// order's list, so it must not be kept across a wait or a change of the cart: look the row up
// again instead.
const CartItem* CartPanel::lineAt(int row) const
{
    const QList<CartItem>& items = m_state.order().items();
    return row >= 0 && row < items.size() ? &items.at(row) : nullptr;
}

// Null means the cart shrank between painting and tapping, and the tap is then ignored. Minus and
// plus pass on the row, not the line, because their coroutines look it up themselves.
void CartPanel::onPartTapped(int row, int part)
{
    const CartItem* line = lineAt(row);
    if (!line)
        return;
    switch (CartLinesList::Part(part)) {
    case CartLinesList::Part::minus: decrease(row); break;
    case CartLinesList::Part::plus: increase(row); break;
    case CartLinesList::Part::quantity:
        // A serial-tracked line counts its units one by one.
        if (line->product.trackingType != TrackingType::serialized)
            CartDialogs::showItemQuantity(this, m_state, *line);
        break;
    case CartLinesList::Part::discount: CartDialogs::showItemDiscount(this, m_state, *line); break;
    case CartLinesList::Part::comment: CartDialogs::showItemComment(this, m_state, *line); break;
    // A tap on any other part of the row does nothing.
    default: break;
    }
}

// The row is not checked here: deleteLine() and voidLine() do that themselves. The print tile
// ignores the row, as sending to the kitchen concerns the whole order; its flag only selects the
// kind of notice.
void CartPanel::onTileTapped(int row, int tile)
{
    switch (CartLinesList::Tile(tile)) {
    case CartLinesList::Tile::remove: deleteLine(row); break;
    case CartLinesList::Tile::voidLine: voidLine(row); break;
    case CartLinesList::Tile::print: sendToKitchen(true); break;
    }
}

// Runs on Enter in the entry. Spaces around the code are dropped, and a code of nothing but spaces
// ends here with the entry still focused.
void CartPanel::submitPassCode()
{
    const QString code = m_passEntry->text().trimmed();
    if (code.isEmpty())
        return;
    // The keyboard is given up before loading starts, so further typing does not land in the entry
    // while the order is fetched.
    m_passEntry->clearFocus();
    m_state.order().loadOrderByPassCode(code); // its answer is not needed: the cart shows the outcome
}
