/*
 * Wraps the given client in an order-write client, returned by value.
 */
#include "order_writes.h"

OrderWriteClient orderWritesForTests(ApiService& api) { return OrderWriteClient(api); }
