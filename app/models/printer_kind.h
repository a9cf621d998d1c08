#pragma once

#include "models/domain_word.h"

// How a printer location's printer is reached: its `connectionType`. "USB/SERIAL" and "NETWORK"
// are the Label Printer's names for the serial and network kinds; stored settings may still hold
// "H10", the built-in printer's old name. Unknown texts are kept as they are by the location and
// print nowhere.
enum class PrinterKind {
    none,
    h10,
    builtIn58mm,
    builtIn80mm,
    network80mm,
    bluetooth58mm,
    bluetooth80mm,
    usbSerial,
    network,
};

template <>
struct DomainWord<PrinterKind> {
    static constexpr std::array<std::pair<PrinterKind, std::string_view>, 9> texts{{
        {PrinterKind::none, "None"},
        {PrinterKind::h10, "H10"},
        {PrinterKind::builtIn58mm, "Built-In POS 58mm"},
        {PrinterKind::builtIn80mm, "Built-In POS 80mm"},
        {PrinterKind::network80mm, "Network POS 80mm"},
        {PrinterKind::bluetooth58mm, "Bluetooth Printer 58mm"},
        {PrinterKind::bluetooth80mm, "Bluetooth Printer 80mm"},
        {PrinterKind::usbSerial, "USB/SERIAL"},
        {PrinterKind::network, "NETWORK"},
    }};
};
