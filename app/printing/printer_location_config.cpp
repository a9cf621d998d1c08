/*
 * Converts printer locations to and from JSON, makes edited copies of them, and answers which
 * entry and which paper width apply. Reading and writing a single location both go through one
 * field table, and the list functions apply them element by element. The resolve functions search
 * a list by name and fall back to a default entry built on the spot, so callers get a usable value
 * even from an empty list. Nothing here keeps state between calls: results are returned by value
 * and the lists passed in stay unchanged.
 */
#include "printing/printer_location_config.h"

#include "models/paper_width.h"
#include "printing/record_json.h"

namespace {
using P = PrinterLocationConfig;
using F = RecordField<P>;

// Both fromJson and toJson walk this table, so a new member without a row here is neither read nor
// saved. The array size must grow with the rows.
const std::array<F, 16> kFields{{
    {"locationName", F::text, &P::locationName},
    {"connectionType", F::word, storedWordAccess<&P::connectionType>()},
    {"ipAddress", F::text, &P::ipAddress},
    {"port", F::whole, &P::port},
    {"usbSerialPort", F::text, &P::usbSerialPort},
    {"bluetoothMacAddress", F::text, &P::bluetoothMacAddress},
    {"openCashOnPrintBill", F::truth, &P::openCashOnPrintBill},
    {"openCashOnPrintReceipt", F::truth, &P::openCashOnPrintReceipt},
    {"autoPrintAfterClickPaid", F::truth, &P::autoPrintAfterClickPaid},
    {"openSuccessfulPaymentDialogAfterDone", F::truth, &P::openSuccessfulPaymentDialogAfterDone},
    {"autoPrintOrderItemsOnPrintBill", F::truth, &P::autoPrintOrderItemsOnPrintBill},
    {"autoPrintOrderItemsOnPrintReceipt", F::truth, &P::autoPrintOrderItemsOnPrintReceipt},
    {"chunkSize", F::whole, &P::chunkSize},
    {"chunkDelay", F::whole, &P::chunkDelay},
    {"blankSpaceSize", F::whole, &P::blankSpaceSize},
    {"autoCut", F::truth, &P::autoCut},
}};

// The comparison is exact and case-sensitive; among duplicate names the earliest entry wins. The
// result is a copy, so editing it leaves the list as it was.
std::optional<PrinterLocationConfig> firstNamed(const QList<PrinterLocationConfig>& list, const QString& name)
{
    for (const auto& entry : list)
        if (entry.locationName == name)
            return entry;
    return std::nullopt;
}
} // namespace

PrinterLocationConfig PrinterLocationConfig::fromJson(const nlohmann::ordered_json& json)
{
    PrinterLocationConfig p;
    RecordJson::readFields(p, json, kFields);
    return p;
}

nlohmann::ordered_json PrinterLocationConfig::toJson() const { return RecordJson::writeFields(*this, kFields); }

PrinterLocationConfig PrinterLocationConfig::copyWith(const PrinterLocationPatch& p) const
{
    PrinterLocationConfig c = *this;
    // Only a patch member that holds a value is written. An empty string or false counts as a
    // value, so a patch can clear ipAddress or switch autoCut off. A new patch member needs its
    // own call below, or it is silently ignored.
    auto set = [](auto& field, const auto& value) {
        if (value)
            field = *value;
    };
    set(c.connectionType, p.connectionType);
    set(c.ipAddress, p.ipAddress);
    set(c.port, p.port);
    set(c.usbSerialPort, p.usbSerialPort);
    set(c.bluetoothMacAddress, p.bluetoothMacAddress);
    set(c.openCashOnPrintBill, p.openCashOnPrintBill);
    set(c.openCashOnPrintReceipt, p.openCashOnPrintReceipt);
    set(c.autoPrintAfterClickPaid, p.autoPrintAfterClickPaid);
    set(c.openSuccessfulPaymentDialogAfterDone, p.openSuccessfulPaymentDialogAfterDone);
    set(c.autoPrintOrderItemsOnPrintBill, p.autoPrintOrderItemsOnPrintBill);
    set(c.autoPrintOrderItemsOnPrintReceipt, p.autoPrintOrderItemsOnPrintReceipt);
    set(c.chunkSize, p.chunkSize);
    set(c.chunkDelay, p.chunkDelay);
    set(c.blankSpaceSize, p.blankSpaceSize);
    set(c.autoCut, p.autoCut);
    return c;
}

QList<PrinterLocationConfig> PrinterLocationConfig::listFromJson(const nlohmann::ordered_json& array)
{
    // Checked first because iterating over a JSON null would quietly give an empty list, and over
    // an object would visit its values.
    if (!array.is_array())
        throw RecordTypeError("(printer location list)", "an array");
    QList<PrinterLocationConfig> list;
    for (const auto& element : array)
        list.append(fromJson(element));
    return list;
}

nlohmann::ordered_json PrinterLocationConfig::listToJson(const QList<PrinterLocationConfig>& list)
{
    // Starts as an explicit array, since a default JSON value is null: an empty list must be
    // written as [] for listFromJson to accept it.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& entry : list)
        array.push_back(entry.toJson());
    return array;
}

bool PrinterLocationConfig::is58mmKind(const StoredWord<PrinterKind>& connectionType)
{
    // A known kind is decided by the switch alone, so h10 counts as 58 mm whatever its text says.
    if (const std::optional<PrinterKind> kind = connectionType.value()) {
        switch (*kind) {
        case PrinterKind::h10:
        case PrinterKind::builtIn58mm:
        case PrinterKind::bluetooth58mm: return true;
        case PrinterKind::none:
        case PrinterKind::builtIn80mm:
        case PrinterKind::network80mm:
        case PrinterKind::bluetooth80mm:
        case PrinterKind::usbSerial:
        case PrinterKind::network: return false;
        }
    }
    // By name, so that a kind this terminal does not know still gets a width: one that names the
    // 58 mm paper in its name prints on it.
    return connectionType.text().contains(toText(PaperWidth::mm58));
}

int PrinterLocationConfig::paperWidthDots(const StoredWord<PrinterKind>& connectionType)
{
    // RasterCanvas takes widths up to 384 as 58 mm paper, so this number also selects its narrow
    // layout.
    return is58mmKind(connectionType) ? 384 : 576;
}

PrinterLocationConfig PrinterLocationConfig::defaultCashierEntry(const StoredWord<PrinterKind>& printerConnectionType)
{
    PrinterLocationConfig p;
    p.locationName = QString::fromLatin1(cashierPrinterName);
    // Any kind other than h10, even another built-in one, gives none here.
    p.connectionType = printerConnectionType == PrinterKind::h10 ? PrinterKind::builtIn58mm : PrinterKind::none;
    return p;
}

PrinterLocationConfig PrinterLocationConfig::defaultLabelEntry()
{
    PrinterLocationConfig p;
    p.locationName = QString::fromLatin1(labelPrinterName);
    return p;
}

PrinterLocationConfig PrinterLocationConfig::resolveCashierPrinter(const QList<PrinterLocationConfig>& list,
                                                                   const StoredWord<PrinterKind>& printerConnectionType)
{
    // An entry found in the list wins even if its kind is none; printerConnectionType matters only
    // when no entry has the name.
    return firstNamed(list, QString::fromLatin1(cashierPrinterName))
        .value_or(defaultCashierEntry(printerConnectionType));
}

PrinterLocationConfig PrinterLocationConfig::resolveLabelPrinter(const QList<PrinterLocationConfig>& list)
{
    return firstNamed(list, QString::fromLatin1(labelPrinterName)).value_or(defaultLabelEntry());
}
