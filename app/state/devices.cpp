/*
 * The state becomes the QObject parent and so owns this object.
 */
#include "state/devices.h"

#include "state/pos_state.h"

Devices::Devices(PosState& state) : QObject(&state), m_state(state) { }
