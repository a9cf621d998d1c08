#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the terminal asks of the display before the application object exists.
// On X, the terminal's screen changes in small pieces many times a second (each frame of a
// product flying to the cart, a cart row). Through shared memory, the backing store waits for the
// server to finish reading a piece before it may paint over it again: a round trip to the server
// every frame. Sent over the connection instead, a small piece costs no wait; a whole new screen
// costs a copy of a few megabytes, which the cashier does not notice. Whoever starts the terminal
// may still decide otherwise by setting the variable.
inline void prepareDisplay()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
