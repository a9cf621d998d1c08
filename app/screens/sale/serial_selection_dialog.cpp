/*
 * Lets the user pick which serial-numbered units of a product to add, as many as a target asks
 * for. ask() opens the dialog on the anchor's layer stack, waits, and returns the chosen units or
 * nothing. The constructor builds the widgets and then starts fetch(), which loads the units and
 * offers them to m_selection, the holder of the search query, the target and the choice. Controls
 * that alter the choice edit m_selection and then call refresh(), which derives labels, buttons,
 * marks and the visible page from it. rebuildRows() must run before refresh() whenever the
 * filtered list may have changed.
 */
#include "screens/sale/serial_selection_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>

using T = AppTheme;

namespace {
// The values serve as indexes into the stacked widget, so their order must match the order in
// which buildBody() adds the pages.
enum Page { loadingPage, errorPage, listPage, emptyPage };
constexpr int markSize = 22;

bool isExpired(const ProductStockItem& unit)
{
    // A unit without a date does not expire, and one whose date equals the present moment has not
    // expired yet. The whole instant is compared, not the calendar day.
    return unit.expirationDate && *unit.expirationDate < DateHelper::nowUtc();
}

QLabel* iconLabel(AppIcons::Kind kind, int size, const QColor& ink, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(AppIcons::pixmap(kind, size, ink));
    return label;
}
} // namespace

// One unit: a check mark, the serial in a bold monospace face (with an EXPIRED badge once its
// date has passed) and under it the batch and expiry. The whole row is the target.
class SerialSelectionDialog::UnitRow : public QAbstractButton {
public:
    // The unit is moved into m_unit first, so the body reads m_unit and not the emptied parameter.
    // The second line's texts are made here once, because a row keeps its unit for life.
    UnitRow(ProductStockItem unit, bool dark, QWidget* parent)
        : QAbstractButton(parent), m_unit(std::move(unit)), m_dark(dark)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a tap does not take the focus, so a scanner can go on typing
        // into the search field.
        setFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("serialRow_") + m_unit.serialNumber.value_or(QString()));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (m_unit.lotBatchNumber && !m_unit.lotBatchNumber->isEmpty())
            m_details << ShownText::withDetail(::tr(QStringLiteral("lot_tag")), *m_unit.lotBatchNumber);
        // Converted to business time before it is cut to a date: where that runs two hours ahead
        // of UTC, an expiry at 23:00 UTC shows the next day's date.
        if (m_unit.expirationDate)
            m_expiry = ShownText::withDetail(
                ::tr(QStringLiteral("exp_tag")),
                DateHelper::toBusinessTime(*m_unit.expirationDate).toString(QStringLiteral("yyyy-MM-dd")));
    }
    const ProductStockItem& unit() const { return m_unit; }

    QSize sizeHint() const override
    {
        // Has to be the same test as in paintEvent(), or the second line would be drawn in a row
        // too low for it. The vertical policy is Fixed, so this height is binding, while the width
        // of 320 is just a start.
        const bool twoLines = !m_details.isEmpty() || !m_expiry.isEmpty();
        return {320, twoLines ? 64 : T::Size::touch + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The mode is fixed when the row is made; a row takes on another theme only by being
        // rebuilt.
        const AppTheme& theme = T::forMode(m_dark);
        const bool on = isChecked();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2 px pen is centred on the edge, so an inset of 1 keeps the whole border inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(on ? theme.primary : theme.panelBorder, on ? 2 : 1));
        p.setBrush(on ? T::tinted(theme.primary, T::Tint::wash) : theme.card);
        p.drawRoundedRect(box, T::Radius::control, T::Radius::control);

        const QRectF mark(T::Space::xl, (height() - markSize) / 2.0, markSize, markSize);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.primary);
            p.drawRoundedRect(mark, 5, 5);
            // The inset of 3 on each side leaves 16 px, the same as markSize - 6, so the check is
            // drawn without scaling.
            p.drawPixmap(mark.adjusted(3, 3, -3, -3).toRect(),
                         AppIcons::pixmap(AppIcons::Kind::check, markSize - 6, theme.onBrand));
        } else {
            p.setPen(QPen(theme.textMuted, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(mark.adjusted(1, 1, -1, -1), 5, 5);
        }

        const int left = T::Space::xl + markSize + T::Space::xl;
        const int right = width() - T::Space::xl;
        QFont serialFont(QStringLiteral("monospace"));
        serialFont.setStyleHint(QFont::Monospace);
        serialFont.setPixelSize(T::Type::bodyStrong);
        serialFont.setBold(true);
        QFont smallFont(theme.fontFamily);
        smallFont.setPixelSize(T::Type::small);
        const QFontMetrics serialMetrics(serialFont);
        const QFontMetrics smallMetrics(smallFont);
        const bool twoLines = !m_details.isEmpty() || !m_expiry.isEmpty();
        // Height of the one or two text lines together, used to centre them in the row.
        const int block = serialMetrics.height() + (twoLines ? T::Space::xxs + smallMetrics.height() : 0);
        int y = (height() - block) / 2;

        // Asked at each painting, so the badge can appear on a repaint after the date passes
        // without the row being rebuilt.
        const bool expired = isExpired(m_unit);
        QString expiredText;
        int badgeWidth = 0;
        QFont badgeFont = smallFont;
        badgeFont.setBold(true);
        if (expired) {
            expiredText = QStringLiteral("EXPIRED");
            badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(expiredText) + 2 * T::Space::sm;
        }
        // The badge's width is set aside before the serial is elided. With 300 px to share and 70
        // for badge and gap, the serial gets 230, and the badge still fits whole.
        const int serialWidth = qMax(0, right - left - (expired ? badgeWidth + T::Space::md : 0));
        const QString serial =
            serialMetrics.elidedText(m_unit.serialNumber.value_or(QString()), Qt::ElideRight, serialWidth);
        p.setFont(serialFont);
        p.setPen(theme.title);
        p.drawText(QRect(left, y, serialWidth, serialMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, serial);
        if (expired) {
            // Follows the text as drawn, after eliding, so a short serial has its badge right
            // beside it and not at the row's far end.
            const QRect badge(left + serialMetrics.horizontalAdvance(serial) + T::Space::md, y + 1, badgeWidth,
                              serialMetrics.height() - 2);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.danger);
            p.drawRoundedRect(badge, 4, 4);
            p.setFont(badgeFont);
            p.setPen(theme.onBrand);
            p.drawText(badge, Qt::AlignCenter, expiredText);
        }
        if (!twoLines)
            return;
        y += serialMetrics.height() + T::Space::xxs;
        p.setFont(smallFont);
        int x = left;
        // Each text starts where the one before ended, and x carries on to the expiry date below.
        for (const QString& detail : m_details) {
            p.setPen(theme.textSecondary);
            const QString shown = smallMetrics.elidedText(detail, Qt::ElideRight, qMax(0, right - x));
            p.drawText(QRect(x, y, right - x, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += smallMetrics.horizontalAdvance(shown) + T::Space::xl;
        }
        // When the batch text has used up the line, the expiry is left out; the badge above still
        // marks an expired unit.
        if (!m_expiry.isEmpty() && x < right) {
            p.setPen(expired ? theme.dangerInk : theme.textSecondary);
            p.drawText(QRect(x, y, right - x, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       smallMetrics.elidedText(m_expiry, Qt::ElideRight, right - x));
        }
    }

private:
    ProductStockItem m_unit;
    bool m_dark;
    QStringList m_details;
    QString m_expiry;
};

SerialSelectionDialog::SerialSelectionDialog(PosState& state, const Product& product,
                                             const std::optional<ProductSize>& size, const QStringList& excludedSerials,
                                             QWidget* parent)
    : ModalDialog(parent), m_state(state), m_product(product), m_excluded(excludedSerials)
{
    setObjectName(QStringLiteral("serialSelectionDialog"));
    // Without this attribute Qt does not paint a style sheet background for a plain QWidget
    // subclass.
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::box(this, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    buildHeading(layout, theme, size);
    layout->addWidget(buildCountBox(theme));
    layout->addWidget(buildSearch(theme));
    // The stretch gives the body the height that the other parts leave over.
    layout->addWidget(buildBody(theme), 1);
    layout->addLayout(buildButtons(theme));

    // Both calls need the finished widgets. fetch() runs at once up to its first real wait, so the
    // loading page is set before the constructor returns.
    refresh();
    fetch(this);
}

// The tag, the title and the close mark; under them the product, its size and price.
void SerialSelectionDialog::buildHeading(QVBoxLayout* layout, const AppTheme& theme,
                                         const std::optional<ProductSize>& size)
{
    auto* heading = new QHBoxLayout;
    heading->setSpacing(T::Space::md);
    auto* tag = new QLabel(::tr(QStringLiteral("serial_tag")), this);
    Look::chipLabel(tag, theme, &AppTheme::onBrand, &AppTheme::primary, T::Type::small, T::Weight::bold,
                    T::Radius::small / 2, T::Space::xxs, T::Space::sm);
    heading->addWidget(tag, 0, Qt::AlignVCenter);
    // Closes with done() and no value, which ask() tells apart from the done(true) of the Add
    // button.
    heading->addLayout(DialogTitleRow::create(
                           this, ::tr(QStringLiteral("select_serials")), QStringLiteral("serialClose"), theme,
                           T::Type::heading, [this] { done(); }, T::Size::touch),
                       1);
    layout->addLayout(heading);
    QString subtitle = m_product.name;
    double price = m_product.price;
    if (size) {
        subtitle += QStringLiteral(" (") + size->name + QLatin1Char(')');
        // The size's price replaces the product's and is not added to it: a product at 4.00 with a
        // size at 5.50 shows 5.50.
        price = size->price;
    }
    subtitle += QStringLiteral(" • ") + m_state.money().formatPrice(price);
    auto* productLine = new ElidedLabel(this);
    productLine->setObjectName(QStringLiteral("serialProduct"));
    productLine->setText(subtitle);
    Look::text(productLine, theme, T::Type::body, &AppTheme::textSecondary);
    layout->addWidget(productLine);
}

// How many: the count chosen of the target, and the target's stepper.
QWidget* SerialSelectionDialog::buildCountBox(const AppTheme& theme)
{
    auto* countBox = new QFrame(this);
    countBox->setObjectName(QStringLiteral("serialCountBox"));
    Look::box(countBox, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, T::Radius::control);
    auto* countRow = new QHBoxLayout(countBox);
    countRow->setContentsMargins(T::Space::xl, T::Space::md, T::Space::md, T::Space::md);
    countRow->setSpacing(T::Space::md);
    auto* countColumn = new QVBoxLayout;
    countColumn->setSpacing(T::Space::xxs);
    auto* required = new QLabel(::tr(QStringLiteral("required_serials")), countBox);
    Look::text(required, theme, T::Type::label, &AppTheme::textSecondary, T::Weight::semiBold);
    countColumn->addWidget(required);
    // Left without text or style here; refresh() sets both, as the colour depends on whether the
    // choice is complete.
    m_count = new QLabel(countBox);
    m_count->setObjectName(QStringLiteral("serialCount"));
    countColumn->addWidget(m_count);
    countRow->addLayout(countColumn, 1);
    m_minus = new QPushButton(QStringLiteral("−"), countBox);
    m_minus->setObjectName(QStringLiteral("serialMinus"));
    Look::roundStepper(m_minus, theme, T::Size::touch);
    // Changes only the selection; the number, the count and which stepper buttons are enabled all
    // follow from refresh().
    connect(m_minus, &QPushButton::clicked, this, [this] {
        m_selection.lower();
        refresh();
    });
    countRow->addWidget(m_minus);
    m_target = new QLabel(countBox);
    m_target->setObjectName(QStringLiteral("serialTarget"));
    m_target->setAlignment(Qt::AlignCenter);
    // Keeps the plus and minus buttons from shifting when the number goes from 9 to 10.
    m_target->setMinimumWidth(T::Size::touch);
    Look::text(m_target, theme, T::Type::title, &AppTheme::title, T::Weight::bold);
    countRow->addWidget(m_target);
    m_plus = new QPushButton(QStringLiteral("+"), countBox);
    m_plus->setObjectName(QStringLiteral("serialPlus"));
    Look::roundStepper(m_plus, theme, T::Size::touch);
    connect(m_plus, &QPushButton::clicked, this, [this] {
        m_selection.raise();
        refresh();
    });
    countRow->addWidget(m_plus);
    return countBox;
}

// The search field, also where a scanner types: Enter chooses the unit it names.
QWidget* SerialSelectionDialog::buildSearch(const AppTheme& theme)
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("serialSearch"));
    m_search->setPlaceholderText(::tr(QStringLiteral("search_serial_hint")));
    Look::lineEdit(m_search, theme, T::Type::body, T::Size::touch + 4);
    m_search->addAction(QIcon(AppIcons::pixmap(AppIcons::Kind::search, 20, theme.textMuted)),
                        QLineEdit::LeadingPosition);
    // Has no icon yet; refresh() gives it a barcode while the field is empty and a close mark once
    // there is text.
    m_searchEnd = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_searchEnd->setObjectName(QStringLiteral("serialSearchEnd"));
    connect(m_searchEnd, &QAction::triggered, this, [this] {
        // Clearing the field emits textChanged, whose handler updates the query and the rows, so
        // nothing more is needed here.
        if (!m_search->text().isEmpty())
            m_search->clear();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The query must be stored first, because rebuildRows() reads the filtered list from
        // m_selection.
        m_selection.query = text;
        rebuildRows();
        refresh();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // A code that is not accepted stays in the field, so it can be corrected or used as a
        // search.
        if (m_selection.submitCode(m_search->text())) {
            // With the signals blocked the textChanged handler does not run, so clearing the field
            // leaves m_selection.query alone, and the rows have to be rebuilt by hand below.
            const QSignalBlocker quiet(m_search);
            m_search->clear();
            rebuildRows();
        }
        refresh();
    });
    return m_search;
}

// The body, one page a state, in the order of Page: spinner, error with Refresh, the rows, or
// the empty message.
QWidget* SerialSelectionDialog::buildBody(const AppTheme& theme)
{
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("serialBody"));
    // Pages are made without a parent; the stacked widget takes ownership when they are added.
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new BusySpinner(36, theme.primary, loading), 0, Qt::AlignHCenter);
    m_slow = SlowWaitLine::underSpinner(theme, loading);
    loadingColumn->addWidget(m_slow);
    loadingColumn->addStretch();
    m_body->addWidget(loading);
    m_body->addWidget(buildErrorPage(theme));
    m_body->addWidget(buildListPage(theme));
    m_body->addWidget(buildEmptyPage(theme));
    // Ignoring the height hint keeps a long list from stretching the dialog; the rows scroll in
    // the space the body is given.
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    return m_body;
}

QWidget* SerialSelectionDialog::buildErrorPage(const AppTheme& theme)
{
    auto* error = new QWidget;
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->addStretch();
    errorColumn->addWidget(iconLabel(AppIcons::Kind::error, 40, theme.dangerInk, error));
    m_errorText = new QLabel(error);
    m_errorText->setObjectName(QStringLiteral("serialError"));
    m_errorText->setWordWrap(true);
    // The message is the text of an exception, so any markup in it is shown as written and not
    // interpreted.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    Look::text(m_errorText, theme, T::Type::body, &AppTheme::dangerInk);
    errorColumn->addWidget(m_errorText);
    auto* refreshButton = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("refresh"))), error);
    refreshButton->setObjectName(QStringLiteral("serialRefresh"));
    refreshButton->setCursor(Qt::PointingHandCursor);
    Look::button(refreshButton, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    // fetch() switches to the loading page straight away, which hides this button and so prevents
    // a second reading from being started while one runs.
    connect(refreshButton, &QPushButton::clicked, this, [this] { fetch(this); });
    errorColumn->addWidget(refreshButton, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    return error;
}

// The rows scroll; rebuildRows fills m_rows above its closing stretch.
QWidget* SerialSelectionDialog::buildListPage(const AppTheme& theme)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("serialScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so with no horizontal bar a long text is elided by
    // the row itself.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    m_rowsBox = new QWidget;
    m_rowsBox->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, T::Space::md, 0);
    m_rows->setSpacing(T::Space::md);
    // Pushes a few rows to the top instead of spreading them; rebuildRows() counts on it being the
    // last item.
    m_rows->addStretch();
    scroll->setWidget(m_rowsBox);
    KineticScroll::enable(scroll);
    return scroll;
}

// Shown both when there are no units to offer and when the search text matches none.
QWidget* SerialSelectionDialog::buildEmptyPage(const AppTheme& theme)
{
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(iconLabel(AppIcons::Kind::inventory, 44, theme.textMuted, empty));
    auto* emptyText = new QLabel(::tr(QStringLiteral("no_available_serials")), empty);
    emptyText->setObjectName(QStringLiteral("serialEmpty"));
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    Look::text(emptyText, theme, T::Type::body, &AppTheme::textMuted);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch();
    return empty;
}

// Cancel, and Add, which waits for a complete choice.
QLayout* SerialSelectionDialog::buildButtons(const AppTheme& theme)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::md);
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("serialCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel, 1);
    // Gets its caption from refresh(), since that carries the running count.
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("serialConfirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    Look::button(m_confirm, theme, Look::Button::primary, T::Size::touch, T::Type::body);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Repeats the rule behind the button's enabled state, so done(true) is not reached with an
        // incomplete choice, on which ask() relies.
        if (m_selection.isComplete())
            done(true);
    });
    buttons->addWidget(m_confirm, 2);
    return buttons;
}

QSize SerialSelectionDialog::sizeHint() const
{
    // Without a parent a window of 1024 x 768 is assumed, which gives 620 x 680. In a window of
    // 400 x 800 the result is 380 x 680.
    const QSize window = parentWidget() ? parentWidget()->size() : QSize(1024, 768);
    if (window.width() >= 600)
        return {620, 680};
    return {qRound(window.width() * 0.95), qRound(window.height() * 0.85)};
}

// Under 600 pixels wide the size is a share of the window, which the default margin would cut.
QRect SerialSelectionDialog::placement(const QSize& area) const { return centredAt(area, sizeHint()); }

// Takes a guarded pointer by value, because the dialog may be destroyed during the wait; the copy
// lives in the coroutine and turns null then.
QCoro::Task<void> SerialSelectionDialog::fetch(QPointer<SerialSelectionDialog> self)
{
    self->m_loading = true;
    self->m_error.clear();
    self->m_slow->settle(); // a new reading (Refresh after a failure), counted afresh
    self->refresh();
    const int productId = self->m_product.id;
    // Taken out before the wait, so the request itself does not reach through self.
    PosState& state = self->m_state;
    QList<ProductStockItem> units;
    QString error;
    try {
        units = co_await state.catalogue().fetchAvailableStockItems(productId);
    } catch (const std::exception& e) {
        // Only noted here; the dialog is not touched until the check below has shown that it still
        // exists.
        error = QString::fromUtf8(e.what());
    }
    // The dialog may have been deleted or closed while the units were loading, and then the result
    // is dropped.
    if (!self || self->isDone())
        co_return;
    // After a failure the selection stays as it was, and the error page is shown in place of the
    // rows.
    if (error.isEmpty())
        self->m_selection.offer(units, self->m_excluded);
    self->m_error = error;
    self->m_loading = false;
    // Comes before refresh(), which picks the empty page or the list page by whether there are row
    // widgets.
    self->rebuildRows();
    self->refresh();
}

void SerialSelectionDialog::rebuildRows()
{
    // The rows are deleted at once, not later, so this must not be called from a row's own click
    // handler; that handler calls just refresh(). Qt takes deleted widgets out of the layout,
    // which leaves the stretch.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    const bool dark = m_state.settings().isDarkMode;
    for (const ProductStockItem& unit : m_selection.filtered()) {
        // A new row starts unmarked. The choice lives in m_selection and not in the rows, so the
        // refresh() that follows restores the marks.
        auto* row = new UnitRow(unit, dark, m_rowsBox);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            // Qt has already flipped the row's own check state by now; refresh() then sets it from
            // the selection, so a toggle the selection does not accept leaves no mark behind.
            m_selection.toggle(row->unit());
            refresh();
        });
        // Inserts before the closing stretch: with three rows the layout counts 4 items, and the
        // new row goes to index 3.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.append(row);
    }
}

// Derives the whole view from m_selection, m_loading and m_error and changes none of them, so it
// can be called after any step and as often as needed.
void SerialSelectionDialog::refresh()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const int chosen = int(m_selection.chosen.size());
    const int target = m_selection.target;
    const bool complete = m_selection.isComplete();
    QString count = ::tr(QStringLiteral("selected_serials_count"))
                        .replace(QStringLiteral("{selected}"), QString::number(chosen))
                        .replace(QStringLiteral("{required}"), QString::number(target));
    if (complete)
        count = QStringLiteral("✓ ") + count;
    m_count->setText(count);
    // Styled again on each call because the colour carries the state: one for a complete choice,
    // otherwise accent in dark mode and primary in light.
    Look::text(m_count, theme, T::Type::bodyStrong,
               complete         ? &AppTheme::statusFree
                   : theme.dark ? &AppTheme::accent
                                : &AppTheme::primary,
               T::Weight::bold);
    m_target->setText(QString::number(target));
    m_minus->setEnabled(m_selection.canLower());
    m_plus->setEnabled(m_selection.canRaise());
    m_searchEnd->setIcon(QIcon(AppIcons::pixmap(
        m_search->text().isEmpty() ? AppIcons::Kind::barcode : AppIcons::Kind::close, 20, theme.textMuted)));
    // The numbers are filled into the suffix before it is joined on, so a percent sign in the
    // translated text is left alone; 2 chosen of 3 gives (2/3).
    m_confirm->setText(Look::buttonLabel(::tr(QStringLiteral("add_selected_serials"))
                                         + QStringLiteral(" (%1/%2)").arg(chosen).arg(target)));
    m_confirm->setEnabled(complete);
    // setChecked() does not emit clicked, so this loop does not run the rows' toggle handler.
    for (UnitRow* row : m_rowWidgets)
        row->setChecked(m_selection.isChosen(row->unit()));

    m_slow->follow(m_loading);
    // Loading comes before an error and an error before the rows, so a repeated reading shows the
    // spinner and not an older list.
    if (m_loading) {
        m_body->setCurrentIndex(loadingPage);
    } else if (!m_error.isEmpty()) {
        m_errorText->setText(m_error);
        m_body->setCurrentIndex(errorPage);
    } else {
        m_body->setCurrentIndex(m_rowWidgets.isEmpty() ? emptyPage : listPage);
    }
}

// Product, size and serials come by value, so the coroutine has its own copies during the wait;
// the state is held by reference and must outlive it.
QCoro::Task<std::optional<QList<ProductStockItem>>> SerialSelectionDialog::ask(QWidget* anchor, PosState& state,
                                                                               Product product,
                                                                               std::optional<ProductSize> size,
                                                                               QStringList excludedSerials)
{
    LayerStack* stack = LayerStack::of(anchor);
    // With no layer stack to open on, the caller gets the same answer as for a cancelled dialog.
    if (!stack)
        co_return std::nullopt;
    QPointer<SerialSelectionDialog> dialog = new SerialSelectionDialog(state, product, size, excludedSerials);
    const QVariant answer = co_await stack->openModal(dialog, true);
    // The choice is read from the dialog itself, so one destroyed while open counts as cancelled,
    // as does any answer other than true.
    if (!dialog || !answer.toBool())
        co_return std::nullopt;
    // Copied out, so the result does not depend on how long the dialog lives after this.
    const QList<ProductStockItem> chosen = dialog->selection().chosen;
    co_return chosen;
}
