#pragma once

// Adds the drawer's sales-history and shift-history rows (once per process).
void registerHistoryDrawerEntries();
