#include "screens/designers/kitchen_thermal_preview.h"

#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"

KitchenThermalPreview::KitchenThermalPreview(const PosState& state, QWidget* parent)
    : PaperPreview(parent), m_state(state)
{
    setObjectName(QStringLiteral("kitchenThermalPreview"));
    setConfig(m_config);
}

void KitchenThermalPreview::setConfig(const KitchenOrderTemplateConfig& config)
{
    m_config = config;
    showPage(pageFor(m_state, m_config));
}

ReceiptData KitchenThermalPreview::sampleDocument(const PosState& state, const KitchenOrderTemplateConfig& config)
{
    ReceiptData document = state.devices().layoutSampleKitchenTicket(config);
    if (ReceiptDataReader::text(document, "storeName").isEmpty())
        document["storeName"] = "KIRRALO CAFE";
    document["customerName"] = "Sok Dara";
    document["customerPhone"] = "012 345 678";
    ReceiptData& items = document["receiptItems"];
    if (items.is_array() && items.size() == 2) {
        items[0]["modifiers"] = ReceiptData::array({"ពងទាចៀន (Fried Egg)"});
        items[0]["comment"] = "មិនដាក់ខ្ទឹមបារាំង (No onion)";
        items[1]["modifiers"] = ReceiptData::array({"បាយថែម (Extra Rice)"});
    }
    return document;
}

PaperPreview::Page KitchenThermalPreview::pageFor(const PosState& state, const KitchenOrderTemplateConfig& config)
{
    return printedDocument(sampleDocument(state, config), config.paperWidth, false, PrintContexts::render(state));
}
