#pragma once

#include <QLoggingCategory>

// The one logging path: every area logs through its category, and the message handler these
// categories install (at their first use) feeds LogService.
//
//   qCInfo / qCWarning / qCCritical: an entry of the in-memory log (info, warn, error), echoed
//                                    to the console as "[LEVEL] message", like LogService.
//   qCDebug:                         a console line only, as written; it never reaches the
//                                    in-memory log (diagnostics the log viewer must not show).
//
// Write one text per message with .noquote(), e.g. `qCDebug(lcHub).noquote() << line;`.
// Messages of other categories (Qt's own) go to the handler that was installed before.
// QT_LOGGING_RULES switches areas off as usual, e.g. "kirralo.hub.debug=false".
const QLoggingCategory& lcApi();          // kirralo.api: the back-office client
const QLoggingCategory& lcHub();          // kirralo.hub: the live-update hub
const QLoggingCategory& lcPrint();        // kirralo.print: rendering, routing, transports, drawer
const QLoggingCategory& lcState();        // kirralo.state: the store and its parts
const QLoggingCategory& lcUi();           // kirralo.ui: screens and the root view
const QLoggingCategory& lcConnectivity(); // kirralo.connectivity: the online watch
const QLoggingCategory& lcShell();        // kirralo.shell: settings, caches, start-up
const QLoggingCategory& lcNet();          // kirralo.net: downloads outside the back-office client (pictures)
const QLoggingCategory& lcInput();        // kirralo.input: card readers and keyboard-wedge scanners

namespace LogCategories {
// Installs the handler once; the categories call it themselves, so nobody has to.
void installHandler();
} // namespace LogCategories
