#include "state/pos_state.h"

#include "models/money_format.h"
#include "models/money_rounding.h"
#include "state/terminal_settings.h"

double PosState::roundToBaseCurrency(double value) const { return roundMoney(value, money().decimals()); }
