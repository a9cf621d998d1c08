// The layout and printer location records on arbitrary JSON text: the stored-text readers never
// throw, and a record that was read writes and reads back.
#include "fuzz_support.h"

#include "printing/kitchen_order_template_config.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_template_config.h"
#include "printing/record_json.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)ReceiptTemplateConfig::fromJsonString(text);
    (void)KitchenOrderTemplateConfig::fromJsonString(text);

    const auto json = fuzz::parseJson(data, size);
    if (!json)
        return 0;
    fuzz::readAndReadBack<ReceiptTemplateConfig, RecordTypeError>(*json);
    fuzz::readAndReadBack<KitchenOrderTemplateConfig, RecordTypeError>(*json);
    fuzz::readAndReadBack<PrinterLocationConfig, RecordTypeError>(*json);
    try {
        const QList<PrinterLocationConfig> list = PrinterLocationConfig::listFromJson(*json);
        (void)PrinterLocationConfig::listFromJson(PrinterLocationConfig::listToJson(list));
    } catch (const RecordTypeError&) { }
    return 0;
}
