#include "state/pos_state.h"

#include "models/money_format.h"
#include "models/money_rounding.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

// Asked many times per cart change: reads the decimals without copying the money formats.
double PosState::roundToBaseCurrency(double value) const
{
    return roundMoney(value, m_profile->baseFormat.decimalPlaces);
}
