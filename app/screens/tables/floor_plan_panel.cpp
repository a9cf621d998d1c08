#include "screens/tables/floor_plan_panel.h"

#include "l10n/app_localizations.h"
#include "screens/signin/signin_widgets.h"
#include "screens/tables/auto_arrange_dialog.h"
#include "screens/tables/merge_bar.h"
#include "screens/tables/order_selection_dialog.h"
#include "shell/app_theme.h"
#include "shell/toast_service.h"
#include "state/active_order.h"
#include "state/pos_state.h"
#include "state/table_layout_store.h"
#include "state/tables.h"
#include "state/terminal_settings.h"
#include "ui/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {
const QColor kGreen = QColor::fromRgba(0xFF10B981);
const QColor kAmber = QColor::fromRgba(0xFFF59E0B);
const QColor kRed = QColor::fromRgba(0xFFEF4444);
constexpr double kCanvasMargin = 16;

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

TableLayoutInfo layoutOf(const PosState& state, int tableId)
{
    const auto it = state.tableLayouts().tableLayouts.constFind(tableId);
    if (it != state.tableLayouts().tableLayouts.constEnd())
        return *it;
    // Drawn here until the table has a layout of its own; not stored.
    TableLayoutInfo fallback;
    fallback.tableId = tableId;
    fallback.x = FloorTileGeometry::defaultX;
    fallback.y = FloorTileGeometry::defaultY;
    return fallback;
}

QList<TableModel> shownTables(const PosState& state)
{
    return state.tables().selectedFloor ? state.tables().selectedFloor->tables : QList<TableModel>{};
}

int openOrderCount(const PosState& state, int tableId) { return int(state.tables().tableOrders.value(tableId).size()); }

bool isHighlighted(const PosState& state, const TableModel& table)
{
    if (state.tables().isMergingTables) {
        if (state.tables().isSelectingMergeTarget)
            return state.tables().mergeTargetTable && state.tables().mergeTargetTable->id == table.id;
        return std::any_of(state.tables().mergeSourceTables.begin(), state.tables().mergeSourceTables.end(),
                           [&](const TableModel& t) { return t.id == table.id; });
    }
    return state.tables().selectedTable && state.tables().selectedTable->id == table.id;
}

// The chip or card that was tapped may be the one being replaced: it goes after its handler.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QString billsText(int count) { return QString::number(count) + QStringLiteral(" Bills"); }

// A table seen from above: a round or square top with four chairs.
void drawTableGlyph(QPainter& p, const QRectF& box, bool round, const QColor& color)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const double top = s * 0.56;
    const QRectF table(c.x() - top / 2, c.y() - top / 2, top, top);
    const double chair = s * 0.16;
    const double gap = s * 0.05;
    p.drawRoundedRect(QRectF(c.x() - chair / 2, table.top() - gap - chair, chair, chair), chair / 3, chair / 3);
    p.drawRoundedRect(QRectF(c.x() - chair / 2, table.bottom() + gap, chair, chair), chair / 3, chair / 3);
    p.drawRoundedRect(QRectF(table.left() - gap - chair, c.y() - chair / 2, chair, chair), chair / 3, chair / 3);
    p.drawRoundedRect(QRectF(table.right() + gap, c.y() - chair / 2, chair, chair), chair / 3, chair / 3);
    if (round)
        p.drawEllipse(table);
    else
        p.drawRoundedRect(table, s * 0.08, s * 0.08);
    p.restore();
}

QString buttonStyle(const QColor& face, const QColor& ink, const QColor& border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                          "padding: 0 14px; min-height: 38px; font-size: 13px; font-weight: 600; }"
                          "QPushButton:disabled { color: %4; }")
        .arg(AppStyle::rgba(face), AppStyle::rgba(ink), AppStyle::rgba(border), AppStyle::rgba(withAlpha(ink, 0.4)));
}

// One table of the list: badge, name, status, the bills badge and the check when highlighted.
class TableListCard : public QWidget {
public:
    TableListCard(PosState& state, const TableModel& table, QWidget* parent)
        : QWidget(parent), m_state(state), m_table(table)
    {
        setObjectName(QStringLiteral("tableCard%1").arg(table.id));
        setFixedHeight(76);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
        const QColor status = FloorPlanPanel::statusColor(m_table.status);
        const bool lit = isHighlighted(m_state, m_table);
        const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(lit ? kGreen : withAlpha(status, 0.5), lit ? 2 : 1.2));
        p.setBrush(lit ? withAlpha(kGreen, 0.12) : theme.card);
        p.drawRoundedRect(card, 12, 12);

        const bool round = layoutOf(m_state, m_table.id).shape == QLatin1String("Circle");
        const QRectF badge(14, (height() - 48) / 2.0, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(lit ? kGreen : status, 0.15));
        if (round)
            p.drawEllipse(badge);
        else
            p.drawRoundedRect(badge, 8, 8);
        drawTableGlyph(p, badge.adjusted(12, 12, -12, -12), round, lit ? kGreen : status);

        QFont name = font();
        name.setPixelSize(15);
        name.setBold(true);
        p.setFont(name);
        p.setPen(theme.bodyLarge);
        const double textLeft = badge.right() + 14;
        p.drawText(QRectF(textLeft, 12, width() - textLeft - 60, 24), Qt::AlignLeft | Qt::AlignVCenter, m_table.name);
        QFont small = font();
        small.setPixelSize(12);
        small.setBold(true);
        p.setFont(small);
        p.setPen(status);
        const QString statusText = m_table.status;
        p.drawText(QRectF(textLeft, 40, 140, 22), Qt::AlignLeft | Qt::AlignVCenter, statusText);
        const int count = openOrderCount(m_state, m_table.id);
        if (count >= 2) {
            const double statusWidth = QFontMetricsF(small).horizontalAdvance(statusText);
            const QString bills = billsText(count);
            const QRectF chip(textLeft + statusWidth + 10, 41, QFontMetricsF(small).horizontalAdvance(bills) + 14, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(kAmber, 0.18));
            p.drawRoundedRect(chip, 10, 10);
            p.setPen(kAmber);
            p.drawText(chip, Qt::AlignCenter, bills);
        }
        if (lit) {
            const QRectF check(width() - 44, (height() - 26) / 2.0, 26, 26);
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawEllipse(check);
            p.drawPixmap(check.adjusted(5, 5, -5, -5).toRect(),
                         SigninIcons::pixmap(SigninIcons::Kind::check, 16, Qt::white));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            FloorPlanPanel::applyTapRule(m_state, m_table, this);
    }

private:
    PosState& m_state;
    TableModel m_table;
};

// A dimmed layer over the panel that takes every pointer event.
class Cover : public QWidget {
public:
    explicit Cover(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }
    double opacity = 0.65;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(255 * opacity)));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

QRectF FloorTileGeometry::place(const TableLayoutInfo& layout, double width, double height)
{
    const double w = tileWidth(layout.shape);
    const double freeWidth = std::max(1.0, width - w);
    const double freeHeight = std::max(1.0, height - tileHeight);
    const double left = std::clamp(layout.x / 100.0 * freeWidth, 0.0, freeWidth);
    const double top = std::clamp(layout.y / 100.0 * freeHeight, 0.0, freeHeight);
    return {left, top, w, tileHeight};
}

QPointF FloorTileGeometry::percentOf(QPointF topLeft, const QString& shape, double width, double height)
{
    const double freeWidth = std::max(1.0, width - tileWidth(shape));
    const double freeHeight = std::max(1.0, height - tileHeight);
    return {std::clamp(topLeft.x() / freeWidth * 100.0, 0.0, 100.0),
            std::clamp(topLeft.y() / freeHeight * 100.0, 0.0, 100.0)};
}

// ---------------------------------------------------------------------------------------------
// Canvas

FloorPlanCanvas::FloorPlanCanvas(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("floorPlanCanvas"));
    setMouseTracking(false);
    setMinimumSize(200, 160);
}

QRectF FloorPlanCanvas::area() const
{
    return QRectF(rect()).adjusted(kCanvasMargin, kCanvasMargin, -kCanvasMargin, -kCanvasMargin);
}

QList<QPair<TableModel, QRectF>> FloorPlanCanvas::tiles() const
{
    QList<QPair<TableModel, QRectF>> out;
    const QRectF room = area();
    for (const TableModel& table : shownTables(m_state))
        out.append({table, FloorTileGeometry::place(layoutOf(m_state, table.id), room.width(), room.height())});
    return out;
}

QPointF FloorPlanCanvas::toPlan(QPointF widgetPoint) const
{
    return (widgetPoint - area().topLeft() - m_pan) / m_zoom;
}

std::optional<TableModel> FloorPlanCanvas::tableAt(QPointF widgetPoint) const
{
    const QPointF at = toPlan(widgetPoint);
    const auto all = tiles();
    for (auto it = all.crbegin(); it != all.crend(); ++it) { // the last drawn lies on top
        if (it->second.contains(at))
            return it->first;
    }
    return std::nullopt;
}

std::optional<QRectF> FloorPlanCanvas::tileRect(int tableId) const
{
    for (const auto& [table, tile] : tiles()) {
        if (table.id == tableId)
            return QRectF(area().topLeft() + m_pan + tile.topLeft() * m_zoom, tile.size() * m_zoom);
    }
    return std::nullopt;
}

void FloorPlanCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(theme.divider, 1));
    p.setBrush(theme.card);
    p.drawRoundedRect(frame, 16, 16);

    QPainterPath clip;
    clip.addRoundedRect(frame, 16, 16);
    p.setClipPath(clip);
    // A faint dot grid shows that the plan can be moved.
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme.bodyMedium, 0.18));
    const double step = 28 * m_zoom;
    const QPointF origin = area().topLeft() + m_pan;
    for (double x = std::fmod(origin.x(), step); x < width(); x += step)
        for (double y = std::fmod(origin.y(), step); y < height(); y += step)
            p.drawEllipse(QPointF(x, y), 1.2, 1.2);

    p.translate(origin);
    p.scale(m_zoom, m_zoom);
    const bool editing = m_state.tableLayouts().isEditingTableLayout;
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setBold(true);
    QFont lineFont = font();
    lineFont.setPixelSize(11);
    for (const auto& [table, tile] : tiles()) {
        const TableLayoutInfo layout = layoutOf(m_state, table.id);
        const bool round = layout.shape == QLatin1String("Circle");
        const bool lit = isHighlighted(m_state, table);
        const QColor status = FloorPlanPanel::statusColor(table.status);
        const double radius = round ? 45 : 12;
        QPen border(lit ? QColor(Qt::white) : status, 2);
        if (editing)
            border = QPen(kAmber, 2.5);
        p.setPen(border);
        p.setBrush(lit ? kGreen : withAlpha(status, 0.15));
        p.drawRoundedRect(tile, radius, radius);

        const QColor ink = lit ? QColor(Qt::white) : status;
        drawTableGlyph(p, QRectF(tile.center().x() - 12, tile.top() + 12, 24, 24), round, ink);
        p.setFont(nameFont);
        p.setPen(lit ? QColor(Qt::white) : theme.bodyLarge);
        p.drawText(QRectF(tile.left() + 4, tile.top() + 40, tile.width() - 8, 20), Qt::AlignCenter, table.name);
        const int count = openOrderCount(m_state, table.id);
        QFont second = lineFont;
        QString text = table.status;
        QColor secondInk = lit ? QColor(Qt::white) : status;
        if (count >= 2) {
            second.setBold(true);
            text = billsText(count);
            secondInk = lit ? QColor(Qt::white) : kAmber;
        }
        p.setFont(second);
        p.setPen(secondInk);
        p.drawText(QRectF(tile.left() + 4, tile.top() + 60, tile.width() - 8, 18), Qt::AlignCenter, text);
    }
}

void FloorPlanCanvas::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = m_lastAt = event->position();
    m_moved = false;
    m_pressedTable = tableAt(event->position());
    m_dragging = m_pressedTable && m_state.tableLayouts().isEditingTableLayout;
    if (m_dragging) {
        const QRectF room = area();
        m_dragStartTile = FloorTileGeometry::place(layoutOf(m_state, m_pressedTable->id), room.width(), room.height());
    }
}

void FloorPlanCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if ((at - m_pressAt).manhattanLength() > 6)
        m_moved = true;
    if (m_dragging) {
        const QRectF room = area();
        const QString shape = layoutOf(m_state, m_pressedTable->id).shape;
        const QPointF topLeft = m_dragStartTile.topLeft() + (at - m_pressAt) / m_zoom;
        const QPointF percent = FloorTileGeometry::percentOf(topLeft, shape, room.width(), room.height());
        m_state.tableLayouts().updateTablePosition(m_pressedTable->id, percent.x(), percent.y());
        update();
    } else if (m_moved) {
        m_pan += at - m_lastAt;
        update();
    }
    m_lastAt = at;
}

void FloorPlanCanvas::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragging) {
        m_dragging = false;
        m_state.tableLayouts().saveTableLayoutsToPrefs(); // not awaited
    } else if (!m_moved && m_pressedTable && !m_state.tableLayouts().isEditingTableLayout) {
        emit tableTapped(*m_pressedTable);
    }
    m_pressedTable.reset();
}

void FloorPlanCanvas::wheelEvent(QWheelEvent* event)
{
    const double before = m_zoom;
    m_zoom = std::clamp(m_zoom * std::pow(1.1, event->angleDelta().y() / 120.0), 0.5, 2.5);
    // Zoom about the pointer, so the table under it stays there.
    const QPointF anchor = event->position() - area().topLeft();
    m_pan = anchor - (anchor - m_pan) * (m_zoom / before);
    update();
}

// ---------------------------------------------------------------------------------------------
// Panel

bool FloorPlanPanel::isShownFor(const PosState& state)
{
    return state.order().serviceType == QLatin1String("Dine-in") && (!state.tables().selectedTable || state.tables().isChangingTable);
}

QColor FloorPlanPanel::statusColor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("occupied"))
        return kRed;
    if (s == QLatin1String("billing"))
        return kAmber;
    return kGreen;
}

void FloorPlanPanel::applyTapRule(PosState& state, const TableModel& table, QWidget* anchor)
{
    if (state.tables().isMergingTables) {
        if (state.tables().isSelectingMergeTarget) {
            state.tables().setMergeTarget(table);
            return;
        }
        const QString s = table.status.toLower();
        if (s == QLatin1String("occupied") || s == QLatin1String("billing"))
            state.tables().toggleTableSelectionForMerge(table);
        else
            ToastService::warning(::tr(QStringLiteral("only_occupied_tables_merged")));
        return;
    }
    const QList<PosState::Json> orders = state.tables().tableOrders.value(table.id);
    if (orders.size() >= 2) {
        OrderSelectionDialog::show(anchor, state, table, orders);
    } else if (orders.size() == 1) {
        const auto id = orders.first().find("id");
        std::optional<int> orderId;
        if (id != orders.first().end() && id->is_number())
            orderId = int(id->get<double>());
        state.tables().selectTable(table, orderId); // not awaited
    } else {
        state.tables().selectTable(table); // not awaited
    }
}

FloorPlanPanel::FloorPlanPanel(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("floorPlanPanel"));
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);

    // Header: title, merge, refresh, close.
    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("floorPlanTitle"));
    m_title->setMinimumWidth(40);
    header->addWidget(m_title, 10);
    header->addStretch(1); // keeps the buttons at the right when the title is left out
    m_mergeButton = new QPushButton(m_header);
    m_mergeButton->setObjectName(QStringLiteral("floorPlanMerge"));
    m_mergeButton->setCursor(Qt::PointingHandCursor);
    connect(m_mergeButton, &QPushButton::clicked, this, &FloorPlanPanel::onMerge);
    header->addWidget(m_mergeButton);
    m_refreshSpinner = new BusySpinner(22, kGreen, m_header);
    header->addWidget(m_refreshSpinner);
    m_refreshButton = new QPushButton(QStringLiteral("\u21BB"), m_header);
    m_refreshButton->setObjectName(QStringLiteral("floorPlanRefresh"));
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    m_refreshButton->setFixedWidth(44);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { runRefresh(QPointer<PosState>(&m_state)); });
    header->addWidget(m_refreshButton);
    m_closeButton = new QPushButton(QStringLiteral("\u2715"), m_header);
    m_closeButton->setObjectName(QStringLiteral("floorPlanClose"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFixedWidth(44);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { m_state.tables().cancelChangeTable(); });
    header->addWidget(m_closeButton);
    outer->addWidget(m_header);

    // Floor chips, then the arrangement buttons.
    auto* chipsAndArrange = new QHBoxLayout;
    chipsAndArrange->setSpacing(10);
    m_chipScroll = new QScrollArea(this);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipScroll->setFixedHeight(50);
    m_chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_chipRow = new QWidget;
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 4, 0, 4);
    m_chipLayout->setSpacing(8);
    m_chipScroll->setWidget(m_chipRow);
    chipsAndArrange->addWidget(m_chipScroll, 1);
    m_arrangeRow = new QWidget(this);
    auto* arrange = new QHBoxLayout(m_arrangeRow);
    arrange->setContentsMargins(0, 0, 0, 0);
    arrange->setSpacing(8);
    m_autoButton = new QPushButton(m_arrangeRow);
    m_autoButton->setObjectName(QStringLiteral("floorPlanAutoArrange"));
    m_autoButton->setCursor(Qt::PointingHandCursor);
    connect(m_autoButton, &QPushButton::clicked, this, [this] { AutoArrangeDialog::openOver(this, &m_state); });
    arrange->addWidget(m_autoButton);
    m_editButton = new QPushButton(m_arrangeRow);
    m_editButton->setObjectName(QStringLiteral("floorPlanEditLayout"));
    m_editButton->setCursor(Qt::PointingHandCursor);
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        if (m_state.tableLayouts().tableArrangementMode != QLatin1String("Dragged"))
            m_state.tableLayouts().setTableArrangementMode(QStringLiteral("Dragged")); // not awaited
        m_state.tableLayouts().toggleEditTableLayoutMode();
    });
    arrange->addWidget(m_editButton);
    chipsAndArrange->addWidget(m_arrangeRow);
    outer->addLayout(chipsAndArrange);

    // The tables: a plan on wide screens, a list on narrow ones.
    m_body = new QStackedWidget(this);
    m_canvas = new FloorPlanCanvas(state, m_body);
    connect(m_canvas, &FloorPlanCanvas::tableTapped, this,
            [this](const TableModel& table) { applyTapRule(m_state, table, this); });
    m_body->addWidget(m_canvas);
    m_listScroll = new QScrollArea(m_body);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_list = new QWidget;
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    m_listScroll->setWidget(m_list);
    m_body->addWidget(m_listScroll);
    outer->addWidget(m_body, 1);

    m_mergeBar = new MergeBar(state, this);
    outer->addWidget(m_mergeBar);

    // The cover over everything while loading or after a failed visible refresh.
    auto* cover = new Cover(this);
    m_cover = cover;
    m_coverCard = new QFrame(m_cover);
    m_coverCard->setObjectName(QStringLiteral("floorPlanCoverCard"));
    m_coverCard->setAttribute(Qt::WA_StyledBackground);
    m_coverCard->setFixedWidth(380);
    auto* card = new QVBoxLayout(m_coverCard);
    card->setContentsMargins(24, 22, 24, 22);
    card->setSpacing(12);
    m_coverSpinner = new BusySpinner(36, AppColors::brand(), m_coverCard);
    card->addWidget(m_coverSpinner, 0, Qt::AlignHCenter);
    auto* icon = new QLabel(m_coverCard);
    icon->setObjectName(QStringLiteral("floorPlanCoverIcon"));
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SigninIcons::pixmap(SigninIcons::Kind::error, 30, kRed));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 28px;").arg(AppStyle::rgba(withAlpha(kRed, 0.12))));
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
    m_retryButton = new QPushButton(m_coverCard);
    m_retryButton->setObjectName(QStringLiteral("floorPlanRetry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    connect(m_retryButton, &QPushButton::clicked, this, [this] { m_state.tables().refreshTables(); });
    card->addWidget(m_retryButton);

    connect(&state, &PosState::changed, this, &FloorPlanPanel::rebuild);
    rebuild();
}

bool FloorPlanPanel::showsCanvas() const { return window()->width() >= 600; }

bool FloorPlanPanel::showsTitle() const
{
    const QSize screen = window()->size();
    return !(screen.width() < 800 && screen.width() <= screen.height());
}

void FloorPlanPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void FloorPlanPanel::onMerge()
{
    if (!m_state.tables().isMergingTables && m_state.order().hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_merge")));
        return;
    }
    m_state.tables().toggleMergingTablesMode();
}

QCoro::Task<void> FloorPlanPanel::runRefresh(QPointer<PosState> state)
{
    ToastService::info(::tr(QStringLiteral("refreshing_tables")));
    if (state)
        co_await state->tables().refreshTables();
    ToastService::success(::tr(QStringLiteral("tables_refreshed")));
}

void FloorPlanPanel::rebuild()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    setStyleSheet(QStringLiteral("#floorPlanPanel { background: %1; }").arg(AppStyle::rgba(theme.pageBackground)));

    const bool merging = m_state.tables().isMergingTables;
    const bool narrowPortrait = !showsTitle();
    m_title->setVisible(!narrowPortrait);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppStyle::rgba(theme.bodyLarge)));
    const QString title = ::tr(merging ? QStringLiteral("dine_in_merge_title") : QStringLiteral("dine_in_select_floor_title"));
    // Shrunk to fit rather than cut.
    const int room = m_title->width();
    while (room > 40 && titleFont.pixelSize() > 12 && QFontMetrics(titleFont).horizontalAdvance(title) > room) {
        titleFont.setPixelSize(titleFont.pixelSize() - 1);
        m_title->setFont(titleFont);
    }
    m_title->setText(title);

    m_mergeButton->setText(merging ? QStringLiteral("\u2715  ") + ::tr(QStringLiteral("cancel_merge"))
                                   : QStringLiteral("\u29C9  ") + ::tr(QStringLiteral("merge_tables")));
    m_mergeButton->setStyleSheet(merging ? buttonStyle(withAlpha(kRed, 0.12), kRed, withAlpha(kRed, 0.4))
                                         : buttonStyle(withAlpha(kGreen, 0.12), kGreen, withAlpha(kGreen, 0.4)));
    m_refreshSpinner->setVisible(m_state.tables().isLoadingTables);
    m_refreshButton->setVisible(!m_state.tables().isLoadingTables);
    m_refreshButton->setEnabled(!m_state.tables().isLoadingTables);
    const QString plain = buttonStyle(theme.card, theme.bodyLarge, theme.divider);
    m_refreshButton->setStyleSheet(plain);
    m_closeButton->setStyleSheet(plain);

    rebuildChips();

    m_arrangeRow->setVisible(!narrowPortrait);
    QString autoText = ::tr(QStringLiteral("auto_arrange"));
    if (m_state.tableLayouts().tablesPerRow >= 1)
        autoText += QStringLiteral(" (%1/%2)").arg(m_state.tableLayouts().tablesPerRow).arg(::tr(QStringLiteral("row_short")));
    m_autoButton->setText(autoText);
    m_autoButton->setStyleSheet(m_state.tableLayouts().tableArrangementMode == QLatin1String("Auto")
                                    ? buttonStyle(kGreen, Qt::white, kGreen)
                                    : plain);
    const bool editing = m_state.tableLayouts().isEditingTableLayout;
    m_editButton->setText(::tr(editing ? QStringLiteral("editing_layout") : QStringLiteral("by_dragged_position")));
    m_editButton->setStyleSheet(editing ? buttonStyle(kAmber, Qt::white, kAmber)
                                : m_state.tableLayouts().tableArrangementMode == QLatin1String("Dragged")
                                    ? buttonStyle(kGreen, Qt::white, kGreen)
                                    : plain);

    if (showsCanvas()) {
        m_body->setCurrentWidget(m_canvas);
        m_canvas->update();
    } else {
        m_body->setCurrentWidget(m_listScroll);
        rebuildList();
    }

    // Covers: loading first, else a failed visible refresh.
    const bool loading = m_state.tables().isLoadingTables;
    const bool failed = !loading && m_state.tables().tablesError.has_value();
    m_cover->setVisible(loading || failed);
    static_cast<Cover*>(m_cover)->opacity = loading ? 0.65 : 0.85;
    m_coverCard->setStyleSheet(QStringLiteral("#floorPlanCoverCard { background: %1; border-radius: 18px; border: 1px solid %2; }"
                                              "QLabel { background: transparent; }")
                                   .arg(AppStyle::rgba(theme.card),
                                        AppStyle::rgba(failed ? withAlpha(kRed, 0.5) : theme.divider)));
    m_coverSpinner->setVisible(loading);
    m_coverCard->findChild<QLabel*>(QStringLiteral("floorPlanCoverIcon"))->setVisible(failed);
    m_coverTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(AppStyle::rgba(theme.bodyLarge)));
    m_coverText->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(AppStyle::rgba(theme.bodyMedium)));
    if (loading) {
        m_coverTitle->setText(::tr(QStringLiteral("refreshing_tables")));
        m_coverText->hide();
        m_retryButton->hide();
    } else if (failed) {
        m_coverTitle->setText(::tr(QStringLiteral("failed_to_load_tables")));
        const QString error = m_state.tables().tablesError->trimmed();
        // At most two lines, cut with an ellipsis.
        const QFontMetrics metrics(m_coverText->font());
        const QString shown = metrics.elidedText(error, Qt::ElideRight, 330 * 2 - 20);
        m_coverText->setText(shown);
        m_coverText->setVisible(!error.isEmpty());
        m_retryButton->setText(::tr(QStringLiteral("retry")));
        m_retryButton->setStyleSheet(buttonStyle(AppColors::brand(), Qt::white, AppColors::brand()));
        m_retryButton->show();
    }
    layoutCover();
}

void FloorPlanPanel::rebuildChips()
{
    // Rebuilt only when the floors or the chosen one changed: a drag notifies on every move.
    QString signature;
    for (const FloorModel& floor : m_state.tables().floors)
        signature += QString::number(floor.id) + QLatin1Char(':') + floor.name + QLatin1Char(';');
    signature += QString::number(m_state.tables().selectedFloor ? m_state.tables().selectedFloor->id : -1);
    signature += m_state.settings().isDarkMode ? QStringLiteral("d") : QStringLiteral("l");
    if (m_chipRow->property("signature").toString() == signature)
        return;
    m_chipRow->setProperty("signature", signature);

    clearLayout(m_chipLayout);
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    for (const FloorModel& floor : m_state.tables().floors) {
        const bool chosen = m_state.tables().selectedFloor && m_state.tables().selectedFloor->id == floor.id;
        auto* chip = new QPushButton(floor.name, m_chipRow);
        chip->setObjectName(QStringLiteral("floorChip%1").arg(floor.id));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 18px; "
                                           "padding: 0 16px; min-height: 36px; font-size: 13px; font-weight: 600; }")
                                .arg(AppStyle::rgba(chosen ? AppColors::brand() : theme.card),
                                     AppStyle::rgba(chosen ? QColor(Qt::white) : theme.bodyLarge),
                                     AppStyle::rgba(chosen ? AppColors::brand() : theme.divider)));
        const FloorModel copy = floor;
        connect(chip, &QPushButton::clicked, this, [this, copy] { m_state.tables().selectFloor(copy); });
        m_chipLayout->addWidget(chip);
    }
    m_chipLayout->addStretch();
}

void FloorPlanPanel::rebuildList()
{
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    clearLayout(layout);
    for (const TableModel& table : shownTables(m_state))
        layout->addWidget(new TableListCard(m_state, table, m_list));
    layout->addStretch();
}

void FloorPlanPanel::layoutCover()
{
    m_cover->setGeometry(rect());
    m_coverCard->adjustSize();
    m_coverCard->move((width() - m_coverCard->width()) / 2, (height() - m_coverCard->height()) / 2);
    m_cover->raise();
}
