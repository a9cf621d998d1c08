/*
 * Runs the dialog in which a receipt layout is edited beside a picture of the receipt. It works on
 * a copy of the stored template: switches, lists and the slider change that copy through edit(),
 * typed texts through editText(), and presets replace it. redraw() carries the copy to the preview
 * and, by way of the entries the cards leave in m_redraws, to the controls, while m_textFills
 * serves the text fields. The copy is handed on for storing only by saveTemplate(); a change of
 * language or theme rebuilds the cards and keeps the edits.
 */
#include "screens/designers/receipt_template_designer_screen.h"

#include "l10n/app_localizations.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/designer_frame.h"
#include "screens/designers/receipt_thermal_preview.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"

#include <QLayoutItem>
#include <QVBoxLayout>

ReceiptTemplateDesignerScreen::ReceiptTemplateDesignerScreen(PosState& state, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_config(state.settings().receiptTemplate)
{
    setObjectName(QStringLiteral("receiptTemplateDesigner"));
    DesignerFrame::Setup setup;
    setup.objectPrefix = QStringLiteral("receiptDesigner");
    setup.titleKey = QStringLiteral("receipt_template_designer");
    setup.testPrintTipKey = QStringLiteral("test_print_receipt");
    m_frame = new DesignerFrame(state, setup, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);

    m_options = new QWidget;
    m_options->setObjectName(QStringLiteral("receiptDesignerCards"));
    auto* cards = new QVBoxLayout(m_options);
    cards->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::page,
                              AppTheme::Space::page);
    cards->setSpacing(AppTheme::Space::section);
    m_preview = new ReceiptThermalPreview(state);
    m_frame->setPanes(m_options, m_preview);
    buildOptions();
    redraw();

    connect(m_frame, &DesignerFrame::backPressed, this, [this] { done(false); });
    connect(m_frame, &DesignerFrame::restorePressed, this, [this] { applyPreset(Config::photoStyle()); });
    connect(m_frame, &DesignerFrame::savePressed, this, [this] { saveTemplate(this); });
    connect(m_frame, &DesignerFrame::testPrintPressed, this, [this] { handleTestPrint(this); });
    // The signal does not say what changed, so the column is rebuilt only when the language or the
    // theme differs from the one it was drawn with.
    connect(&state, &PosState::changed, this, [this] {
        if (m_state.settings().selectedLanguage != m_drawnLanguage
            || int(m_state.settings().isDarkMode) != m_drawnDark) {
            buildOptions();
            redraw();
        }
    });
}

QCoro::Task<bool> ReceiptTemplateDesignerScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const QVariant result = co_await stack->openModal(new ReceiptTemplateDesignerScreen(state), false);
    // A layer that ends without a result counts as not saved.
    co_return result.isValid() && result.toBool();
}

void ReceiptTemplateDesignerScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::receiptDesigner,
                          QStringLiteral("drawerReceiptDesigner"),
                          AppIcons::Kind::receipt,
                          QStringLiteral("receipt_template_designer"),
                          false,
                          false,
                          QStringLiteral("manage_settings"),
                          {},
                          [](QWidget* anchor, PosState& state) -> QCoro::Task<void> {
                              co_await ReceiptTemplateDesignerScreen::open(anchor, state);
                          }});
}

void ReceiptTemplateDesignerScreen::buildOptions()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    m_drawnDark = int(m_state.settings().isDarkMode);
    m_drawnLanguage = m_state.settings().selectedLanguage;
    // The entries hold bare pointers to the old controls, so both lists are emptied before those
    // go and are filled again by the build methods below.
    m_redraws.clear();
    m_textFills.clear();
    QLayout* cards = m_options->layout();
    while (QLayoutItem* item = cards->takeAt(0)) {
        if (QWidget* card = item->widget()) {
            // Out of the screen at once, deleted once whatever signal brought us here is over.
            card->hide();
            card->setParent(nullptr);
            card->deleteLater();
        }
        // takeAt() hands the item over. The stretch at the end is an item without a widget and
        // goes here as well.
        delete item;
    }
    for (QWidget* card : {buildPresetSelector(m_options, theme), buildHeaderConfigCard(m_options, theme),
                          buildColumnsHeaderCard(m_options, theme), buildItemsConfigCard(m_options, theme),
                          buildTotalsSummaryCard(m_options, theme), buildPaymentBoxCard(m_options, theme),
                          buildFooterAndPaperCard(m_options, theme)})
        cards->addWidget(card);
    // The constructor gave m_options a QVBoxLayout, which makes the cast valid.
    static_cast<QVBoxLayout*>(cards)->addStretch(1);
    // The typed texts are in the working record, so a rebuilt column shows them again.
    fillTextFields();
}

void ReceiptTemplateDesignerScreen::edit(const Patch& patch)
{
    m_config = m_config.copyWith(QStringLiteral("custom"), patch);
    redraw();
}

// The record changes at once; the preview and the other controls take it up at the next redraw().
void ReceiptTemplateDesignerScreen::editText(const Patch& patch)
{
    m_config = m_config.copyWith(QStringLiteral("custom"), patch);
}

// The one path that refills the text fields while the column stands, as a preset brings its own
// texts.
void ReceiptTemplateDesignerScreen::applyPreset(const Config& preset)
{
    m_config = preset;
    fillTextFields();
    redraw();
}

void ReceiptTemplateDesignerScreen::fillTextFields()
{
    for (const auto& fill : m_textFills)
        fill(m_config);
}

void ReceiptTemplateDesignerScreen::redraw()
{
    for (const auto& draw : m_redraws)
        draw();
    m_preview->setConfig(m_config);
}

QCoro::Task<void> ReceiptTemplateDesignerScreen::saveTemplate(QPointer<ReceiptTemplateDesignerScreen> self)
{
    if (!self)
        co_return;
    PosState& state = self->m_state;
    // Copied before the wait, so edits made meanwhile are not part of this save. The screen may be
    // gone when the wait ends, hence the second look at self.
    const Config config = self->m_config;
    const bool saved = co_await state.devices().updateReceiptTemplate(config);
    if (!self || self->isDone())
        co_return;
    // A failed save leaves the dialog open with the edits still in the record.
    if (!saved) {
        ToastService::error(::tr(QStringLiteral("template_save_failed")));
        co_return;
    }
    ToastService::success(::tr(QStringLiteral("receipt_template_saved_success")));
    self->done(true);
}

QCoro::Task<void> ReceiptTemplateDesignerScreen::handleTestPrint(QPointer<ReceiptTemplateDesignerScreen> self)
{
    // A second press while a print is under way is dropped.
    if (!self || self->m_testPrintBusy)
        co_return;
    self->m_testPrintBusy = true;
    self->m_frame->setTestPrintBusy(true);
    self->redraw();
    PosState& state = self->m_state;
    // Later edits do not reach a print already under way.
    const Config config = self->m_config;
    bool printed = false;
    QString raised;
    try {
        printed = co_await state.devices().testPrintReceiptTemplate(config);
    } catch (const std::exception& error) {
        raised = QString::fromUtf8(error.what());
        // A text in raised is the mark that something was thrown, so an exception with an empty
        // message gets a word of its own.
        if (raised.isEmpty())
            raised = QStringLiteral("Exception");
    }
    if (!self || self->isDone())
        co_return;
    if (!raised.isEmpty())
        ToastService::error(ShownText::withDetail(::tr(QStringLiteral("test_print_failed")), raised));
    else if (printed)
        ToastService::success(::tr(QStringLiteral("printing_receipt")));
    else
        ToastService::error(::tr(QStringLiteral("test_print_failed")));
    self->m_testPrintBusy = false;
    self->m_frame->setTestPrintBusy(false);
    self->redraw();
}

// Ends like the back button: the edits are dropped without a question.
bool ReceiptTemplateDesignerScreen::rejectByKey()
{
    done(false);
    return true;
}
