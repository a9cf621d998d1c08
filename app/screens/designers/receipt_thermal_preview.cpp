/*
 * Turns a receipt layout record into a page by asking Devices for the sample receipt and rendering
 * it at the record's paper width; construction and later edits both go through setConfig(), so
 * record and page change together.
 */
#include "screens/designers/receipt_thermal_preview.h"

#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"

ReceiptThermalPreview::ReceiptThermalPreview(const PosState& state, QWidget* parent)
    : PaperPreview(parent), m_state(state)
{
    setObjectName(QStringLiteral("receiptThermalPreview"));
    setConfig(m_config);
}

void ReceiptThermalPreview::setConfig(const ReceiptTemplateConfig& config)
{
    m_config = config;
    showPage(pageFor(m_state, m_config));
}

PaperPreview::Page ReceiptThermalPreview::pageFor(const PosState& state, const ReceiptTemplateConfig& config)
{
    return printedDocument(state.devices().layoutSampleReceipt(config), config.paperWidth, true,
                           PrintContexts::render(state));
}
