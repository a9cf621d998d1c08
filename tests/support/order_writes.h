#pragma once

#include "services/order_write_client.h"

// The client's order writes for tests, which the application reaches only through its
// pending-writes door: orders set up, changed or voided at the stand-in as another till or the
// back office would, and the client's own requests checked. The test support library alone defines
// it, so no program of the application can link a call of it.
OrderWriteClient orderWritesForTests(ApiService& api);
