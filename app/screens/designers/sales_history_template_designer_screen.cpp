/*
 * Edits a working copy of the sales-history report layout and shows it as controls along with a
 * sample report. Clicks on presets, paper widths and section switches, and the frame's restore,
 * each make a whole new record and hand it to setConfig(), which redraws the preview and then sets
 * the controls from the record. buildSettings() makes the controls and files them in m_chips and
 * m_switches, which refresh() walks; it runs again when the language or theme changes. Saving and
 * test printing are coroutines holding a QPointer to the screen, since it may be gone before
 * Devices answers.
 */
#include "screens/designers/sales_history_template_designer_screen.h"

#include "l10n/app_localizations.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/designer_frame.h"
#include "screens/designers/sales_history_designer_preview.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toggle_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;
using Config = SalesHistoryReportTemplateConfig;
using Patch = SalesHistoryReportTemplatePatch;

// The nine sections in the order the card lists them; the second stands under the first.
struct Section {
    // Title and subtitle are translation keys, looked up when the row is built, so a rebuild is
    // enough to change their language.
    const char* title;
    const char* subtitle; // empty: none
    bool Config::*field;
    // Must name the same setting as `field`: refresh() reads the switch's state through `field`,
    // while a click writes through this one.
    std::optional<bool> Patch::*patch;
};
const Section kSections[] = {
    {"include_sales_by_items", "sales_by_items_category", &Config::showSalesByItems, &Patch::showSalesByItems},
    {"include_category_subtotals", "category_subtotal", &Config::showCategorySubtotals, &Patch::showCategorySubtotals},
    {"include_services_breakdown", "service_type_breakdown", &Config::showServiceTypes, &Patch::showServiceTypes},
    {"include_invoice_list", "invoice_list", &Config::showInvoiceList, &Patch::showInvoiceList},
    {"include_financial_summary", "summary_report", &Config::showSummary, &Patch::showSummary},
    {"include_payment_methods", "payment_method", &Config::showPaymentMethods, &Patch::showPaymentMethods},
    {"store_profile", "", &Config::showHeader, &Patch::showHeader},
    {"cashier", "", &Config::showCashier, &Patch::showCashier},
    {"include_voided_invoices", "", &Config::showVoidedInvoices, &Patch::showVoidedInvoices},
};

// Member pointers can be compared but not turned into text, so the names are listed here.
// showCashier gives the switch "salesHistorySwitch_showCashier" and its row
// "salesHistorySwitch_showCashierRow"; a field absent from the list gives an empty name, so a
// section added to kSections needs an entry here too.
QString fieldName(bool Config::*field)
{
    static const QList<QPair<bool Config::*, const char*>> names{
        {&Config::showSalesByItems, "showSalesByItems"},
        {&Config::showCategorySubtotals, "showCategorySubtotals"},
        {&Config::showServiceTypes, "showServiceTypes"},
        {&Config::showInvoiceList, "showInvoiceList"},
        {&Config::showSummary, "showSummary"},
        {&Config::showPaymentMethods, "showPaymentMethods"},
        {&Config::showHeader, "showHeader"},
        {&Config::showCashier, "showCashier"},
        {&Config::showVoidedInvoices, "showVoidedInvoices"}};
    for (const auto& [f, name] : names)
        if (f == field)
            return QString::fromLatin1(name);
    return {};
}

// Drops the saved-or-not answer of open(), which the drawer entry has no use for.
QCoro::Task<void> openFromDrawer(QWidget* anchor, PosState& state)
{
    co_await SalesHistoryTemplateDesignerScreen::open(anchor, state);
}
} // namespace

SalesHistoryTemplateDesignerScreen::SalesHistoryTemplateDesignerScreen(PosState& state, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_config(state.settings().salesHistoryTemplate)
{
    setObjectName(QStringLiteral("salesHistoryTemplateDesigner"));
    DesignerFrame::Setup setup;
    setup.objectPrefix = QStringLiteral("salesHistoryDesigner");
    setup.titleKey = QStringLiteral("sales_history_template_designer");
    setup.testPrintTipKey = QStringLiteral("test_print_sales_history");
    setup.optionsTabKey = QStringLiteral("template_settings");
    setup.previewTabKey = QStringLiteral("preview_report");
    setup.tabsAlways = true;
    setup.previewHeading = false;
    setup.saveWithCheck = false;
    m_frame = new DesignerFrame(state, setup, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);

    // This holder stays for the life of the screen and only its contents are replaced, so the
    // frame keeps the same pane across rebuilds. Its layout has to exist before buildSettings(),
    // which takes the old items out of it.
    m_options = new QWidget;
    m_options->setObjectName(QStringLiteral("salesHistorySettings"));
    auto* holder = new QHBoxLayout(m_options);
    holder->setContentsMargins(0, 0, 0, 0);
    m_preview = new SalesHistoryDesignerPreview(state);
    // The preview's constructor has drawn a default record; this draws the store's.
    m_preview->setConfig(m_config);
    buildSettings();
    m_frame->setPanes(m_options, m_preview);

    connect(m_frame, &DesignerFrame::backPressed, this, [this] { done(false); });
    connect(m_frame, &DesignerFrame::restorePressed, this, [this] { setConfig(Config::defaultPreset()); });
    connect(m_frame, &DesignerFrame::savePressed, this, [this] { saveTemplate(this); });
    connect(m_frame, &DesignerFrame::testPrintPressed, this, [this] { handleTestPrint(this); });
    // The store's layout is read once: a save elsewhere does not reach the working copy.
    connect(&state, &PosState::changed, this, [this] {
        // The handler gets no word of what changed, so it compares with the language and theme
        // last drawn. Other changes leave the controls standing instead of deleting and rebuilding
        // them.
        if (m_state.settings().selectedLanguage != m_drawnLanguage
            || int(m_state.settings().isDarkMode) != m_drawnDark) {
            buildSettings();
            // The sample report prints in the interface's language.
            m_preview->setConfig(m_config);
        }
    });
}

QCoro::Task<bool> SalesHistoryTemplateDesignerScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    // With no layer stack for the anchor nothing is opened, and the caller gets the same answer as
    // for leaving without a save.
    if (!stack)
        co_return false;
    const QVariant result = co_await stack->openModal(new SalesHistoryTemplateDesignerScreen(state), false);
    // Carries the value given to done(): true after a save, false from the back button or Esc. An
    // invalid result counts as not saved.
    co_return result.isValid() && result.toBool();
}

void SalesHistoryTemplateDesignerScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::salesReportDesigner,
                          QStringLiteral("drawerSalesHistoryDesigner"),
                          AppIcons::Kind::tune,
                          QStringLiteral("sales_history_template_designer"),
                          false,
                          false,
                          QStringLiteral("manage_settings"),
                          {},
                          openFromDrawer});
}

void SalesHistoryTemplateDesignerScreen::setConfig(const Config& config)
{
    m_config = config;
    m_preview->setConfig(config);
    refresh();
}

// Sets the controls from the record, never the other way round. setChecked() does not emit
// clicked(), the signal the handlers listen to, so this cannot start another edit. It also
// relights a chip that was clicked while already checked: the click unchecks it, and the
// comparison here checks it again if its value still matches the record.
void SalesHistoryTemplateDesignerScreen::refresh()
{
    // Presets and paper widths share the list, and the flag picks which part of the record a chip
    // is compared with. A preset name or width that matches no chip leaves that group with none
    // checked.
    for (const Chip& chip : m_chips)
        chip.button->setChecked(chip.value == (chip.preset ? m_config.presetName : m_config.paperWidth.text()));
    for (const Switch& row : m_switches)
        row.toggle->setChecked(m_config.*row.field);
    // Hiding the row does not touch the subtotals value in the record, so the switch comes back as
    // it was when the items are turned on again.
    m_subtotalRow->setVisible(m_config.showSalesByItems);
}

// Hands back the card and, through `column`, the layout the caller goes on filling below the
// heading. The card has no parent yet; adding it to the body's layout gives it one, and so it is
// deleted with the body at the next rebuild.
QWidget* SalesHistoryTemplateDesignerScreen::buildCard(const QString& name, const QString& title, QVBoxLayout*& column)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* card = new QFrame;
    card->setObjectName(name);
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    column = new QVBoxLayout(card);
    column->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::section);
    column->setSpacing(T::Space::md);
    QLabel* heading =
        textLabel(title, T::Type::lead, theme, &AppTheme::title, T::Weight::bold, card, name + QStringLiteral("Title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    return card;
}

// The row must already have its layout, as the chip is added through row->layout(); both callers
// install a FlowLayout first. The caller connects the chip and files it in m_chips.
QPushButton* SalesHistoryTemplateDesignerScreen::addChip(QWidget* row, const QString& name, const QString& text)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    QPushButton* chip = styledButton(text, name, row);
    Look::choiceChip(chip, theme);
    chip->setCheckable(true);
    chip->setMinimumHeight(T::Size::touch);
    row->layout()->addWidget(chip);
    return chip;
}

// Builds the row and files its switch, but connects nothing; buildSectionsCard() adds the click
// handler.
QWidget* SalesHistoryTemplateDesignerScreen::switchRow(QWidget* card, const QString& name, const QString& titleKey,
                                                       const QString& subtitleKey, bool Config::*field, bool indented)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* row = new QWidget(card);
    row->setObjectName(name + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(indented ? T::Space::page : 0, T::Space::xs, 0, T::Space::xs);
    layout->setSpacing(T::Space::xl);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    QLabel* title = textLabel(::tr(titleKey), T::Type::body, theme, &AppTheme::title, T::Weight::semiBold, row);
    title->setWordWrap(true);
    texts->addWidget(title);
    if (!subtitleKey.isEmpty()) {
        QLabel* subtitle =
            textLabel(::tr(subtitleKey), T::Type::small, theme, &AppTheme::prose, T::Weight::regular, row);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
    }
    // The stretch gives the texts all the spare width, which keeps the switches lined up at the
    // end of their rows.
    layout->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(theme.accent, theme.outline, theme.onBrand, row);
    toggle->setObjectName(name);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    // buildSectionsCard() reads this entry with last() right after the call, so each call must
    // append exactly one.
    m_switches.append({toggle, field});
    return row;
}

void SalesHistoryTemplateDesignerScreen::buildSettings()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    m_drawnLanguage = m_state.settings().selectedLanguage;
    m_drawnDark = int(m_state.settings().isDarkMode);
    // Both lists hold plain pointers to controls inside the old body, so they are emptied before
    // it is deleted.
    m_chips.clear();
    m_switches.clear();
    // A filled holder has stretch, body, stretch, which puts the body at index 1. On the first
    // call the layout is empty and takeAt() returns null.
    if (QLayoutItem* old = m_options->layout()->takeAt(1)) {
        delete old->widget();
        delete old;
    }
    // The two stretches are left. Items taken from a layout belong to the caller, so they are
    // deleted here; otherwise each rebuild would add two more.
    while (QLayoutItem* item = m_options->layout()->takeAt(0))
        delete item;

    auto* body = new QWidget(m_options);
    body->setObjectName(QStringLiteral("salesHistorySettingsBody"));
    body->setMaximumWidth(760);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::page);
    column->setSpacing(T::Space::section);

    column->addWidget(buildPresetCard());
    column->addWidget(buildPaperCard());
    column->addWidget(buildSectionsCard(theme));
    QPushButton* save =
        styledButton(::tr(QStringLiteral("save_as_default")), QStringLiteral("salesHistorySaveAsDefault"), theme,
                     Look::Button::primary, T::Size::touch, AppTheme::Type::bodyStrong, body,
                     AppIcons::pixmap(AppIcons::Kind::disk, T::Size::icon, theme.onBrand));
    save->setFixedHeight(T::Size::touch);
    // Does the same as the frame's save; m_saving keeps the two from running at once.
    connect(save, &QPushButton::clicked, this, [this] { saveTemplate(this); });
    column->addWidget(save);
    column->addStretch(1);

    auto* holder = static_cast<QHBoxLayout*>(m_options->layout());
    holder->addStretch(1);
    // Weighted 100 to 1 against each side, the body takes nearly the whole width until it reaches
    // its maximum of 760; the rest then goes to the sides and centres it. A pane 1000 px wide
    // leaves 120 px on each side.
    holder->addWidget(body, 100);
    holder->addStretch(1);
    // Has to come last: it reads m_subtotalRow, which buildSectionsCard() has just pointed at the
    // new row, and sets the controls made above, which start unchecked.
    refresh();
}

QWidget* SalesHistoryTemplateDesignerScreen::buildPresetCard()
{
    QVBoxLayout* cardColumn = nullptr;
    QWidget* presets = buildCard(QStringLiteral("salesHistoryPresetCard"), ::tr(QStringLiteral("preset")), cardColumn);
    auto* presetRow = new QWidget(presets);
    new FlowLayout(presetRow, T::Space::md, T::Space::md);
    for (const char* name : {"default", "summary", "full"}) {
        // One word serves three ends: "summary" names the chip "salesHistoryPreset_summary", finds
        // its label under "preset_summary" and is compared with the record's presetName.
        const QString value = QString::fromLatin1(name);
        QPushButton* chip =
            addChip(presetRow, QStringLiteral("salesHistoryPreset_") + value, ::tr(QStringLiteral("preset_") + value));
        // The result is dereferenced unchecked, so each name in the list above must be a preset
        // that Config::preset() knows.
        connect(chip, &QPushButton::clicked, this, [this, value] { setConfig(*Config::preset(value)); });
        m_chips.append({chip, value, true});
    }
    cardColumn->addWidget(presetRow);
    return presets;
}

QWidget* SalesHistoryTemplateDesignerScreen::buildPaperCard()
{
    QVBoxLayout* cardColumn = nullptr;
    QWidget* paper =
        buildCard(QStringLiteral("salesHistoryPaperCard"), ::tr(QStringLiteral("paper_width")), cardColumn);
    auto* paperRow = new QWidget(paper);
    new FlowLayout(paperRow, T::Space::md, T::Space::md);
    const std::pair<PaperWidth, QString> widths[] = {{PaperWidth::automatic, ::tr(QStringLiteral("auto_default"))},
                                                     {PaperWidth::mm58, QStringLiteral("58mm POS")},
                                                     {PaperWidth::mm80, QStringLiteral("80mm POS")}};
    for (const auto& [width, text] : widths) {
        // The chip is filed under the stored word, not its label, because refresh() compares it
        // with the record's paperWidth.text(); "58mm POS" is only for show.
        const QString word = toText(width);
        QPushButton* chip = addChip(paperRow, QStringLiteral("salesHistoryPaper_") + word, text);
        connect(chip, &QPushButton::clicked, this, [this, width] {
            Patch patch;
            patch.paperWidth = width;
            setConfig(m_config.copyWith(patch));
        });
        m_chips.append({chip, word, false});
    }
    cardColumn->addWidget(paperRow);
    return paper;
}

// A switch per section; the subtotals stand under the items they total.
QWidget* SalesHistoryTemplateDesignerScreen::buildSectionsCard(const AppTheme& theme)
{
    QVBoxLayout* cardColumn = nullptr;
    QWidget* sections =
        buildCard(QStringLiteral("salesHistorySectionsCard"), ::tr(QStringLiteral("sections_to_print")), cardColumn);
    QLabel* description = textLabel(::tr(QStringLiteral("sales_history_template_desc")), T::Type::small, theme,
                                    &AppTheme::faint, T::Weight::regular, sections);
    description->setWordWrap(true);
    cardColumn->addWidget(description);
    for (const Section& section : kSections) {
        // Recognised by its field and not its place in the table, so reordering kSections keeps
        // the indent and the hiding on the right row.
        const bool subtotals = section.field == &Config::showCategorySubtotals;
        QWidget* row = switchRow(sections, QStringLiteral("salesHistorySwitch_") + fieldName(section.field),
                                 QString::fromLatin1(section.title), QString::fromLatin1(section.subtitle),
                                 section.field, subtotals);
        if (subtotals)
            m_subtotalRow = row;
        const auto patchField = section.patch;
        // clicked() carries the state after the click, so `on` is the new value. The patch sets
        // this one field and leaves its other optionals empty.
        connect(m_switches.last().toggle, &QAbstractButton::clicked, this, [this, patchField](bool on) {
            Patch patch;
            patch.*patchField = on;
            setConfig(m_config.copyWith(patch));
        });
        cardColumn->addWidget(row);
    }
    return sections;
}

// The QPointer is taken by value and so lives in the coroutine; it turns null if the screen is
// deleted during the wait, and must be tested after the co_await before the screen is touched.
QCoro::Task<void> SalesHistoryTemplateDesignerScreen::saveTemplate(QPointer<SalesHistoryTemplateDesignerScreen> self)
{
    // Presses during a running save are dropped, whichever of the two save buttons they come from.
    if (self->m_saving)
        co_return;
    self->m_saving = true;
    PosState& state = self->m_state;
    // Copied before the wait, so the save depends neither on the screen staying alive nor on later
    // edits to m_config.
    const Config config = self->m_config;
    const bool saved = co_await state.devices().updateSalesHistoryTemplate(config);
    if (!self)
        co_return;
    // Cleared on success and failure alike, so that a failed save can be tried again.
    self->m_saving = false;
    // The user may have gone back during the save; then no toast is shown and done() is not called
    // a second time.
    if (!self->isVisible())
        co_return;
    if (saved) {
        ToastService::success(::tr(QStringLiteral("sales_history_template_saved_success")));
        self->done(true);
    } else {
        // The screen stays open with the working copy as it was.
        ToastService::error(::tr(QStringLiteral("template_save_failed")));
    }
}

QCoro::Task<void> SalesHistoryTemplateDesignerScreen::handleTestPrint(QPointer<SalesHistoryTemplateDesignerScreen> self)
{
    // The busy mark is kept in the frame, and a second press while it is set does nothing.
    if (self->m_frame->isTestPrintBusy())
        co_return;
    self->m_frame->setTestPrintBusy(true);
    PosState& state = self->m_state;
    const Config config = self->m_config;
    // The local copy keeps the callable, and whatever it captured, alive until the print ends,
    // even if the screen is deleted meanwhile.
    const TestPrinter printer = self->m_testPrinter;
    bool printed = false;
    // Tells a print that threw from one that returned false: both end in the failure toast, but
    // only the first has a detail to add.
    bool raised = false;
    QString failure;
    try {
        if (printer)
            printed = co_await printer(config);
        else
            printed = co_await state.devices().testPrintSalesHistoryTemplate(config);
    } catch (const std::exception& e) {
        raised = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Reached after an exception too, since the catch above lets the coroutine run on; without
    // that the button would stay busy.
    self->m_frame->setTestPrintBusy(false);
    if (!self->isVisible())
        co_return;
    if (raised)
        ToastService::error(ShownText::withDetail(::tr(QStringLiteral("test_print_failed")), failure));
    else if (printed)
        ToastService::success(::tr(QStringLiteral("sales_history_printed")));
    else
        ToastService::error(::tr(QStringLiteral("test_print_failed")));
}

bool SalesHistoryTemplateDesignerScreen::rejectByKey()
{
    done(false);
    return true;
}
