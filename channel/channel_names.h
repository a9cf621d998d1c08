#pragma once

// Names of the native channels, the same text in the app library and the host program.
struct ChannelNames {
    // Printing to spooler printers and serial ports, the printer list, minimising the window.
    static constexpr const char* printer = "kirralo.pos/h10_printer";
};
