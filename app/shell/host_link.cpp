/*
 * Holds one process-wide messenger pointer, null until set and not owned.
 */
#include "shell/host_link.h"

namespace {
Messenger* g_messenger = nullptr;
} // namespace

Messenger* HostLink::messenger() { return g_messenger; }

void HostLink::setMessenger(Messenger* messenger) { g_messenger = messenger; }
