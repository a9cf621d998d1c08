#include "screens/sale/pos_screen.h"

#include "state/checkout/customer_display_feed.h"

// The customer display follows the store from the moment the sale screen opens; a display that
// starts later is picked up by the channel's own retries.
void PosScreen::startCustomerDisplay()
{
    m_customerDisplay = new CustomerDisplayFeed(m_state, nullptr, this);
    m_customerDisplay->start();
}
