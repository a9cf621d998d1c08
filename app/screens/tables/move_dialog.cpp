#include "screens/tables/move_dialog.h"

#include "l10n/app_localizations.h"
#include "models/table_status.h"
#include "screens/tables/chosen_quantity_list.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
bool isBusy(const StoredWord<TableStatus>& status)
{
    return status == TableStatus::occupied || status == TableStatus::billing;
}

// A small table seen from the front: the top and two legs.
QIcon tableIcon(const QColor& color)
{
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(3, 8, 30, 7), 2.5, 2.5);
    p.drawRoundedRect(QRectF(7, 14, 4, 16), 1.5, 1.5);
    p.drawRoundedRect(QRectF(25, 14, 4, 16), 1.5, 1.5);
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

void heading(QLabel* label, const AppTheme& theme)
{
    Look::text(label, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyLarge, AppTheme::Weight::bold);
}

void clearRow(QHBoxLayout* row)
{
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The tapped chip may be the one going: it leaves once its click is over.
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A chip that takes the keyboard (by Tab, or made anew under it) scrolls whole into its row's view
// once the row has its new width: measured before, a chip made wider by its choice stood half out.
class ChipInView : public QObject {
public:
    static ChipInView* instance()
    {
        static ChipInView one;
        return &one;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        QPointer<QWidget> chip = static_cast<QWidget*>(watched);
        QTimer::singleShot(0, chip, [chip] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QWidget* up = chip ? chip->parentWidget() : nullptr; up; up = up->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    scroll->ensureWidgetVisible(chip); // the whole chip and its ring
                    return;
                }
            }
        });
        return false;
    }
};

// A chip the keyboard reaches by Tab and chooses with Enter or Space.
void keyChip(QPushButton* chip, const AppTheme& theme)
{
    chip->setFocusPolicy(Qt::TabFocus);
    Look::choiceChip(chip, theme);
    Look::enterPresses(chip);
    chip->installEventFilter(ChipInView::instance());
}

// The chips of a row are made anew when one is chosen: the chip the keyboard was on keeps it in
// its new form.
class KeptFocus {
public:
    explicit KeptFocus(QWidget* box) : m_box(box)
    {
        QWidget* focused = QApplication::focusWidget();
        if (focused && box->isAncestorOf(focused))
            m_name = focused->objectName();
    }
    ~KeptFocus()
    {
        QWidget* again = m_name.isEmpty() ? nullptr : m_box->findChild<QWidget*>(m_name);
        if (!again)
            return;
        again->setFocus(Qt::TabFocusReason); // and into view (ChipInView)
    }
    KeptFocus(const KeptFocus&) = delete;
    KeptFocus& operator=(const KeptFocus&) = delete;

private:
    QWidget* m_box;
    QString m_name;
};

// A row of chips that scrolls sideways when it is wider than the card; room is kept for the thin
// bar below the chips.
QScrollArea* chipScroller(QWidget* content, const AppTheme& theme, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ChosenQuantityList::styleScrollArea(scroll, theme);
    scroll->setFixedHeight(52);
    return scroll;
}
} // namespace

MoveDialog::MoveDialog(PosState& state, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_lines(state.order().items())
{
    setObjectName(QStringLiteral("moveDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const bool dark = state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    if (state.tables().selectedFloor()) {
        m_shownFloorId = state.tables().selectedFloor()->id;
        m_openedFloor = state.tables().selectedFloor();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 18, 20);
    layout->setSpacing(10);

    const QString titleText = ::tr(QStringLiteral("move_table_items"));
    layout->addLayout(
        DialogTitleRow::create(this, titleText, QStringLiteral("moveClose"), theme, 19, [this] { done(false); }));
    buildTargetPicker(layout, theme);
    buildModeTiles(layout, theme);
    layout->addWidget(buildLinesBox(theme), 1);

    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("moveWarning"));
    m_warning->setWordWrap(true);
    Look::chipLabel(m_warning, theme, &AppTheme::warningText, &AppTheme::warningSoft, AppTheme::Type::label,
                    AppTheme::Weight::semiBold, AppTheme::Radius::small, AppTheme::Space::md, AppTheme::Space::lg);
    layout->addWidget(m_warning);
    layout->addStretch();
    layout->addLayout(buildButtons(theme));

    // Table statuses follow the refreshes that run while the dialog is open.
    connect(&m_state, &PosState::changed, this, [this] {
        rebuildFloorChips();
        rebuildTableChips();
        refresh();
    });
    rebuildFloorChips();
    rebuildTableChips();
    refresh();
}

// The heading, the floor chips, the chosen floor's table chips, and the line shown when it has
// no other table.
void MoveDialog::buildTargetPicker(QVBoxLayout* layout, const AppTheme& theme)
{
    auto* targetHeading = new QLabel(::tr(QStringLiteral("select_target_floor_table")), this);
    heading(targetHeading, theme);
    layout->addWidget(targetHeading);

    m_floorBox = new QWidget(this);
    m_floorRow = new QHBoxLayout(m_floorBox);
    m_floorRow->setContentsMargins(0, 2, 0, 10);
    m_floorRow->setSpacing(8);
    layout->addWidget(chipScroller(m_floorBox, theme, this));

    m_tableBox = new QWidget(this);
    m_tableRow = new QHBoxLayout(m_tableBox);
    m_tableRow->setContentsMargins(0, 2, 0, 10);
    m_tableRow->setSpacing(8);
    m_tableScroll = chipScroller(m_tableBox, theme, this);
    layout->addWidget(m_tableScroll);
    m_noTables = new QLabel(::tr(QStringLiteral("no_other_tables_floor")), this);
    m_noTables->setObjectName(QStringLiteral("moveNoTables"));
    Look::text(m_noTables, theme, AppTheme::Type::body, &AppTheme::bodyMedium);
    QFont noTablesFont = m_noTables->font();
    noTablesFont.setItalic(true);
    m_noTables->setFont(noTablesFont);
    layout->addWidget(m_noTables);
}

// The heading and the two tiles: the whole order, or chosen lines.
void MoveDialog::buildModeTiles(QVBoxLayout* layout, const AppTheme& theme)
{
    auto* modeHeading = new QLabel(QStringLiteral("2. Select Move Mode"), this);
    heading(modeHeading, theme);
    layout->addWidget(modeHeading);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    m_wholeTile = new QPushButton(QStringLiteral("Move Entire Table (All)"), this);
    m_wholeTile->setObjectName(QStringLiteral("moveWholeTile"));
    m_chosenTile = new QPushButton(QStringLiteral("Move Selected Items"), this);
    m_chosenTile->setObjectName(QStringLiteral("moveChosenTile"));
    for (QPushButton* tile : {m_wholeTile, m_chosenTile}) {
        tile->setCheckable(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(52);
        tile->setFocusPolicy(Qt::TabFocus);
        Look::choiceTile(tile, theme);
        Look::enterPresses(tile); // Enter chooses the mode, as Space does, and moves nothing
        tiles->addWidget(tile, 1);
    }
    connect(m_wholeTile, &QPushButton::clicked, this, [this] { chooseWholeOrder(true); });
    connect(m_chosenTile, &QPushButton::clicked, this, [this] { chooseWholeOrder(false); });
    layout->addLayout(tiles);
}

// The cart's lines with the quantity of each to move, shown for chosen lines only.
QWidget* MoveDialog::buildLinesBox(const AppTheme& theme)
{
    m_linesBox = new QWidget(this);
    auto* linesLayout = new QVBoxLayout(m_linesBox);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(6);
    auto* linesHeading = new QLabel(QStringLiteral("Select Items to Move:"), m_linesBox);
    heading(linesHeading, theme);
    linesLayout->addWidget(linesHeading);
    m_list = new ChosenQuantityList(m_lines, &ChosenQuantityList::availableText, &ChosenQuantityList::shortQuantity,
                                    theme, m_linesBox);
    linesLayout->addWidget(m_list, 1);
    connect(m_list, &ChosenQuantityList::chosenChanged, this, [this] { refresh(); });
    return m_linesBox;
}

// Cancel, and Move.
QLayout* MoveDialog::buildButtons(const AppTheme& theme)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("moveCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    Look::keyRing(cancel, theme);
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(cancel);
    m_move = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("move"))), this);
    m_move->setObjectName(QStringLiteral("moveConfirm"));
    m_move->setCursor(Qt::PointingHandCursor);
    Look::button(m_move, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body);
    Look::keyRing(m_move, theme);
    connect(m_move, &QPushButton::clicked, this, [this] { accept(); });
    buttons->addWidget(m_move);
    return buttons;
}

QSize MoveDialog::sizeHint() const { return {600, m_wholeOrder ? 480 : 650}; }

const FloorModel* MoveDialog::shownFloor() const
{
    if (!m_shownFloorId)
        return nullptr;
    for (const FloorModel& floor : m_state.tables().floors()) {
        if (floor.id == *m_shownFloorId)
            return &floor;
    }
    return m_openedFloor && m_openedFloor->id == *m_shownFloorId ? &*m_openedFloor : nullptr;
}

void MoveDialog::rebuildFloorChips()
{
    const KeptFocus kept(m_floorBox);
    clearRow(m_floorRow);
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    for (const FloorModel& floor : m_state.tables().floors()) {
        auto* chip = new QPushButton(floor.name, m_floorBox);
        chip->setObjectName(QStringLiteral("moveFloor%1").arg(floor.id));
        chip->setCheckable(true);
        chip->setChecked(m_shownFloorId == floor.id);
        chip->setCursor(Qt::PointingHandCursor);
        keyChip(chip, theme);
        connect(chip, &QPushButton::clicked, this, [this, floor] { chooseFloor(floor); });
        if (chip->isChecked())
            setFirstFocus(chip);
        m_floorRow->addWidget(chip);
        chip->show(); // at once, not when the layout gets round to it
    }
    m_floorRow->addStretch();
    m_floorRow->activate();
    keepTabOrder();
}

void MoveDialog::keepTabOrder()
{
    // Chips made anew join the end of the window's Tab order: put them back before the tiles.
    QList<QWidget*> order;
    for (QHBoxLayout* row : {m_floorRow, m_tableRow})
        for (int i = 0; i < row->count(); ++i)
            if (QWidget* chip = row->itemAt(i)->widget())
                order << chip;
    order << m_wholeTile << m_chosenTile;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void MoveDialog::rebuildTableChips()
{
    const KeptFocus kept(m_tableBox);
    clearRow(m_tableRow);
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const FloorModel* floor = shownFloor();
    const bool none = !floor || floor->tables.isEmpty();
    m_tableScroll->setVisible(!none);
    m_noTables->setVisible(none);
    if (none)
        return;
    QPushButton* firstTable = nullptr; // the keyboard starts on the target, else the first table
    for (const TableModel& table : floor->tables) {
        const bool chosen = m_target && m_target->id == table.id;
        auto* chip = new QPushButton(
            table.name + QStringLiteral(" (") + ShownText::status(table.status.text()) + QLatin1Char(')'), m_tableBox);
        chip->setObjectName(QStringLiteral("moveTable%1").arg(table.id));
        chip->setCheckable(true);
        chip->setChecked(chosen);
        chip->setIcon(tableIcon(chosen ? theme.onBrand : theme.tableStatus(table.status.value())));
        chip->setIconSize(QSize(18, 18));
        chip->setCursor(Qt::PointingHandCursor);
        keyChip(chip, theme);
        // The party's own table stays in the row, as the plan shows it, but is no target.
        chip->setEnabled(!isCurrentTable(table.id));
        connect(chip, &QPushButton::clicked, this, [this, table] { chooseTarget(table); });
        if (chip->isEnabled() && (chosen || !firstTable))
            firstTable = chip;
        m_tableRow->addWidget(chip);
        chip->show();
    }
    m_tableRow->addStretch();
    m_tableRow->activate();
    if (firstTable)
        setFirstFocus(firstTable);
    keepTabOrder();
}

void MoveDialog::chooseFloor(const FloorModel& floor)
{
    // The floor already shown is no new choice: its chip stays chosen and so does the table (Enter
    // on it must not throw the table away).
    if (m_shownFloorId == floor.id) {
        rebuildFloorChips();
        return;
    }
    m_shownFloorId = floor.id;
    m_target.reset();
    rebuildFloorChips();
    rebuildTableChips();
    refresh();
}

void MoveDialog::chooseTarget(const TableModel& table)
{
    if (isCurrentTable(table.id))
        return; // the party is there already
    m_target = table;
    rebuildTableChips();
    refresh();
}

void MoveDialog::chooseWholeOrder(bool whole)
{
    m_wholeOrder = whole;
    refresh();
}

bool MoveDialog::warningShown() const { return !m_warning->isHidden(); }

bool MoveDialog::isCurrentTable(int tableId) const
{
    return m_state.tables().selectedTable() && m_state.tables().selectedTable()->id == tableId;
}

void MoveDialog::refresh()
{
    // The target as the latest refresh sees it, so its status is current.
    if (m_target) {
        for (const FloorModel& floor : m_state.tables().floors())
            for (const TableModel& table : floor.tables)
                if (table.id == m_target->id)
                    m_target = table;
    }
    m_wholeTile->setChecked(m_wholeOrder);
    m_chosenTile->setChecked(!m_wholeOrder);
    m_linesBox->setVisible(!m_wholeOrder);

    if (m_target && isCurrentTable(m_target->id))
        m_target.reset();
    const bool merges = m_target && isBusy(m_target->status);
    m_warning->setText(m_target ? QStringLiteral("Warning: Target table ") + m_target->name
                               + QStringLiteral(" is occupied. Items will be merged.")
                                : QString());
    m_warning->setVisible(merges);

    const QList<double>& chosen = m_list->chosen();
    const bool anyChosen = std::any_of(chosen.begin(), chosen.end(), [](double q) { return q > 0; });
    m_move->setEnabled(m_target.has_value() && (m_wholeOrder || anyChosen));

    const QSize size = sizeHint();
    setFixedSize(size);
    // Open over the window: keep the card centred as its height follows the mode.
    if (QWidget* host = parentWidget()) {
        const QSize fitted = size.boundedTo(host->size() - QSize(32, 32)).expandedTo(QSize(1, 1));
        setFixedSize(fitted);
        move((host->width() - fitted.width()) / 2, (host->height() - fitted.height()) / 2);
    }
}

bool MoveDialog::acceptByKey()
{
    // Enter on Cancel cancels; anywhere else it moves once a table is chosen.
    if (!pressFocusedButton())
        accept();
    return true;
}

bool MoveDialog::rejectByKey()
{
    done(false);
    return true;
}

void MoveDialog::accept()
{
    if (!m_move->isEnabled())
        return;
    m_movedLines.clear();
    if (m_wholeOrder) {
        for (int i = 0; i < m_lines.size(); ++i)
            m_movedLines.append(Tables::MovedLine{m_lines[i], i, m_lines[i]});
    } else {
        const QList<double>& chosen = m_list->chosen();
        for (int i = 0; i < m_lines.size(); ++i) {
            if (chosen[i] > 0)
                m_movedLines.append(Tables::movedLine(m_lines[i], i, chosen[i]));
        }
    }
    done(true);
}

QCoro::Task<void> MoveDialog::open(QWidget* anchor, PosState* state)
{
    QPointer<PosState> store(state);
    if (state->order().hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_move")));
        co_return;
    }
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    QPointer<MoveDialog> dialog = new MoveDialog(*state);
    const QVariant result = co_await stack->openModal(dialog);
    if (!store || !dialog || !result.isValid() || !result.toBool() || !dialog->target())
        co_return;
    const QList<Tables::MovedLine> lines = dialog->movedLines();
    const bool moveAll = dialog->wholeOrder();
    const TableModel target = *dialog->target();

    ToastService::info(QStringLiteral("Moving table items..."));
    try {
        // Not moved: nothing to move, or the cashier has been told why it must wait.
        if (co_await store->tables().moveTable(lines, moveAll, target))
            ToastService::success(::tr(QStringLiteral("table_items_moved_success")));
    } catch (const std::exception& error) {
        // The error as it renders itself, "Exception: " included.
        ToastService::error(
            ShownText::withDetail(::tr(QStringLiteral("failed_move_table_items")), QString::fromUtf8(error.what())));
    }
}
