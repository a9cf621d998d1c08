/*
 * Shows the order between a head with the title and service type and a foot with the total. The
 * rows hold no data of their own: the model passes on the number of lines, and the delegate reads
 * the line from the store as it paints. refresh is the way in for changes; it updates the theme,
 * the texts and the totals where they differ, then has the model announce its rows.
 */
#include "screens/cart/cart_lines_view.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/quantity_text.h"
#include "state/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"
#include "ui/kit/app_style.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// Has to hold the name line of 22 and the detail line of 18 with their gaps. The list is told that
// its rows are uniform, so one height must serve them all.
constexpr int rowHeight = 56;
}

// The order's lines as rows; the store is read when a row is painted.
class CartLinesModel : public QAbstractListModel {
public:
    explicit CartLinesModel(PosState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The list is flat: a row has no children, so a valid parent gives 0.
        return parent.isValid() ? 0 : int(m_state.order().items.size());
    }
    // Empty for every role, because the delegate finds its line by row number in the store.
    QVariant data(const QModelIndex&, int) const override { return {}; }

    // Compares the store's number of lines with the last one announced. Going from 3 to 5
    // announces rows 3 and 4 and then repaints 0 to 4.
    void sync()
    {
        const int count = int(m_state.order().items.size());
        if (count == m_rows) {
            // The same number of lines can still hide a changed quantity or price, so the rows are
            // repainted.
            if (count > 0)
                emit dataChanged(index(0), index(count - 1));
            return;
        }
        // Adding or removing at the end is the common case; anything else resets.
        if (count > m_rows) {
            beginInsertRows({}, m_rows, count - 1);
            m_rows = count;
            endInsertRows();
            // New lines are announced at the end wherever they went in, so the older rows need a
            // repaint to show the right ones.
            if (m_rows > 0)
                emit dataChanged(index(0), index(m_rows - 1));
        } else {
            // With fewer lines there is no telling here which one went, so the view starts afresh.
            beginResetModel();
            m_rows = count;
            endResetModel();
        }
    }

private:
    PosState& m_state;
    // The number of rows last announced to the view, not a live count.
    int m_rows = 0;
};

namespace {
class CartLineDelegate : public QStyledItemDelegate {
public:
    CartLineDelegate(PosState& state, QObject* parent) : QStyledItemDelegate(parent), m_state(state) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), rowHeight};
    }

    // Draws the name and total on one line and the quantity with unit price beneath, both straight
    // from the store.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QList<CartItem>& items = m_state.order().items;
        // The order may have shrunk since the last sync, and the view can still ask for a row that
        // is gone.
        if (index.row() >= items.size())
            return;
        const CartItem& line = items.at(index.row());
        const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
        const MoneyFormat money = m_state.money();
        const QRect r = option.rect.adjusted(T::Space::section, 0, -T::Space::section, 0);

        // The view uses one painter for all its rows, so pen and font are put back at the end.
        p->save();
        p->setPen(theme.panelBorder);
        p->drawLine(r.bottomLeft(), r.bottomRight());

        QFont font(theme.fontFamily);
        font.setPixelSize(T::Type::body);
        font.setBold(true);
        p->setFont(font);
        const QString total = money.formatPrice(line.total(money.decimals()));
        // Measured in the bold font it is drawn with, because the name gets what is left. In a row
        // 300 wide, a total of 60 leaves the name 240 less the gap.
        const int totalWidth = QFontMetrics(font).horizontalAdvance(total);
        const QRect top(r.left(), r.top() + T::Space::md, r.width(), 22);
        p->setPen(theme.title);
        // A long name gives way with an ellipsis; the total is drawn whole.
        p->drawText(top.adjusted(0, 0, -totalWidth - T::Space::md, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(line.productName(), Qt::ElideRight, top.width() - totalWidth - T::Space::md));
        p->drawText(top, Qt::AlignRight | Qt::AlignVCenter, total);

        font.setBold(false);
        font.setPixelSize(T::Type::small);
        p->setFont(font);
        p->setPen(theme.textSecondary);
        // The unit price includes the modifiers: quantity 2 at 5 with modifiers of 1.5 is written
        // as 2 × 6.5, in the money format's own style.
        const QString detail = quantityText(line.quantity) + QStringLiteral(" × ")
                               + money.formatPrice(line.product.price + line.modifiersSum());
        p->drawText(QRect(r.left(), top.bottom() + 2, r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, detail);
        p->restore();
    }

private:
    PosState& m_state;
};
} // namespace

// Stacks head, list and foot without gaps; the list alone stretches, so the total stays at the
// bottom.
CartLinesView::CartLinesView(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // The object names here are what the selectors in applyTheme match; renaming one loses its
    // style.
    setObjectName(QStringLiteral("cartLinesView"));
    // A QWidget subclass does not paint a style sheet's background without this.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QWidget(this);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::md);
    headColumn->setSpacing(T::Space::xxs);
    m_title = new QLabel(head);
    m_place = new QLabel(head);
    m_place->setObjectName(QStringLiteral("cartPlace"));
    headColumn->addWidget(m_title);
    headColumn->addWidget(m_place);
    column->addWidget(head);

    m_model = new CartLinesModel(state, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("cartLines"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CartLineDelegate(state, m_list));
    // Lets the view measure one row for all, which holds as long as sizeHint returns a fixed
    // height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(m_list);
    column->addWidget(m_list, 1);

    auto* foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("cartFoot"));
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(T::Space::section, T::Space::xl, T::Space::section, T::Space::xl);
    m_totalLabel = new QLabel(foot);
    m_total = new QLabel(foot);
    m_total->setObjectName(QStringLiteral("cartTotal"));
    footRow->addWidget(m_totalLabel);
    footRow->addStretch(1);
    footRow->addWidget(m_total);
    column->addWidget(foot);

    // Comes last because it writes to the labels, the list and the model made above.
    refresh();
}

// Runs from refresh when the mode changes. The list's ground is transparent, so the card colour
// set on this widget shows between the texts.
void CartLinesView::applyTheme()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    setStyleSheet(AppStyle::box(QStringLiteral("#cartLinesView"), theme.card, theme.card, 0, 0)
                  + AppStyle::topBar(QStringLiteral("#cartFoot"), theme)
                  + QStringLiteral("QListView#cartLines { background: transparent; border: none; }")
                  + AppStyle::thinScrollBars(theme));
    m_title->setStyleSheet(AppStyle::text(T::Type::heading, theme.title, T::Weight::bold));
    m_place->setStyleSheet(AppStyle::text(T::Type::label, theme.textSecondary, T::Weight::medium));
    m_totalLabel->setStyleSheet(AppStyle::text(T::Type::lead, theme.title, T::Weight::bold));
    m_total->setStyleSheet(AppStyle::text(T::Type::heading, theme.accent, T::Weight::bold));
}

// Can be called after any change: each label is compared first, so an unchanged text is not set
// again.
void CartLinesView::refresh()
{
    const TerminalSettings& settings = m_state.settings();
    if (m_darkState != int(settings.isDarkMode)) {
        m_darkState = int(settings.isDarkMode);
        applyTheme();
        // The delegate picks its colours while painting, so the rows need a repaint to take on the
        // new mode.
        m_list->viewport()->update();
    }
    if (m_language != settings.selectedLanguage) {
        m_language = settings.selectedLanguage;
        // The leading :: picks the application's own global function over QObject::tr.
        m_title->setText(::tr(QStringLiteral("ticket")));
        m_totalLabel->setText(::tr(QStringLiteral("total")));
    }
    const QString place = m_state.order().serviceTypeLabel();
    if (m_place->text() != place)
        m_place->setText(place);
    const QString total = m_state.money().formatPrice(m_state.order().total());
    if (m_total->text() != total)
        m_total->setText(total);
    // Runs without a comparison, since lines can change while the total stays the same.
    m_model->sync();
}
