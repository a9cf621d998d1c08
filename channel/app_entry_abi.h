#pragma once

// The one function the host looks up in the app library. Kept to plain C types plus the
// messenger interface, which both sides build from the same header.
class Messenger;
class QWidget;

struct KirraloAppStart {
    int argc;                 // arguments after the program name
    const char* const* argv;  // UTF-8
    const char* initialRoute; // the platform's initial route, "/" when none
    Messenger* messenger;     // owned by the host, lives as long as the process
};

#define KIRRALO_APP_ENTRY_SYMBOL "kirralo_app_main"
using KirraloAppEntry = QWidget* (*)(const KirraloAppStart* start);
