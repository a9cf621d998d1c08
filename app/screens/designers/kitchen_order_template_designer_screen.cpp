/*
 * Runs the full-screen editor of the kitchen ticket layout around one working copy of the record.
 * A change on the cards or a preset first updates that copy, then the cards, then the preview, so
 * both panes show the same record. Save and test print are coroutines that work on a copy of the
 * record taken at the press and check that the screen is still open before touching it again. The
 * result passed to done() is what open() hands to its caller.
 */
#include "screens/designers/kitchen_order_template_designer_screen.h"

#include "l10n/app_localizations.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/designer_frame.h"
#include "screens/designers/kitchen_designer_cards.h"
#include "screens/designers/kitchen_thermal_preview.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

KitchenOrderTemplateDesignerScreen::KitchenOrderTemplateDesignerScreen(PosState& state, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_config(state.settings().kitchenOrderTemplate)
{
    setObjectName(QStringLiteral("kitchenTemplateDesigner"));
    DesignerFrame::Setup setup;
    setup.objectPrefix = QStringLiteral("kitchenDesigner");
    setup.titleKey = QStringLiteral("kitchen_template_designer");
    setup.testPrintTipKey = QStringLiteral("test_print_kitchen");
    m_frame = new DesignerFrame(state, setup, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);

    m_preview = new KitchenThermalPreview(state);
    m_preview->setConfig(m_config);
    buildCards();
    // Both panes must exist by now: buildCards() has set m_cards, and the preview already carries
    // the working copy.
    m_frame->setPanes(m_cards, m_preview);

    connect(m_frame, &DesignerFrame::backPressed, this, [this] { done(false); });
    connect(m_frame, &DesignerFrame::restorePressed, this,
            [this] { applyPreset(KitchenOrderTemplateConfig::photoStyle()); });
    connect(m_frame, &DesignerFrame::savePressed, this, [this] { saveTemplate(); });
    connect(m_frame, &DesignerFrame::testPrintPressed, this, [this] { handleTestPrint(); });
    // The cards are drawn in the theme and language of their moment: a change of either draws
    // them again from the working copy.
    connect(&state, &PosState::changed, this, [this] {
        // The signal also comes for changes that matter nothing here; rebuilding on each would
        // throw away the text fields in use. Only a language or theme other than the one noted by
        // buildCards() gets past this line.
        if (m_state.settings().selectedLanguage == m_drawnLanguage && int(m_state.settings().isDarkMode) == m_drawnDark)
            return;
        m_preview->setConfig(m_config);
        // Taking the old cards out first keeps setWidget() from deleting them on the spot. They go
        // through deleteLater() instead, so a control of theirs that is still handling an event is
        // not destroyed under its own call.
        QWidget* old = m_frame->optionsScroll()->takeWidget();
        buildCards();
        m_frame->optionsScroll()->setWidget(m_cards);
        if (old)
            old->deleteLater();
    });
}

void KitchenOrderTemplateDesignerScreen::buildCards()
{
    // Noted at each build, as the changed handler compares against these two to decide whether the
    // cards are out of date.
    m_drawnLanguage = m_state.settings().selectedLanguage;
    m_drawnDark = int(m_state.settings().isDarkMode);
    m_cards = new KitchenDesignerCards(AppTheme::forMode(m_state.settings().isDarkMode));
    // The first fill runs before the callbacks are attached, so nothing it does can come back as
    // an edit and turn a preset's name into "custom".
    m_cards->show(m_config, true);
    m_cards->onEdit = [this](const KitchenOrderTemplatePatch& patch) { edit(patch); };
    m_cards->onPreset = [this](const KitchenOrderTemplateConfig& preset) { applyPreset(preset); };
}

void KitchenOrderTemplateDesignerScreen::edit(KitchenOrderTemplatePatch patch)
{
    patch.presetName = QStringLiteral("custom");
    m_config = m_config.copyWith(patch);
    // Marks and switches follow the merged record, but the texts are left alone: refilling the
    // field being typed in would disturb the typing.
    m_cards->show(m_config, false);
    m_preview->setConfig(m_config);
}

void KitchenOrderTemplateDesignerScreen::applyPreset(const KitchenOrderTemplateConfig& preset)
{
    // The record is taken whole, preset name included, and unlike edit() the text fields are
    // refilled, since their old texts belong to the replaced record.
    m_config = preset;
    m_cards->show(m_config, true);
    m_preview->setConfig(m_config);
}

QCoro::Task<void> KitchenOrderTemplateDesignerScreen::saveTemplate()
{
    // The screen can be closed or destroyed while the store is working. The guarded pointer turns
    // null on destruction, and isDone() covers a screen that was closed but still exists; in both
    // cases no message is shown and no member is touched.
    QPointer<KitchenOrderTemplateDesignerScreen> self(this);
    const KitchenOrderTemplateConfig config = m_config;
    const bool saved = co_await m_state.devices().updateKitchenOrderTemplate(config);
    if (!self || self->isDone())
        co_return;
    if (!saved) {
        // The store logged why; the edits stay for another try.
        ToastService::error(::tr(QStringLiteral("template_save_failed")));
        co_return;
    }
    ToastService::success(::tr(QStringLiteral("template_saved_success")));
    self->done(true);
}

QCoro::Task<void> KitchenOrderTemplateDesignerScreen::handleTestPrint()
{
    // One test print at a time: a second press returns here until the flag is cleared at the end
    // of the first.
    if (m_frame->isTestPrintBusy())
        co_return;
    QPointer<KitchenOrderTemplateDesignerScreen> self(this);
    m_frame->setTestPrintBusy(true);
    // The print keeps the layout of the moment of the press, whatever is edited meanwhile.
    const KitchenOrderTemplateConfig config = m_config;
    PosState& state = m_state;
    // Three outcomes are kept apart: empty when the call threw, with the reason in failure; true
    // when sent; false when it was refused without a reason to show.
    std::optional<bool> printed;
    QString failure;
    try {
        printed = co_await state.devices().testPrintKitchenTemplate(config);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || self->isDone())
        co_return;
    if (!printed)
        ToastService::error(ShownText::withDetail(::tr(QStringLiteral("kitchen_print_failed")), failure));
    else if (*printed)
        ToastService::success(::tr(QStringLiteral("sent_to_kitchen")));
    else
        ToastService::error(::tr(QStringLiteral("kitchen_print_failed")));
    // Reached after success and failure alike, so the button can be used again; a screen that has
    // been left returns earlier and needs no reset.
    self->m_frame->setTestPrintBusy(false);
}

QCoro::Task<bool> KitchenOrderTemplateDesignerScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    // The coroutine waits here until the screen closes. An invalid result counts as not saved,
    // just like the false from the back button.
    const QVariant result = co_await stack->openModal(new KitchenOrderTemplateDesignerScreen(state), false);
    co_return result.isValid() && result.toBool();
}

void KitchenOrderTemplateDesignerScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::kitchenDesigner,
                          QStringLiteral("drawerKitchenDesigner"),
                          AppIcons::Kind::restaurant,
                          QStringLiteral("kitchen_template_designer"),
                          false,
                          false,
                          QStringLiteral("manage_settings"),
                          {},
                          [](QWidget* anchor, PosState& state) -> QCoro::Task<void> {
                              // The drawer ignores the result.
                              co_await KitchenOrderTemplateDesignerScreen::open(anchor, state);
                          }});
}

bool KitchenOrderTemplateDesignerScreen::rejectByKey()
{
    // The working copy is dropped without a question, and the caller of open() gets false.
    done(false);
    return true;
}
