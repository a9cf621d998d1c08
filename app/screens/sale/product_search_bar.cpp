/*
 * Builds the sale screen's search row: a self-painted field with a clear button lying on it,
 * followed by two scan buttons. Clicks leave as signals and change nothing here; the applied
 * search comes back in through setQuery, which hands it to the field to paint. Dark mode and
 * language are kept as copies, and applySettings compares them with the current values at each
 * settings change, so that only what differs is restyled or retranslated. The same method decides
 * which scan buttons show.
 */
#include "screens/sale/product_search_bar.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace {
// The row's controls are touch targets: taller than the 42 px of the compact desktop form.
constexpr int rowHeight = AppTheme::Size::touch;
// Side of the field's search icon and of both scan buttons' icons, in pixels.
constexpr int markSize = 20;
constexpr int sidePadding = 14;
} // namespace

// The field is painted rather than styled, so that showing another search is a repaint.
class ProductSearchBar::Field : public QAbstractButton {
public:
    explicit Field(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("productSearchField"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus); // a tap shows no focus ring; the keyboard still reaches it
        setFixedHeight(rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Hides QWidget::show(): on a Field this call sets the content and the colour mode, and has
    // nothing to do with visibility. An empty query selects the placeholder look.
    void show(const QString& query, const QString& placeholder, bool dark)
    {
        m_query = query;
        m_placeholder = placeholder;
        m_dark = dark;
        // The button has no text of its own, because everything is painted, so assistive tools
        // need the shown words as its name.
        setAccessibleName(query.isEmpty() ? placeholder : query);
        update();
    }

    QSize sizeHint() const override { return {240, rowHeight}; }
    // Leaves one row height for the clear button at the right and about as much for the search
    // icon and the start of the text.
    QSize minimumSizeHint() const override { return {2 * rowHeight + sidePadding, rowHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forMode(m_dark);
        const bool applied = !m_query.isEmpty();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = applied ? 1.5 : 1.0;
        // A pen is centred on its path, so the outline is drawn half a pen width inside the
        // widget. The 1.5 px border moves in by 0.75 px and is not cut off at the edge.
        const QRectF face = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QColor wash = theme.accent;
        wash.setAlphaF(0.08);
        p.setPen(QPen(applied ? theme.accent : theme.panelBorder, border));
        p.setBrush(applied ? wash : theme.card);
        p.drawRoundedRect(face, AppTheme::Radius::control, AppTheme::Radius::control);

        const QColor ink = applied ? theme.accent : theme.textSecondary;
        const int iconTop = (height() - markSize) / 2;
        p.drawPixmap(QRect(sidePadding, iconTop, markSize, markSize),
                     AppIcons::pixmap(AppIcons::Kind::search, markSize, ink));

        QFont f = font();
        f.setFamily(theme.fontFamily);
        f.setPixelSize(AppTheme::Type::body);
        f.setWeight(applied ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(ink);
        const int left = sidePadding + markSize + AppTheme::Space::lg;
        // Room for the cancel mark, which is a button of its own over the right end.
        const int right = applied ? rowHeight : sidePadding;
        // In a very narrow field the two margins can exceed the width; the floor of 0 keeps the
        // text area from turning negative.
        const QRect textArea(left, 0, qMax(0, width() - left - right), height());
        const QString text = applied ? m_query : m_placeholder;
        // The text is shortened with the metrics of the very font set on the painter, so the
        // ellipsis falls where the drawn text really runs out.
        p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(text, Qt::ElideRight, textArea.width()));
        // Drawn last so that it lies over the border; the 1 px inset keeps the 2 px pen inside the
        // widget.
        if (hasFocus()) {
            QPen focus(theme.accent, 2);
            p.setPen(focus);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppTheme::Radius::control,
                              AppTheme::Radius::control);
        }
    }

private:
    QString m_query;
    QString m_placeholder;
    bool m_dark = false;
};

// Creates the child widgets first and styles them afterwards, because applyTheme, applyTexts and
// applySettings use the child pointers without checking them.
ProductSearchBar::ProductSearchBar(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("productSearchBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppTheme::Space::section, AppTheme::Space::lg, AppTheme::Space::section,
                            AppTheme::Space::xs);
    row->setSpacing(0);

    m_field = new Field(this);
    connect(m_field, &QAbstractButton::clicked, this, &ProductSearchBar::searchRequested);
    row->addWidget(m_field, 1);

    // The layout sits on the field itself and the clear button is the field's child. A tap on the
    // mark therefore goes to that button and does not also count as a click on the field.
    auto* fieldRow = new QHBoxLayout(m_field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addStretch();
    m_clear = new QToolButton(m_field);
    m_clear->setObjectName(QStringLiteral("productSearchClear"));
    fieldRow->addWidget(m_clear);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFixedSize(rowHeight, rowHeight);
    m_clear->setIconSize(QSize(18, 18));
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &ProductSearchBar::clearRequested);

    // The layout owns the spacer once it is added; the member is kept so that applySettings can
    // shrink the gap to 0 when the button goes.
    m_barcodeGap = new QSpacerItem(AppTheme::Space::lg, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(m_barcodeGap);
    m_barcode = new QPushButton(this);
    m_barcode->setObjectName(QStringLiteral("scanBarcodeButton"));
    m_barcode->setCursor(Qt::PointingHandCursor);
    m_barcode->setIconSize(QSize(markSize, markSize));
    connect(m_barcode, &QPushButton::clicked, this, &ProductSearchBar::scanBarcodeRequested);
    row->addWidget(m_barcode);

    m_scale = new QPushButton(this);
    m_scale->setObjectName(QStringLiteral("scanScaleLabelButton"));
    m_scale->setCursor(Qt::PointingHandCursor);
    m_scale->setIconSize(QSize(markSize, markSize));
    connect(m_scale, &QPushButton::clicked, this, &ProductSearchBar::scanScaleLabelRequested);
    // The gap before the scale button goes and comes with it.
    m_scaleGap = new QSpacerItem(AppTheme::Space::md, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addItem(m_scaleGap);
    row->addWidget(m_scale);

    // The copies are filled before applyTheme, which reads m_dark. The applySettings call below
    // then finds no difference in mode or language and settles only the scan buttons, for example
    // hiding the scale button when its setting is off.
    m_dark = state.settings().isDarkMode;
    m_language = AppLocalizations::current().languageCode();
    applyTheme();
    applyTexts();
    applySettings();
    connect(&state.settings(), &TerminalSettings::changed, this, &ProductSearchBar::applySettings);
}

void ProductSearchBar::setQuery(const QString& loweredQuery)
{
    // An unchanged search costs no repaint. No signal is sent from here either, so the owner may
    // call this while it handles searchRequested or clearRequested.
    if (m_query == loweredQuery)
        return;
    m_query = loweredQuery;
    m_clear->setVisible(!m_query.isEmpty());
    m_field->show(m_query, ::tr(QStringLiteral("search_products_title")), m_dark);
}

void ProductSearchBar::setScanningAvailable(bool available)
{
    m_scanning = available;
    applySettings();
}

void ProductSearchBar::applySettings()
{
    const TerminalSettings& settings = m_state.settings();
    const bool scale = m_scanning && settings.enableScaleLabelScanner;
    // isVisibleTo(this) tells whether the button would show once the bar does. isVisible() would
    // be false for as long as the bar itself is hidden, and the comparison would go wrong.
    if (m_barcode->isVisibleTo(this) != m_scanning) {
        m_barcode->setVisible(m_scanning);
        // A spacer does not tell its layout about a new size, hence the invalidate() that follows.
        // Without the change to 0, a hidden button would leave its gap behind.
        m_barcodeGap->changeSize(m_scanning ? AppTheme::Space::lg : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        layout()->invalidate();
    }
    if (m_scale->isVisibleTo(this) != scale) {
        m_scale->setVisible(scale);
        m_scaleGap->changeSize(scale ? AppTheme::Space::md : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        layout()->invalidate();
    }

    const QString language = AppLocalizations::current().languageCode();
    if (settings.isDarkMode != m_dark) {
        m_dark = settings.isDarkMode;
        applyTheme();
    }
    // A new language is noticed only when this method runs, that is, on a settings change or a
    // setScanningAvailable call.
    if (language != m_language) {
        m_language = language;
        applyTexts();
    }
}

// The icons are pixmaps already drawn in a theme colour, so a mode switch has to make them again
// as well as restyle the buttons.
void ProductSearchBar::applyTheme()
{
    const AppTheme& theme = AppTheme::forMode(m_dark);
    Look::solidButton(m_barcode, theme, &AppTheme::primary, &AppTheme::onBrand, rowHeight, AppTheme::Type::body);
    m_barcode->setIcon(AppIcons::pixmap(AppIcons::Kind::barcode, markSize, theme.onBrand));
    Look::solidButton(m_scale, theme, &AppTheme::scaleAccent, &AppTheme::onBrand, rowHeight, AppTheme::Type::body);
    m_scale->setIcon(AppIcons::pixmap(AppIcons::Kind::scale, markSize, theme.onBrand));
    Look::quietGlyph(m_clear, theme, &AppTheme::accent, &AppTheme::accent, AppTheme::Type::body);
    m_clear->setIcon(AppIcons::pixmap(AppIcons::Kind::cancelCircle, 18, theme.accent));
    m_field->show(m_query, ::tr(QStringLiteral("search_products_title")), m_dark);
}

void ProductSearchBar::applyTexts()
{
    m_barcode->setText(Look::buttonLabel(::tr(QStringLiteral("scan_barcode"))));
    m_scale->setText(Look::buttonLabel(::tr(QStringLiteral("scan_scale_label"))));
    // The field keeps its own copy of the placeholder, so it must be handed the newly translated
    // one.
    m_field->show(m_query, ::tr(QStringLiteral("search_products_title")), m_dark);
}
