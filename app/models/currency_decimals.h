#pragma once

// Decimals of the active base currency: 2 for a dollar base, 0 for a riel base. Set by the
// settings load and the store-profile step; line discounts round to it. Event-loop thread only.
extern int activeDecimalPlaces;
