/*
 * Turns a layout record into the sample ticket's picture and shows it anew on every setConfig().
 */
#include "screens/designers/kitchen_thermal_preview.h"

#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"

KitchenThermalPreview::KitchenThermalPreview(const PosState& state, QWidget* parent)
    : PaperPreview(parent), m_state(state)
{
    setObjectName(QStringLiteral("kitchenThermalPreview"));
    // Draws the default record at once, so there is a page even before the first record is handed
    // in.
    setConfig(m_config);
}

void KitchenThermalPreview::setConfig(const KitchenOrderTemplateConfig& config)
{
    m_config = config;
    showPage(pageFor(m_state, m_config));
}

// Needs no widget, only a state and a record; the paper width in the record also sets the strip's
// width.
PaperPreview::Page KitchenThermalPreview::pageFor(const PosState& state, const KitchenOrderTemplateConfig& config)
{
    return printedDocument(state.devices().layoutSampleKitchenTicket(config), config.paperWidth, false,
                           PrintContexts::render(state));
}
