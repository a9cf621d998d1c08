#include "screens/sale/product_grid.h"

#include "services/api_service.h"
#include "services/picture_loader.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <cmath>
#include <functional>

namespace {
constexpr int kSideMargin = 16;
constexpr int kEndMargin = 8; // above the first and below the last tile

// The list view of the grid: cells edge to edge inside margins that, with the half gaps of the
// cells, make the outer margins. A release on a tile (not in a gap) and Enter on the current
// tile count as taps; typing does not jump around (the keyboard also carries scanned codes).
class TileView : public QListView {
public:
    std::function<void()> onResized;
    std::function<void(const QModelIndex&, QPoint)> onTap;
    QColor ground; // the page's background, under the tiles

    explicit TileView(QWidget* parent) : QListView(parent)
    {
        // The viewport lays the page's ground itself (see paintEvent), so a repaint inside it, as
        // when the flight of a product passes over the tiles, stops here and leaves the panels
        // beneath alone.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setMargins(int horizontal, int vertical) { setViewportMargins(horizontal, vertical, horizontal, vertical); }
    void keyboardSearch(const QString&) override { }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(viewport());
            for (const QRect& r : event->region())
                painter.fillRect(r, ground);
        }
        QListView::paintEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QListView::resizeEvent(event);
        if (onResized)
            onResized();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = indexAt(event->position().toPoint());
        QListView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QModelIndex released = indexAt(event->position().toPoint());
        const QModelIndex pressed = m_pressed;
        m_pressed = QPersistentModelIndex();
        QListView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && released.isValid() && released == pressed && onTap)
            onTap(released, event->position().toPoint());
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()
            && onTap) {
            onTap(currentIndex(), visualRect(currentIndex()).center());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    QPersistentModelIndex m_pressed;
};
} // namespace

// Rows only: the delegate paints from the grid's own list.
class ProductGrid::Model : public QAbstractListModel {
public:
    Model(const QList<ProductTileRow>& rows, QObject* parent) : QAbstractListModel(parent), m_rows(rows) { }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_rows.value(index.row()).product.name;
        return {};
    }
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    const QList<ProductTileRow>& m_rows;
};

ProductGrid::ProductGrid(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("productGrid"));
    auto* view = new TileView(this);
    m_view = view;
    m_view->setObjectName(QStringLiteral("productTiles"));
    m_delegate = new ProductTileDelegate(state, m_rows, this);
    m_model = new Model(m_rows, this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setViewMode(QListView::ListMode);
    m_view->setMovement(QListView::Static);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setUniformItemSizes(true);
    m_view->setSpacing(0);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No bar to eat width: the tiles fill the panel; a finger, the wheel or the keys scroll.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(false);
    KineticScroll::enable(m_view);
    view->onResized = [this] { layoutCells(); };
    view->onTap = [this, view](const QModelIndex& index, QPoint at) {
        if (m_delegate->tileIn(view->visualRect(index)).contains(at))
            tap(index.row());
    };

    m_empty = new QLabel(QStringLiteral("No products found."), this);
    m_empty->setObjectName(QStringLiteral("noProducts"));
    m_empty->setAlignment(Qt::AlignCenter);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);

    m_minute = new QTimer(this);
    m_minute->setSingleShot(true);
    connect(m_minute, &QTimer::timeout, this, [this] {
        m_view->viewport()->update();
        scheduleMinuteRepaint();
    });

    connect(&state.catalogue(), &Catalogue::changed, this, &ProductGrid::refilter);
    connect(&state.settings(), &TerminalSettings::changed, this, &ProductGrid::applyTheme);
    connect(&state.profile(), &StoreProfile::changed, this, [this] { m_view->viewport()->update(); });
    PictureLoader& loader = PictureLoader::instance();
    connect(&loader, &PictureLoader::pictureReady, this, &ProductGrid::repaintAddress);
    connect(&loader, &PictureLoader::pictureFailed, this, &ProductGrid::repaintAddress);

    setListMode(false);
    applyTheme();
    refilter();
}

void ProductGrid::setSearchQuery(const QString& loweredQuery)
{
    if (loweredQuery == m_query)
        return;
    m_query = loweredQuery;
    refilter();
}

void ProductGrid::setListMode(bool list)
{
    if (list == m_delegate->listMode() && m_view->flow() == (list ? QListView::TopToBottom : QListView::LeftToRight))
        return;
    m_delegate->setListMode(list);
    auto* view = static_cast<TileView*>(m_view);
    view->setFlow(list ? QListView::TopToBottom : QListView::LeftToRight);
    view->setWrapping(!list);
    // With the cells' half gaps inside them, these make 16 px at the sides and 8 px at the ends.
    if (list)
        view->setMargins(kSideMargin, kEndMargin - ProductTileDelegate::rowGap / 2);
    else
        view->setMargins(kSideMargin - ProductTileDelegate::gridGap / 2, kEndMargin - ProductTileDelegate::gridGap / 2);
    layoutCells();
}

bool ProductGrid::isListMode() const { return m_delegate->listMode(); }

QList<Product> ProductGrid::shownProducts() const
{
    QList<Product> products;
    products.reserve(m_rows.size());
    for (const ProductTileRow& row : m_rows)
        products.append(row.product);
    return products;
}

QRect ProductGrid::tileRect(int productId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).product.id != productId)
            continue;
        const QRect cell = m_view->visualRect(m_model->index(i));
        if (!cell.isValid() || !m_view->viewport()->rect().intersects(cell))
            return {};
        const QRect tile = m_delegate->tileIn(cell);
        return QRect(m_view->viewport()->mapToGlobal(tile.topLeft()), tile.size());
    }
    return {};
}

void ProductGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void ProductGrid::layoutCells()
{
    const int width = m_view->viewport()->width();
    if (width <= 0)
        return;
    QSize cell;
    if (m_delegate->listMode()) {
        cell = QSize(width, ProductTileDelegate::rowHeight + ProductTileDelegate::rowGap);
    } else {
        // As many columns as tiles of at most the largest width fit; the tiles share the width.
        const int gap = ProductTileDelegate::gridGap;
        const int usable = width - gap;
        const int columns = qMax(1, int(std::ceil(double(usable) / (ProductTileDelegate::maxTileWidth + gap))));
        // QListView wraps a row that would end exactly at the edge: keep a pixel to spare.
        const int cellWidth = (width - 1) / columns;
        const int tileWidth = cellWidth - gap;
        cell = QSize(cellWidth, int(std::lround(tileWidth / ProductTileDelegate::tileAspect)) + gap);
    }
    if (cell == m_delegate->cellSize() && m_view->gridSize() == cell)
        return;
    m_delegate->setCellSize(cell);
    m_view->setGridSize(cell);
    m_view->doItemsLayout();
}

void ProductGrid::refilter()
{
    const QList<Product> candidates = m_state.catalogue().filteredProducts();
    QList<ProductTileRow> rows;
    rows.reserve(candidates.size());
    const ApiService& api = m_state.api();
    for (const Product& product : candidates) {
        if (Catalogue::matchesSearch(product, m_query))
            rows.append({product, api.resolveImageUrl(product.imageUrl)});
    }
    const bool same = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const ProductTileRow& a, const ProductTileRow& b) {
                          return a.product == b.product && a.address == b.address;
                      });
    if (same) {
        // Promotions or stock rules may have changed: what is in view paints again.
        m_view->viewport()->update();
    } else {
        m_model->reset([&] { m_rows = rows; });
    }
    m_stack->setCurrentWidget(m_rows.isEmpty() ? static_cast<QWidget*>(m_empty) : m_view);
    scheduleMinuteRepaint();
}

void ProductGrid::applyTheme()
{
    const bool dark = m_state.settings().isDarkMode;
    if (m_themeShown != int(dark)) {
        m_themeShown = int(dark);
        const AppTheme& theme = AppTheme::forMode(dark);
        Look::clearItemView(m_view);
        // The grid stands on the sale screen's page.
        static_cast<TileView*>(m_view)->ground = theme.pageBackground;
        Look::text(m_empty, theme, AppTheme::Type::body, &AppTheme::textSecondary);
    }
    // The stock rule reads a setting too.
    m_view->viewport()->update();
}

// A picture that arrives concerns the tiles in view alone: the others draw it when they scroll in.
// (An index of every row by its picture cost some 4 % of the start-up with a long menu.)
void ProductGrid::repaintAddress(const QString& address)
{
    if (m_rows.isEmpty() || address.isEmpty())
        return;
    // Cells lie edge to edge from the viewport's left; the middle of the first and of the last
    // column falls inside a cell.
    QWidget* viewport = m_view->viewport();
    const QRect view = viewport->rect();
    const int half = qMax(1, m_delegate->cellSize().width() / 2);
    const QModelIndex topLeft = m_view->indexAt(QPoint(qMin(half, view.right()), view.top() + 1));
    const QModelIndex bottomRight = m_view->indexAt(QPoint(qMax(0, view.right() - half), view.bottom() - 1));
    const int first = topLeft.isValid() ? topLeft.row() : 0;
    const int last = bottomRight.isValid() ? bottomRight.row() : int(m_rows.size()) - 1;
    for (int row = first; row <= last && row < m_rows.size(); ++row) {
        if (m_rows.at(row).address != address)
            continue;
        const QRect cell = m_view->visualRect(m_model->index(row));
        if (cell.intersects(view))
            viewport->update(cell);
    }
}

void ProductGrid::scheduleMinuteRepaint()
{
    if (m_state.catalogue().promotions.isEmpty()) {
        m_minute->stop();
        return;
    }
    if (m_minute->isActive())
        return;
    // Promotion windows are whole minutes: paint again just after the next one begins.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_minute->start(int(60000 - now % 60000) + 50);
}

void ProductGrid::tap(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Product product = m_rows.at(row).product;
    const QRect cell = m_view->visualRect(m_model->index(row));
    const QRect tile = m_delegate->tileIn(cell);
    emit productTapped(product, QRect(m_view->viewport()->mapToGlobal(tile.topLeft()), tile.size()));
}
