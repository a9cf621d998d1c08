#pragma once

#include "models/printer_kind.h"
#include "models/stored_word.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The fields copyWith may change; a copy always keeps locationName.
// Every member starts empty ({}), so a patch names only the fields it sets.
struct PrinterLocationPatch {
    std::optional<StoredWord<PrinterKind>> connectionType{};
    std::optional<QString> ipAddress{};
    std::optional<qint64> port{};
    std::optional<QString> usbSerialPort{}, bluetoothMacAddress{};
    std::optional<bool> openCashOnPrintBill{}, openCashOnPrintReceipt{}, autoPrintAfterClickPaid{},
        openSuccessfulPaymentDialogAfterDone{}, autoPrintOrderItemsOnPrintBill{}, autoPrintOrderItemsOnPrintReceipt{};
    std::optional<qint64> chunkSize{}, chunkDelay{}, blankSpaceSize{};
    std::optional<bool> autoCut{};
};

// A named place documents print at, how its printer is reached and the behaviours that belong
// to it. "Cashier Printer" and "Label Printer" are fixed names; any other name is a kitchen
// station. A value: holders replace it, copyWith makes edited copies. Member defaults are the
// reader's defaults for a missing or null key.
struct PrinterLocationConfig {
    static constexpr const char* cashierPrinterName = "Cashier Printer";
    static constexpr const char* labelPrinterName = "Label Printer";

    QString locationName;
    StoredWord<PrinterKind> connectionType = PrinterKind::none; // an unknown word is kept as it came
    QString ipAddress;
    qint64 port = 9100;
    QString usbSerialPort;
    QString bluetoothMacAddress;
    bool openCashOnPrintBill = false;
    bool openCashOnPrintReceipt = true;
    bool autoPrintAfterClickPaid = true;
    bool openSuccessfulPaymentDialogAfterDone = true;
    bool autoPrintOrderItemsOnPrintBill = true;
    bool autoPrintOrderItemsOnPrintReceipt = true;
    qint64 chunkSize = 256;
    qint64 chunkDelay = 12;
    qint64 blankSpaceSize = 0;
    bool autoCut = false;

    bool operator==(const PrinterLocationConfig&) const = default;

    // Throws RecordTypeError on a value of the wrong type (whole numbers must be JSON integers).
    static PrinterLocationConfig fromJson(const nlohmann::ordered_json& json);
    // All sixteen keys in field order.
    nlohmann::ordered_json toJson() const;
    PrinterLocationConfig copyWith(const PrinterLocationPatch& patch = {}) const;

    // The stored list: a JSON array of toJson objects. Throws RecordTypeError when the value is
    // not an array or an element is not a valid object.
    static QList<PrinterLocationConfig> listFromJson(const nlohmann::ordered_json& array);
    static nlohmann::ordered_json listToJson(const QList<PrinterLocationConfig>& list);

    // The kind `connectionType` names; std::nullopt for a word no kind has (it prints nowhere).
    std::optional<PrinterKind> kind() const { return connectionType.value(); }

    // The built-in printer's old name and every kind whose name holds "58mm" (an unknown one too)
    // print 384 dots wide; all others 576.
    static bool is58mmKind(const StoredWord<PrinterKind>& connectionType);
    static int paperWidthDots(const StoredWord<PrinterKind>& connectionType);
    bool is58mm() const { return is58mmKind(connectionType); }
    int paperWidthDots() const { return paperWidthDots(connectionType); }

    // The first entry named exactly "Cashier Printer", else a fresh default entry (never added to
    // the list): kind "Built-In POS 58mm" while printerConnectionType is PrinterKind::h10, else
    // "None".
    static PrinterLocationConfig resolveCashierPrinter(const QList<PrinterLocationConfig>& list,
                                                       const StoredWord<PrinterKind>& printerConnectionType);
    // The first entry named exactly "Label Printer", else a default entry of kind "None".
    static PrinterLocationConfig resolveLabelPrinter(const QList<PrinterLocationConfig>& list);
    static PrinterLocationConfig defaultCashierEntry(const StoredWord<PrinterKind>& printerConnectionType);
    static PrinterLocationConfig defaultLabelEntry();
};
