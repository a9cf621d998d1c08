#include "models/currency_decimals.h"

// A dollar base until the store profile says otherwise.
int activeDecimalPlaces = 2;
