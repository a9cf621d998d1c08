/*
 * Shows the selected floor's tables for a dine-in order and turns a tap on one into a merge step,
 * a choice between its orders or a selected table. The constructor builds the lasting widgets
 * once; after that rebuild() brings them in line with PosState on its change signal, on a resize,
 * and on a show that follows skipped changes. The button handlers mostly just change the stores
 * and leave the widgets to rebuild(). Window size decides between plan and list, and a cover lies
 * over the whole panel while tables load or after loading failed.
 */
#include "screens/tables/floor_plan_panel.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/service_type.h"
#include "models/table_arrangement.h"
#include "models/table_status.h"
#include "screens/tables/auto_arrange_dialog.h"
#include "screens/tables/floor_plan_canvas.h"
#include "screens/tables/floor_plan_cover.h"
#include "screens/tables/floor_plan_items.h"
#include "screens/tables/merge_bar.h"
#include "screens/tables/order_selection_dialog.h"
#include "screens/tables/table_list_card.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/fitted_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/layer_stack.h"
#include "ui/toast_layer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace {
// The chip or card that was tapped may be the one being replaced: it goes after its handler.
void clearLayout(QLayout* layout)
{
    // takeAt() hands the item over, so it is deleted here; its widget is a separate object and
    // goes later. Hiding the widget first keeps it from showing beside its replacement until then.
    // A stretch has no widget and only its item is deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// The tool buttons' face, text and border inks.
using Tone = std::array<Look::Ink, 3>;
// The entries name members of the theme, not colours, so one tone serves every theme: the colour
// is looked up in the theme passed to tone().
const Tone plainTone{&AppTheme::card, &AppTheme::bodyLarge, &AppTheme::divider};
const Tone chosenTone{&AppTheme::statusFree, &AppTheme::onBrand, &AppTheme::statusFree};

void tone(QWidget* button, const AppTheme& theme, const Tone& inks)
{
    Look::toolButton(button, theme, inks[0], inks[1], inks[2], AppTheme::Radius::medium, AppTheme::Size::touch - 2,
                     AppTheme::Type::label);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Panel

bool FloorPlanPanel::isShownFor(const PosState& state)
{
    // A dine-in order without a table needs the panel, and so does one whose table is being
    // changed; any other service type never shows it.
    return state.order().serviceType() == ServiceType::dineIn
        && (!state.tables().selectedTable() || state.tables().isChangingTable());
}

QColor FloorPlanPanel::statusColor(const QString& status)
{
    // No theme is passed in, so the light theme's status colours are used in either mode.
    return AppTheme::light().tableStatus(tableStatusOf(status));
}

// Merging is settled first and returns, so a tap during a merge never selects a table to work on.
// Otherwise the number of the table's orders decides: two or more open the choice, one is selected
// along with the table, none selects the table alone.
void FloorPlanPanel::applyTapRule(PosState& state, const TableModel& table, QWidget* anchor)
{
    if (state.tables().isMergingTables()) {
        if (state.tables().isSelectingMergeTarget()) {
            state.tables().setMergeTarget(table);
            return;
        }
        // The status limits only the sources; the target step above takes a table of any status.
        if (table.status == TableStatus::occupied || table.status == TableStatus::billing)
            state.tables().toggleTableSelectionForMerge(table);
        else
            ToastService::warning(::tr(QStringLiteral("only_occupied_tables_merged")));
        return;
    }
    const QList<PosState::Json> orders = state.tables().tableOrders().value(table.id);
    if (orders.size() >= 2) {
        OrderSelectionDialog::show(anchor, state, table, orders);
    } else if (orders.size() == 1) {
        // The order's id is optional: when the key is absent, orderId stays empty and the table is
        // selected all the same. The test against end() must come before the iterator is read.
        const auto id = orders.first().find("id");
        std::optional<int> orderId;
        if (id != orders.first().end())
            orderId = JsonRead::checkedNumber<int>(*id, JsonRead::Whole::cut);
        state.tables().selectTable(table, orderId); // not awaited
    } else {
        state.tables().selectTable(table); // not awaited
    }
}

FloorPlanPanel::FloorPlanPanel(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("floorPlanPanel"));
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);
    outer->addWidget(buildHeader());

    // Floor chips, then the arrangement buttons.
    auto* chipsAndArrange = new QHBoxLayout;
    chipsAndArrange->setSpacing(10);
    chipsAndArrange->addWidget(buildChipScroll(), 1);
    chipsAndArrange->addWidget(buildArrangeRow());
    outer->addLayout(chipsAndArrange);
    // The header's buttons and the arrangement tools stay clear of notices.
    ToastLayer::keepClear(m_header);
    ToastLayer::keepClear(m_arrangeRow);

    outer->addWidget(buildBody(), 1);
    m_mergeBar = new MergeBar(state, this);
    outer->addWidget(m_mergeBar);
    // The cover is left out of the outer layout, as it has to lie over the other children;
    // layoutCover() gives it its size and place.
    buildCover();

    // This comes after all the build steps because rebuild() uses the widgets of each of them. The
    // direct call fills in texts and colours without waiting for the first change signal.
    connect(&state, &PosState::changed, this, &FloorPlanPanel::rebuild);
    rebuild();
}

void FloorPlanPanel::keyPressEvent(QKeyEvent* event)
{
    // Other keys, and Escape with a modifier held, go on to the base class so that they can still
    // reach a parent.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape undoes one step at a time: during a merge it leaves the merge, and only the next
    // press closes the panel. Using click() runs the same handlers as a tap on the buttons.
    if (m_state.tables().isMergingTables())
        m_mergeButton->click();
    else
        m_closeButton->click();
}

// Title, merge, refresh (a spinner while it runs), close.
QWidget* FloorPlanPanel::buildHeader()
{
    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_title = new FittedLabel(AppTheme::Type::title, AppTheme::Type::small, m_header);
    m_title->setObjectName(QStringLiteral("floorPlanTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 10);
    header->addStretch(1); // keeps the buttons at the right when the title is left out
    m_mergeButton = new QPushButton(m_header);
    m_mergeButton->setObjectName(QStringLiteral("floorPlanMerge"));
    m_mergeButton->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_mergeButton);
    connect(m_mergeButton, &QPushButton::clicked, this, &FloorPlanPanel::onMerge);
    header->addWidget(m_mergeButton);
    // The spinner and the refresh button take turns: rebuildHeader() shows one of the two,
    // depending on whether tables are loading.
    m_refreshSpinner = new BusySpinner(AppTheme::Size::icon, AppTheme::light().statusFree, m_header);
    header->addWidget(m_refreshSpinner);
    m_refreshButton = new QPushButton(QStringLiteral("\u21BB"), m_header);
    m_refreshButton->setObjectName(QStringLiteral("floorPlanRefresh"));
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_refreshButton);
    m_refreshButton->setFixedWidth(AppTheme::Size::touch);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { runRefresh(QPointer<PosState>(&m_state)); });
    header->addWidget(m_refreshButton);
    m_closeButton = new QPushButton(QStringLiteral("\u2715"), m_header);
    m_closeButton->setObjectName(QStringLiteral("floorPlanClose"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_closeButton);
    m_closeButton->setFixedWidth(AppTheme::Size::touch);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { m_state.tables().cancelChangeTable(); });
    header->addWidget(m_closeButton);
    return m_header;
}

// The floor chips' row, scrolled sideways; rebuildChips() fills it.
QWidget* FloorPlanPanel::buildChipScroll()
{
    m_chipScroll = new QScrollArea(this);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipScroll->setFixedHeight(AppTheme::Size::touch + 2 * AppTheme::Space::xs + AppTheme::Space::xxs);
    Look::clearScrollArea(m_chipScroll);
    KineticScroll::enable(m_chipScroll);
    // It has no parent yet because setWidget() below hands it to the scroll area, which then owns
    // it. Its layout is set before that call, as QScrollArea requires for the contents to show.
    m_chipRow = new QWidget;
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 4, 0, 4);
    m_chipLayout->setSpacing(8);
    m_chipScroll->setWidget(m_chipRow);
    return m_chipScroll;
}

// Auto arrange and edit layout.
QWidget* FloorPlanPanel::buildArrangeRow()
{
    m_arrangeRow = new QWidget(this);
    auto* arrange = new QHBoxLayout(m_arrangeRow);
    arrange->setContentsMargins(0, 0, 0, 0);
    arrange->setSpacing(8);
    m_autoButton = new QPushButton(m_arrangeRow);
    m_autoButton->setObjectName(QStringLiteral("floorPlanAutoArrange"));
    m_autoButton->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_autoButton);
    connect(m_autoButton, &QPushButton::clicked, this, [this] { AutoArrangeDialog::openOver(this, &m_state); });
    arrange->addWidget(m_autoButton);
    m_editButton = new QPushButton(m_arrangeRow);
    m_editButton->setObjectName(QStringLiteral("floorPlanEditLayout"));
    m_editButton->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_editButton);
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        // The arrangement is switched to dragged before editing starts, so the places being edited
        // are the ones in use. A second press leaves edit mode but the arrangement stays dragged.
        if (m_state.tableLayouts().tableArrangementMode != TableArrangement::dragged)
            m_state.tableLayouts().setTableArrangementMode(TableArrangement::dragged); // not awaited
        m_state.tableLayouts().toggleEditTableLayoutMode();
    });
    arrange->addWidget(m_editButton);
    return m_arrangeRow;
}

// The tables: a plan on wide screens, a list on narrow ones.
QWidget* FloorPlanPanel::buildBody()
{
    m_body = new QStackedWidget(this);
    m_canvas = new FloorPlanCanvas(m_state, m_body);
    // The canvas only reports which table was tapped; what the tap means is decided here, with the
    // panel as the anchor for the order dialog.
    connect(m_canvas, &FloorPlanCanvas::tableTapped, this,
            [this](const TableModel& table) { applyTapRule(m_state, table, this); });
    m_body->addWidget(m_canvas);
    m_listScroll = new QScrollArea(m_body);
    m_listScroll->setObjectName(QStringLiteral("floorPlanList"));
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::clearScrollArea(m_listScroll);
    KineticScroll::enable(m_listScroll);
    m_list = new QWidget;
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    // The stretch stays the last item and takes the spare height, so a few cards gather at the
    // top. rebuildList() relies on it being there and inserts new cards before it.
    listLayout->addStretch();
    m_listScroll->setWidget(m_list);
    m_body->addWidget(m_listScroll);
    return m_body;
}

// The cover over everything while loading or after a failed visible refresh: a card with the
// spinner or the error, and Retry.
void FloorPlanPanel::buildCover()
{
    // The card is a child of the cover, so hiding the cover hides everything in it. No layout
    // holds the card; layoutCover() centres it.
    m_cover = new FloorPlanCover(this);
    m_coverCard = new QFrame(m_cover);
    m_coverCard->setObjectName(QStringLiteral("floorPlanCoverCard"));
    m_coverCard->setAttribute(Qt::WA_StyledBackground);
    m_coverCard->setFixedWidth(380);
    auto* card = new QVBoxLayout(m_coverCard);
    card->setContentsMargins(24, 22, 24, 22);
    card->setSpacing(12);
    m_coverSpinner = new BusySpinner(AppTheme::Size::touch - 12, AppTheme::light().accent, m_coverCard);
    card->addWidget(m_coverSpinner, 0, Qt::AlignHCenter);
    auto* icon = new QLabel(m_coverCard);
    icon->setObjectName(QStringLiteral("floorPlanCoverIcon"));
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    m_coverIcon = icon;
    card->addWidget(icon, 0, Qt::AlignHCenter);
    m_coverTitle = new QLabel(m_coverCard);
    m_coverTitle->setAlignment(Qt::AlignCenter);
    m_coverTitle->setWordWrap(true);
    card->addWidget(m_coverTitle);
    m_coverText = new QLabel(m_coverCard);
    m_coverText->setObjectName(QStringLiteral("floorPlanCoverText"));
    m_coverText->setAlignment(Qt::AlignCenter);
    m_coverText->setWordWrap(true);
    card->addWidget(m_coverText);
    // Said before the read gives up; the failed cover's Retry follows if it does.
    m_coverSlow = new SlowWaitLine(QString(), m_coverCard);
    m_coverSlow->setAlignment(Qt::AlignCenter);
    card->addWidget(m_coverSlow);
    // The line makes the card taller when it appears, and nothing else would fit and centre the
    // card again at that moment.
    connect(m_coverSlow, &SlowWaitLine::appeared, this, &FloorPlanPanel::layoutCover);
    m_retryButton = new QPushButton(m_coverCard);
    m_retryButton->setObjectName(QStringLiteral("floorPlanRetry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    Look::enterPresses(m_retryButton);
    // Retry goes straight to the store without runRefresh()'s notices; the cover itself tells of
    // the loading and of another failure.
    connect(m_retryButton, &QPushButton::clicked, this, [this] { m_state.tables().refreshTables(); });
    card->addWidget(m_retryButton);
}

// The window's width counts, not the panel's: at 600 the plan is shown, at 599 the list.
bool FloorPlanPanel::showsCanvas() const { return window()->width() >= 600; }

bool FloorPlanPanel::showsTitle() const
{
    const QSize screen = window()->size();
    // The title is left out only when the window is both under 800 wide and no wider than tall:
    // 768 by 1024 drops it, while 768 by 600 and 1080 by 1920 keep it. rebuild() hides the
    // arrangement buttons by the same test.
    return !(screen.width() < 800 && screen.width() <= screen.height());
}

void FloorPlanPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size can swap plan and list or drop the title, and the cover has to be fitted to the
    // panel again.
    rebuild();
}

void FloorPlanPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        rebuild();
    // The keyboard lands on the tables, not thirty Tabs away behind the cart and the header; the
    // ring waits for the first key. A dialog open over the plan keeps its focus.
    QTimer::singleShot(0, m_canvas, [this] {
        // This runs from the event loop, once the show is done. On a narrow window the canvas is
        // not the current page and so not visible, and the focus is left alone, as it is when it
        // already lies inside the panel.
        const LayerStack* stack = LayerStack::of(this);
        if (m_canvas->isVisible() && (!stack || stack->modalCount() == 0) && !isAncestorOf(QApplication::focusWidget()))
            m_canvas->setFocus(Qt::OtherFocusReason);
    });
}

void FloorPlanPanel::onMerge()
{
    // Unsent kitchen changes hold back only the start of a merge. Cancelling one skips this test,
    // so a merge can always be left.
    if (!m_state.tables().isMergingTables() && m_state.order().hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_merge")));
        return;
    }
    m_state.tables().toggleMergingTablesMode();
}

// The body uses no member of the panel, only the guarded pointer, which turns null when PosState
// is destroyed. It is therefore tested again after the wait, before the store is asked for its
// error.
QCoro::Task<void> FloorPlanPanel::runRefresh(QPointer<PosState> state)
{
    ToastService::info(::tr(QStringLiteral("refreshing_tables")));
    if (!state)
        co_return;
    co_await state->tables().refreshTables();
    // The refresh never raises: a failure leaves its text in the store, and the cover shows it.
    if (state && !state->tables().tablesError())
        ToastService::success(::tr(QStringLiteral("tables_refreshed")));
}

void FloorPlanPanel::rebuild()
{
    // Put away by the sale screen: a cart change costs nothing; the next show catches up.
    if (testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden)) {
        // Both attributes are tested because a widget that was never shown also counts as hidden,
        // though not explicitly. The constructor's call thus goes through, and only a panel put
        // away by hide() is marked stale; showEvent() then runs the skipped rebuild.
        m_stale = true;
        return;
    }
    m_stale = false;
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    Look::box(this, theme, &AppTheme::pageBackground, &AppTheme::pageBackground, 0, 0);

    const bool narrowPortrait = !showsTitle();
    rebuildHeader(theme, narrowPortrait);
    rebuildChips();
    rebuildArrangeRow(theme, narrowPortrait);

    // Only the page in use is brought up to date. A resize across the width limit comes through
    // here again and so refreshes the other page as it is shown.
    if (showsCanvas()) {
        m_body->setCurrentWidget(m_canvas);
        m_canvas->update();
    } else {
        m_body->setCurrentWidget(m_listScroll);
        rebuildList();
    }
    // The texts and visible parts must be settled first, since the card's size, and with it its
    // place, follows from them.
    rebuildCover(theme);
    layoutCover();
}

void FloorPlanPanel::rebuildHeader(const AppTheme& theme, bool narrowPortrait)
{
    const bool merging = m_state.tables().isMergingTables();
    m_title->setVisible(!narrowPortrait);
    m_title->setColor(theme.bodyLarge);
    m_title->setText(
        ::tr(merging ? QStringLiteral("dine_in_merge_title") : QStringLiteral("dine_in_select_floor_title")));

    m_mergeButton->setText(merging ? QStringLiteral("\u2715  ") + ::tr(QStringLiteral("cancel_merge"))
                                   : QStringLiteral("\u29C9  ") + ::tr(QStringLiteral("merge_tables")));
    Look::toneButton(m_mergeButton, theme, merging ? &AppTheme::statusOccupied : &AppTheme::statusFree, false,
                     AppTheme::Radius::medium, AppTheme::Size::touch - 2, AppTheme::Type::label);
    m_refreshSpinner->setVisible(m_state.tables().isLoadingTables());
    m_refreshButton->setVisible(!m_state.tables().isLoadingTables());
    m_refreshButton->setEnabled(!m_state.tables().isLoadingTables());
    tone(m_refreshButton, theme, plainTone);
    tone(m_closeButton, theme, plainTone);
}

void FloorPlanPanel::rebuildArrangeRow(const AppTheme& theme, bool narrowPortrait)
{
    m_arrangeRow->setVisible(!narrowPortrait);
    QString autoText = ::tr(QStringLiteral("auto_arrange"));
    // A count below 1 adds nothing; with 4, the text goes on with " (4/", the short word for a row
    // and ")".
    if (m_state.tableLayouts().tablesPerRow >= 1)
        autoText +=
            QStringLiteral(" (%1/%2)").arg(m_state.tableLayouts().tablesPerRow).arg(::tr(QStringLiteral("row_short")));
    m_autoButton->setText(autoText);
    tone(m_autoButton, theme,
         m_state.tableLayouts().tableArrangementMode == TableArrangement::automatic ? chosenTone : plainTone);
    const bool editing = m_state.tableLayouts().isEditingTableLayout;
    m_editButton->setText(::tr(editing ? QStringLiteral("editing_layout") : QStringLiteral("by_dragged_position")));
    // Editing is tested first because the edit button also sets the dragged arrangement: both hold
    // at once, and the editing colours must win.
    tone(m_editButton, theme,
         editing ? Tone{&AppTheme::statusBilling, &AppTheme::onBrand, &AppTheme::statusBilling}
             : m_state.tableLayouts().tableArrangementMode == TableArrangement::dragged ? chosenTone
                                                                                        : plainTone);
}

// Covers: loading first, else a failed visible refresh.
void FloorPlanPanel::rebuildCover(const AppTheme& theme)
{
    // Loading outranks an error, so text left from an earlier failure does not show while a new
    // attempt runs. At most one of the two flags is true.
    const bool loading = m_state.tables().isLoadingTables();
    const bool failed = !loading && m_state.tables().tablesError().has_value();
    m_cover->setVisible(loading || failed);
    m_cover->setShade(loading ? theme.coverBusy : theme.coverError);
    if (failed)
        Look::box(m_coverCard, theme, &AppTheme::card, &AppTheme::statusOccupied, AppTheme::Tint::half, 1,
                  AppTheme::Radius::dialog - 2);
    else
        Look::box(m_coverCard, theme, &AppTheme::card, &AppTheme::divider, 1, AppTheme::Radius::dialog - 2);
    m_coverIcon->setPixmap(
        AppIcons::pixmap(AppIcons::Kind::error, AppTheme::Size::touch / 2 + 6, theme.statusOccupied));
    // The icon is 56 wide, so half of it, 28, rounds the square into a circle.
    Look::toneFill(m_coverIcon, theme, &AppTheme::statusOccupied, m_coverIcon->width() / 2);
    m_coverSpinner->setVisible(loading);
    m_coverIcon->setVisible(failed);
    Look::text(m_coverTitle, theme, AppTheme::Type::lead, &AppTheme::bodyLarge, AppTheme::Weight::bold);
    Look::text(m_coverText, theme, AppTheme::Type::small, &AppTheme::bodyMedium);
    Look::text(m_coverSlow, theme, AppTheme::Type::body, &AppTheme::bodyMedium);
    m_coverSlow->setText(::tr(QStringLiteral("startup_waiting_title")));
    m_coverSlow->follow(loading);
    // When neither flag is set the cover is hidden, so its old texts can stay until the next load
    // or failure sets them again.
    if (loading) {
        m_coverTitle->setText(::tr(QStringLiteral("refreshing_tables")));
        m_coverText->hide();
        m_retryButton->hide();
    } else if (failed) {
        m_coverTitle->setText(::tr(QStringLiteral("failed_to_load_tables")));
        const QString error = ShownText::message(m_state.tables().tablesError()->trimmed());
        // At most two lines, cut with an ellipsis.
        const QFontMetrics metrics(m_coverText->font());
        // The card is 380 wide with margins of 24, which leaves 332 for a line. Two lines of 330
        // less 20, so 640 pixels, allow for the room lost where the first line wraps. The font is
        // measured after Look::text() has set it above.
        const QString shown = metrics.elidedText(error, Qt::ElideRight, 330 * 2 - 20);
        m_coverText->setText(shown);
        m_coverText->setVisible(!error.isEmpty());
        m_retryButton->setText(::tr(QStringLiteral("retry")));
        Look::toolButton(m_retryButton, theme, &AppTheme::primary, &AppTheme::onBrand, &AppTheme::primary,
                         AppTheme::Radius::medium, AppTheme::Size::touch - 2, AppTheme::Type::label);
        m_retryButton->show();
    }
}

void FloorPlanPanel::rebuildChips()
{
    // Rebuilt only when the floors changed: a drag notifies on every move, and a chip chosen by
    // keys keeps the focus while it turns chosen.
    QString signature;
    // Two floors in dark mode give, for example, "1:Hall;2:Terrace;d". The mode is part of it
    // because the chips get their colours only when they are made.
    for (const FloorModel& floor : m_state.tables().floors())
        signature += QString::number(floor.id) + QLatin1Char(':') + floor.name + QLatin1Char(';');
    signature += m_state.settings().isDarkMode ? QStringLiteral("d") : QStringLiteral("l");
    // The signature always ends in a mode letter and so is never empty, while the property is
    // empty at first. The first call therefore builds the row and sets the tab order even when
    // there are no floors.
    if (m_chipRow->property("signature").toString() != signature) {
        m_chipRow->setProperty("signature", signature);
        clearLayout(m_chipLayout);
        const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
        // Each chip is linked after the one before it, starting from the close button. With no
        // floors the close button is linked directly to the auto arrange button.
        QWidget* before = m_closeButton;
        for (const FloorModel& floor : m_state.tables().floors()) {
            auto* chip = new QPushButton(floor.name, m_chipRow);
            chip->setObjectName(QStringLiteral("floorChip%1").arg(floor.id));
            chip->setProperty("floorId", floor.id);
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setFocusPolicy(Qt::TabFocus);
            chip->setAutoDefault(true); // Enter chooses it, as Space does
            chip->setMinimumHeight(AppTheme::Size::touch);
            Look::choiceChip(chip, theme);
            // The chip outlives this loop, so its handler keeps its own copy of the floor and not
            // the loop's reference.
            const FloorModel copy = floor;
            connect(chip, &QPushButton::clicked, this, [this, copy] { m_state.tables().selectFloor(copy); });
            m_chipLayout->addWidget(chip);
            // Tab goes from the header to the floors, then to the arrangement and the tables.
            QWidget::setTabOrder(before, chip);
            before = chip;
        }
        // clearLayout() took the previous stretch away along with the chips, so it is added anew.
        m_chipLayout->addStretch();
        QWidget::setTabOrder(before, m_autoButton);
        QWidget::setTabOrder(m_autoButton, m_editButton);
        QWidget::setTabOrder(m_editButton, m_canvas);
    }
    // This runs on every call, outside the signature test, because choosing a floor does not
    // change the signature. A checkable button also flips itself when clicked, and this sets it
    // back to what the store says. With no floor selected, no chip is checked.
    const std::optional<int> chosen =
        m_state.tables().selectedFloor() ? std::optional<int>(m_state.tables().selectedFloor()->id) : std::nullopt;
    for (auto* chip : m_chipRow->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        chip->setChecked(chosen == chip->property("floorId").toInt());
}

void FloorPlanPanel::rebuildList()
{
    // The cards stay and take their tables again: a refresh that lands during a drag must not
    // take the card under the finger away, nor empty the list for a moment, which would stop
    // the scroller and throw the list back to the top.
    const QList<TableModel> tables = FloorPlanItems::shownTables(m_state);
    // The cast rests on buildBody() having given the list a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    QList<TableListCard*> cards;
    // The stretch has no widget, so the cast gives null and it is skipped. The cards are collected
    // in layout order, which makes cards[i] the item at index i.
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* card = dynamic_cast<TableListCard*>(layout->itemAt(i)->widget()))
            cards.append(card);
    }
    // With three cards and five tables, the cards take tables 0 to 2 and new ones go in at 3 and
    // 4, pushing the stretch to 5. With five cards and three tables, the loop below removes cards
    // 3 and 4.
    for (int i = 0; i < tables.size(); ++i) {
        if (i < cards.size())
            cards[i]->setTable(tables[i]);
        else
            layout->insertWidget(i, new TableListCard(m_state, tables[i], m_list)); // before the stretch
    }
    for (qsizetype i = tables.size(); i < cards.size(); ++i) {
        // The card leaves the layout at once, so the next rebuild does not count it among the
        // cards to reuse, although the object itself lives until the event loop deletes it.
        layout->removeWidget(cards[i]);
        cards[i]->hide();
        cards[i]->deleteLater();
    }
}

void FloorPlanPanel::layoutCover()
{
    // The card's width is fixed but its height follows its texts, so it is adjusted before being
    // centred: in a panel 1000 wide it stands at x = 310. Raising the cover keeps it above its
    // siblings.
    m_cover->setGeometry(rect());
    m_coverCard->adjustSize();
    m_coverCard->move((width() - m_coverCard->width()) / 2, (height() - m_coverCard->height()) / 2);
    m_cover->raise();
}
