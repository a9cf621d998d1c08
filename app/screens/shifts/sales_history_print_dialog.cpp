/*
 * Asks how the sales history should be printed and then prints it. open() runs the whole job: it
 * sums up the listed orders, shows the dialog, waits for its answer and, when that is a language
 * code, saves the layout if asked and prints. While the dialog is up, a working layout, started
 * from the stored template, is changed by the preset tiles, the section switches or a save in the
 * designer. These changes go through setLayoutRecord(), and refresh() then sets the buttons from
 * the layout, so the layout holds the truth and the buttons just mirror it.
 */
#include "screens/shifts/sales_history_print_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "printing/sales_history_figures.h"
#include "screens/designers/sales_history_template_designer_screen.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using Json = nlohmann::ordered_json;
using Config = SalesHistoryReportTemplateConfig;
using Patch = SalesHistoryReportTemplatePatch;

// Upper bound of the width; sizeHint() goes narrower when the host has less room.
constexpr int dialogWidth = 480;
constexpr int switchWidth = 44;
constexpr int switchHeight = 26;
// Side of the check box. The tick inside is drawn at markSize - 6, which is 22 - 6 = 16, so it has
// 3 pixels of room on each side.
constexpr int markSize = 22;
constexpr int rowIcon = 20;

// The sections the cashier may switch here; the rest come with the stored default or a preset.
struct SectionSwitch {
    // Translation key of the row's label, while name below ends the row's object name.
    const char* key;
    const char* name;
    AppIcons::Kind icon;
    QColor AppTheme::*colour;
    // The same section named twice: field reads its state from a whole layout in refresh(), patch
    // writes it into a change set when the row is tapped. Both must point at the same section, or
    // a tap would switch one section and show another.
    bool Config::*field;
    std::optional<bool> Patch::*patch;
};
// The order here is the order of the rows on screen and of m_sectionRows, since refresh() matches
// rows to entries by index. The array has static storage, so the row handlers may keep references
// to its entries.
const SectionSwitch kSections[] = {
    {"include_sales_by_items", "showSalesByItems", AppIcons::Kind::basket, &AppTheme::statusInfo,
     &Config::showSalesByItems, &Patch::showSalesByItems},
    {"include_services_breakdown", "showServiceTypes", AppIcons::Kind::restaurant, &AppTheme::statusBilling,
     &Config::showServiceTypes, &Patch::showServiceTypes},
    {"include_invoice_list", "showInvoiceList", AppIcons::Kind::receipt, &AppTheme::promotion, &Config::showInvoiceList,
     &Patch::showInvoiceList},
    {"include_payment_methods", "showPaymentMethods", AppIcons::Kind::membershipCard, &AppTheme::statusFree,
     &Config::showPaymentMethods, &Patch::showPaymentMethods},
    {"include_financial_summary", "showSummary", AppIcons::Kind::percent, &AppTheme::accent, &Config::showSummary,
     &Patch::showSummary},
};

// First the name given to Config::preset() and compared with the layout's presetName, then the
// translation key of the tile. refresh() pairs tiles with entries by index, so the tiles have to
// be built in this order.
const char* const kPresets[][2] = {
    {"summary", "preset_summary"}, {"default", "preset_default"}, {"full", "preset_full"}};

// Copies the base font and replaces family, size and weight, so other traits of the widget's font
// carry over. The size is in pixels, not points, to match the pixel geometry of the row.
QFont typeFace(const QFont& base, const AppTheme& theme, int pixelSize, bool bold)
{
    QFont f = base;
    f.setFamily(theme.fontFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// An order whose total is absent or is not a JSON number adds 0.0 instead of throwing; a total
// stored as text such as "12.50" therefore counts as nothing.
double totalOf(const Json& order)
{
    const auto it = order.find("totalAmount");
    return it != order.end() && it->is_number() ? it->get<double>() : 0.0;
}
} // namespace

// A row the whole of which is the target: a section switch (its icon in its colour, the label,
// bold while on, and a switch at the right) or a check box before its label.
class SalesHistoryPrintDialog::OptionRow : public QAbstractButton {
public:
    // A toggle draws its icon at the left and the switch at the right; a check draws the box at
    // the left and uses neither the icon nor its colour.
    enum class Kind { toggle, check };

    OptionRow(Kind kind, QString text, AppIcons::Kind icon, QColor iconInk, bool dark, QWidget* parent)
        : QAbstractButton(parent), m_kind(kind), m_icon(icon), m_iconInk(std::move(iconInk)), m_dark(dark)
    {
        // A checkable button flips itself before it emits clicked, so the handlers get the new
        // state as their argument.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // A tap does not take the focus, so the focus ring painted below appears for keyboard
        // users and not after each touch.
        setFocusPolicy(Qt::TabFocus);
        setText(std::move(text));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Measures the label in bold, the face of the checked state, so that switching a row on does
    // not change the size it asks for. The width allows for both switch and mark whatever the
    // kind.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(typeFace(font(), AppTheme::forMode(m_dark), AppTheme::Type::body, true));
        return {metrics.horizontalAdvance(text()) + switchWidth + markSize + 4 * AppTheme::Space::xl,
                qMax(int(AppTheme::Size::touch), metrics.height() + 2 * AppTheme::Space::md)};
    }
    // Lets the row shrink to 44 + 3 * 22 = 110 pixels wide; the label is elided when it no longer
    // fits. The height does not give way.
    QSize minimumSizeHint() const override { return {switchWidth + markSize * 3, sizeHint().height()}; }

protected:
    // Paints from the left inwards: pressed background, then icon or box, which moves `left` on,
    // then the label in the space that remains, the switch, and the focus ring last so that
    // nothing covers it.
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forMode(m_dark);
        const bool on = isChecked();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.pressed);
            p.drawRoundedRect(rect(), AppTheme::Radius::small, AppTheme::Radius::small);
        }
        const int pad = AppTheme::Space::md;
        int left = pad;
        if (m_kind == Kind::toggle) {
            const QRect icon(left, (height() - rowIcon) / 2, rowIcon, rowIcon);
            p.drawPixmap(icon, AppIcons::pixmap(m_icon, rowIcon, m_iconInk));
            left += rowIcon + AppTheme::Space::lg;
        } else {
            const QRectF mark(left, (height() - markSize) / 2.0, markSize, markSize);
            if (on) {
                p.setPen(Qt::NoPen);
                p.setBrush(theme.accent);
                p.drawRoundedRect(mark, 5, 5);
                p.drawPixmap(mark.adjusted(3, 3, -3, -3).toRect(),
                             AppIcons::pixmap(AppIcons::Kind::check, markSize - 6, theme.onBrand));
            } else {
                p.setPen(QPen(theme.outlineStrong, 2));
                p.setBrush(Qt::NoBrush);
                // The 2 pixel pen is centred on the path, so the box is drawn 1 pixel inwards to
                // keep its outer edge the same size as the filled one.
                p.drawRoundedRect(mark.adjusted(1, 1, -1, -1), 5, 5);
            }
            left += markSize + AppTheme::Space::lg;
        }

        // Where the label must stop: before the switch and its gap on a toggle, at the padding on
        // a check box.
        const int right = m_kind == Kind::toggle ? width() - pad - switchWidth - AppTheme::Space::lg : width() - pad;
        const QFont face = typeFace(font(), theme, AppTheme::Type::body, on);
        const QFontMetrics metrics(face);
        p.setFont(face);
        p.setPen(on ? theme.title : theme.textSecondary);
        // In a very narrow row the right edge can fall left of the start; the width is then 0
        // rather than negative.
        const int textWidth = qMax(0, right - left);
        p.drawText(QRect(left, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(text(), Qt::ElideRight, textWidth));

        if (m_kind == Kind::toggle) {
            const QRectF track(width() - pad - switchWidth, (height() - switchHeight) / 2.0, switchWidth, switchHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(on ? theme.primary : theme.disabledFace);
            p.drawRoundedRect(track, switchHeight / 2.0, switchHeight / 2.0);
            const double knob = switchHeight - 6;
            // The knob is 26 - 6 = 20 wide and keeps 3 pixels from the track's edge. Off, it
            // starts 3 from the left; on, 44 - 3 - 20 = 21 from the left, so it travels 18.
            const double x = on ? track.right() - 3 - knob : track.left() + 3;
            p.setBrush(on ? theme.onBrand : theme.card);
            p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
        }
        if (hasFocus()) {
            p.setPen(QPen(theme.accent, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppTheme::Radius::small, AppTheme::Radius::small);
        }
    }

private:
    Kind m_kind;
    AppIcons::Kind m_icon;
    QColor m_iconInk;
    // Fixed when the row is built, and the theme is looked up from it at each paint.
    bool m_dark;
};

// Takes a snapshot of the filtered orders. Voided ones stay in listedCount but are left out of
// invoiceCount and netSales: five listed orders with one voided give 5 listed, 4 invoices and the
// sum of those four.
SalesHistoryPrintDialog::Facts SalesHistoryPrintDialog::Facts::of(const PosState& state)
{
    const Shifts& shifts = state.shifts();
    Facts facts;
    // In the language of the screen, for the summary box; open() words the period again for the
    // paper.
    facts.period = periodIn(state, AppLocalizations::current());
    facts.listedCount = int(shifts.filteredHistoryOrders.size());
    for (const Json& order : shifts.filteredHistoryOrders) {
        if (SalesHistoryFigures::isVoided(order))
            continue;
        ++facts.invoiceCount;
        facts.netSales += totalOf(order);
    }
    return facts;
}

// The language is a parameter because the same period is needed both for the screen and for the
// printed report. Dates are named just when the date filter is on and a range is set; otherwise
// the text is that of the current shift, even if the date filter is chosen without a range.
QString SalesHistoryPrintDialog::Facts::periodIn(const PosState& state, const AppLocalizations& texts)
{
    const Shifts& shifts = state.shifts();
    if (shifts.historyFilter != Shifts::HistoryFilter::dateRange || !shifts.historyDateRange)
        return texts.translate(QStringLiteral("current_shift"));
    const QString format = QStringLiteral("yyyy-MM-dd");
    return AppLocalizations::fill(texts.translate(QStringLiteral("date_range_from_to")),
                                  {{QStringLiteral("start"), shifts.historyDateRange->first.date().toString(format)},
                                   {QStringLiteral("end"), shifts.historyDateRange->second.date().toString(format)}});
}

// The layout member is a working copy of the stored template, so presets and switches leave the
// setting alone until open() saves it.
SalesHistoryPrintDialog::SalesHistoryPrintDialog(PosState& state, Facts facts, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_facts(std::move(facts)), m_layout(state.settings().salesHistoryTemplate)
{
    setObjectName(QStringLiteral("salesHistoryPrintDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    // The right margin is smaller by the room of the scroll bar. The title, the content and the
    // print buttons each add that room back in their own margins, so they line up while the bar
    // gets a strip beside the content.
    layout->setContentsMargins(AppTheme::Space::page, AppTheme::Space::section,
                               AppTheme::Space::page - DialogScroll::barRoom, AppTheme::Space::section);
    layout->setSpacing(AppTheme::Space::md);

    layout->addLayout(buildTitle(theme));
    m_scroll = DialogScroll::wrap(buildContent(theme), theme, QStringLiteral("printHistoryScroll"), this);
    DialogScroll::keepBarRoom(m_scroll);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(buildPrintButtons(theme));

    // Must come after the content is built: it reads the tiles and section rows and uses the save
    // row without a null check.
    refresh();
}

// Title: the print icon and the name, the designer and the close button at the right.
QHBoxLayout* SalesHistoryPrintDialog::buildTitle(const AppTheme& theme)
{
    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    title->setSpacing(AppTheme::Space::md);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::print, AppTheme::Size::icon, theme.accent));
    title->addWidget(icon);
    auto* name = new ElidedLabel(this);
    // The leading :: picks the global translation function; inside a QObject class a bare tr would
    // mean QObject::tr.
    name->setText(::tr(QStringLiteral("print_sales_history")));
    Look::text(name, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
    title->addWidget(name, 1);
    auto* designer = new QPushButton(this);
    designer->setObjectName(QStringLiteral("printHistoryDesigner"));
    designer->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    designer->setCursor(Qt::PointingHandCursor);
    designer->setToolTip(::tr(QStringLiteral("sales_history_template_designer")));
    designer->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::tune, AppTheme::Size::icon, theme.accent)));
    designer->setIconSize(QSize(AppTheme::Size::icon, AppTheme::Size::icon));
    Look::glyphButton(designer, theme, &AppTheme::accent, &AppTheme::divider, AppTheme::Size::touch,
                      AppTheme::Type::lead);
    // The click handler does not wait for the designer. The coroutine keeps a QPointer made from
    // `this`, so the dialog may go away in the meantime.
    connect(designer, &QPushButton::clicked, this, [this] { editTemplate(this); });
    title->addWidget(designer);
    auto* close = new QPushButton(QStringLiteral("\u2715"), this);
    close->setObjectName(QStringLiteral("printHistoryClose"));
    close->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    close->setCursor(Qt::PointingHandCursor);
    Look::glyphButton(close, theme, &AppTheme::bodyMedium, &AppTheme::divider, AppTheme::Size::touch,
                      AppTheme::Type::lead);
    // Closes without a language code; open() ends without printing when the answer holds no value.
    connect(close, &QPushButton::clicked, this, [this] { done(); });
    title->addWidget(close);
    return title;
}

// The figures, the presets, the section switches and the default check, in the scrolled part.
QWidget* SalesHistoryPrintDialog::buildContent(const AppTheme& theme)
{
    // Has to be set before the three build calls below, which use it as the parent of their
    // widgets. sizeHint() later measures its layout.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("printHistoryContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    column->setSpacing(AppTheme::Space::xl);
    column->addWidget(buildSummary());
    column->addWidget(buildPresets());
    column->addWidget(buildSections());

    m_saveRow = new OptionRow(OptionRow::Kind::check, ::tr(QStringLiteral("save_as_default")), AppIcons::Kind::check,
                              theme.accent, theme.dark, m_content);
    m_saveRow->setObjectName(QStringLiteral("printSaveAsDefault"));
    // Listens to clicked and not to toggled: refresh() calls setChecked(), which does not emit
    // clicked, so setting the row from code never comes back here as a choice of the cashier.
    connect(m_saveRow, &QAbstractButton::clicked, this, [this](bool on) { m_saveAsDefault = on; });
    column->addWidget(m_saveRow);
    column->addStretch();
    return m_content;
}

// One print a report language, side by side; each closes the dialog with its language's code.
QHBoxLayout* SalesHistoryPrintDialog::buildPrintButtons(const AppTheme& theme)
{
    auto* prints = new QHBoxLayout;
    prints->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    prints->setSpacing(AppTheme::Space::md);
    for (const Language& language : AppLocalizations::reportLanguages()) {
        const QString label =
            AppLocalizations::fill(::tr(QStringLiteral("print_in_language")),
                                   {{QStringLiteral("language"), AppLocalizations::current().nameOf(language)}});
        auto* button = new QPushButton(Look::buttonLabel(label), this);
        // The language code makes the object name distinct for each button.
        button->setObjectName(QStringLiteral("print_") + language.code);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::print, AppTheme::Size::icon, theme.onBrand)));
        button->setIconSize(QSize(AppTheme::Size::icon, AppTheme::Size::icon));
        Look::button(button, theme, Look::Button::primary, AppTheme::Size::control, AppTheme::Type::body);
        // The code is captured by value, as the loop's reference to the language must not be
        // relied on when the button is tapped later. It becomes the answer that open() reads as
        // the report language.
        connect(button, &QPushButton::clicked, this, [this, code = language.code] { done(code); });
        prints->addWidget(button, 1);
    }
    return prints;
}

// Built once from the facts taken at opening; refresh() does not touch these figures, as changing
// the layout changes neither the period nor the orders.
QWidget* SalesHistoryPrintDialog::buildSummary()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* box = new QFrame(m_content);
    box->setObjectName(QStringLiteral("printHistorySummary"));
    Look::box(box, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, AppTheme::Radius::control);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(AppTheme::Space::section, AppTheme::Space::xl, AppTheme::Space::section,
                             AppTheme::Space::xl);
    rows->setSpacing(AppTheme::Space::md);

    QString invoices = QString::number(m_facts.invoiceCount);
    // The listed count is added just when voided orders make the two differ. With 4 invoices out
    // of 5 listed the value is "4 (...)", the brackets holding the listed_total text filled with
    // 5; with none voided it is the plain number.
    if (m_facts.listedCount > m_facts.invoiceCount)
        invoices += QStringLiteral(" (")
            + AppLocalizations::fill(::tr(QStringLiteral("listed_total")),
                                     {{QStringLiteral("count"), QString::number(m_facts.listedCount)}})
            + QLatin1Char(')');
    // One row of the box: the translation key of the caption, the object name of the value, then
    // the value's text, colour and weight.
    struct Line {
        const char* key;
        const char* name;
        QString value;
        Look::Ink ink;
        int weight;
    };
    const Line lines[] = {
        {"period", "printHistoryPeriod", m_facts.period, &AppTheme::title, AppTheme::Weight::semiBold},
        {"total_invoices", "printHistoryInvoices", invoices, &AppTheme::title, AppTheme::Weight::semiBold},
        {"net_sales", "printHistoryNetSales", m_state.money().formatPrice(m_facts.netSales), &AppTheme::statusFree,
         AppTheme::Weight::bold},
    };
    for (const Line& line : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(AppTheme::Space::md);
        row->addWidget(textLabel(::tr(QString::fromLatin1(line.key)), AppTheme::Type::body, theme,
                                 &AppTheme::textSecondary, AppTheme::Weight::regular, box));
        row->addStretch();
        auto* value = textLabel(line.value, AppTheme::Type::body, theme, line.ink, line.weight, box);
        value->setObjectName(QString::fromLatin1(line.name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        rows->addLayout(row);
    }
    return box;
}

// Builds the template link and one tile per preset, appended to m_presetTiles in the order of
// kPresets as refresh() expects. The tiles start unchecked and get their state from the
// constructor's refresh().
QWidget* SalesHistoryPrintDialog::buildPresets()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* panel = new QWidget(m_content);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::Space::md);

    auto* head = new QHBoxLayout;
    head->addWidget(textLabel(::tr(QStringLiteral("report_type")), AppTheme::Type::body, theme, &AppTheme::title,
                              AppTheme::Weight::bold, panel));
    head->addStretch();
    auto* edit = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("edit_template"))), panel);
    edit->setObjectName(QStringLiteral("printHistoryEditTemplate"));
    Look::textButton(edit, theme, &AppTheme::accent, AppTheme::Size::touch, AppTheme::Type::label);
    edit->setToolTip(::tr(QStringLiteral("sales_history_template_designer")));
    connect(edit, &QPushButton::clicked, this, [this] { editTemplate(this); });
    head->addWidget(edit);
    column->addLayout(head);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(AppTheme::Space::md);
    for (const auto& preset : kPresets) {
        auto* tile = new QPushButton(Look::buttonLabel(::tr(QString::fromLatin1(preset[1]))), panel);
        const QString presetName = QString::fromLatin1(preset[0]);
        tile->setObjectName(QStringLiteral("printPreset_") + presetName);
        // A tap on the tile already chosen makes Qt uncheck it; the refresh() that follows the
        // click sets it from the layout's preset name again. No button group is needed to keep the
        // tiles in step.
        tile->setCheckable(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(AppTheme::Size::touch);
        Look::choiceTile(tile, theme);
        // Replaces the whole working layout, so section switches made before are dropped. A name
        // that Config::preset() does not know falls back to the default preset.
        connect(tile, &QPushButton::clicked, this,
                [this, presetName] { setLayoutRecord(Config::preset(presetName).value_or(Config::defaultPreset())); });
        tiles->addWidget(tile, 1);
        m_presetTiles.append(tile);
    }
    column->addLayout(tiles);
    return panel;
}

// Builds a switch row per entry of kSections and appends it to m_sectionRows in the same order,
// which refresh() depends on.
QWidget* SalesHistoryPrintDialog::buildSections()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* panel = new QWidget(m_content);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::Space::md);
    column->addWidget(textLabel(::tr(QStringLiteral("sections_to_print")), AppTheme::Type::body, theme,
                                &AppTheme::title, AppTheme::Weight::bold, panel));

    auto* box = new QFrame(panel);
    box->setObjectName(QStringLiteral("printHistorySections"));
    Look::box(box, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, AppTheme::Radius::control);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(AppTheme::Space::xs, AppTheme::Space::xs, AppTheme::Space::xs, AppTheme::Space::xs);
    rows->setSpacing(0);
    for (const SectionSwitch& section : kSections) {
        auto* row = new OptionRow(OptionRow::Kind::toggle, ::tr(QString::fromLatin1(section.key)), section.icon,
                                  theme.*section.colour, theme.dark, box);
        row->setObjectName(QStringLiteral("printSection_") + QString::fromLatin1(section.name));
        // Capturing the entry by reference holds after the loop, since it refers to the static
        // array and not to a local copy.
        connect(row, &QAbstractButton::clicked, this, [this, &section](bool on) {
            // Just the tapped section is filled in; the other fields of the patch are optional and
            // stay unset, so the change is made on top of the current working layout.
            Patch patch;
            patch.*section.patch = on;
            setLayoutRecord(m_layout.copyWith(patch));
        });
        rows->addWidget(row);
        m_sectionRows.append(row);
    }
    column->addWidget(box);
    return panel;
}

// The common way in for presets, switches and the designer. Changing the layout without the
// refresh would leave tiles and rows showing the former choice.
void SalesHistoryPrintDialog::setLayoutRecord(const SalesHistoryReportTemplateConfig& layout)
{
    m_layout = layout;
    refresh();
}

// Sets all checked states from the layout and the save flag. A tile is checked when its name
// equals the layout's presetName, so a layout with another name leaves all three tiles unchecked.
void SalesHistoryPrintDialog::refresh()
{
    for (qsizetype i = 0; i < m_presetTiles.size(); ++i)
        m_presetTiles[i]->setChecked(m_layout.presetName == QLatin1String(kPresets[i][0]));
    for (qsizetype i = 0; i < m_sectionRows.size(); ++i)
        m_sectionRows[i]->setChecked(m_layout.*kSections[i].field);
    m_saveRow->setChecked(m_saveAsDefault);
}

// The pointer must be set on entry, as it is used before the first wait. After the wait it may be
// null, because the dialog can be destroyed while the designer is open.
QCoro::Task<void> SalesHistoryPrintDialog::editTemplate(QPointer<SalesHistoryPrintDialog> self)
{
    // Taken before the wait so that the state can be reached without going through the dialog
    // afterwards; the state itself has to outlive the coroutine.
    PosState& state = self->m_state;
    const bool saved = co_await SalesHistoryTemplateDesignerScreen::open(self, state);
    // Only a saved layout replaces the working one; leaving the designer keeps the cashier's choice.
    if (saved && self)
        self->setLayoutRecord(state.settings().salesHistoryTemplate);
}

// Adds the height of the scrolled content to that of the dialog's own layout, then caps the sum at
// the host's height less two page margins; content beyond that scrolls. The content is measured at
// the width left inside the side margins, because wrapped text gets taller as it narrows.
QSize SalesHistoryPrintDialog::sizeHint() const
{
    const QSize host = hostSize();
    const int width = qMin(dialogWidth, host.width() - 2 * AppTheme::Space::section);
    const QMargins margins = layout()->contentsMargins();
    const int content = DialogScroll::heightAt(m_content->layout(), width - margins.left() - margins.right());
    return {width, qMin(DialogScroll::heightAt(layout(), width) + content, host.height() - 2 * AppTheme::Space::page)};
}

// Runs from the check for orders to the final notice. It ends quietly when there is no layer stack
// for the anchor, when the dialog is gone, or when it was closed without a language.
QCoro::Task<void> SalesHistoryPrintDialog::open(QWidget* anchor, PosState& state)
{
    // Voided orders count here too, so a list of nothing but voided orders still opens the dialog,
    // with 0 invoices.
    if (state.shifts().filteredHistoryOrders.isEmpty()) {
        ToastService::info(::tr(QStringLiteral("no_sales_records")));
        co_return;
    }
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    // Notices after the print belong to the screen the dialog was opened over.
    QPointer<QWidget> page = stack->page();
    // Held weakly because the dialog may be destroyed while its answer is awaited; it is checked
    // before its choices are read.
    QPointer<SalesHistoryPrintDialog> dialog = new SalesHistoryPrintDialog(state, Facts::of(state));
    const QVariant answer = co_await stack->openModal(dialog, true);
    if (!dialog || !answer.isValid())
        co_return;
    const QString language = answer.toString();
    // Both choices are copied out before the next wait, after which the dialog is not touched
    // again.
    const SalesHistoryReportTemplateConfig layout = dialog->layoutRecord();
    const bool saveAsDefault = dialog->saveAsDefault();
    // Every label of the report is in the language it is printed in, the period too.
    const QString period = Facts::periodIn(state, AppLocalizations(language));

    ToastService::info(::tr(QStringLiteral("printing_sales_history")));
    // Saving is awaited before the print starts. The print is handed the chosen layout directly,
    // so an unsaved choice is used for this one report.
    if (saveAsDefault)
        co_await state.devices().updateSalesHistoryTemplate(layout);
    // A copy held by the coroutine, so a change of the filter during the print does not alter the
    // orders being printed. Voided orders are still in it.
    const QList<Json> orders = state.shifts().filteredHistoryOrders;
    QString failure;
    bool failed = false;
    try {
        co_await state.shifts().printSalesHistoryReport(language, orders, period, layout);
    } catch (const std::exception& e) {
        // The failure is just noted here, so that the check of the page comes before either
        // notice. The text is copied into a QString because the exception does not outlive the
        // handler.
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    // If the cashier has left the page, neither success nor failure is announced.
    if (!page || !page->isVisible())
        co_return;
    if (failed)
        ToastService::error(ShownText::withDetail(::tr(QStringLiteral("failed_to_print")), failure));
    else
        ToastService::success(::tr(QStringLiteral("sales_history_printed")));
}
