#pragma once

// How a product's stock is tracked, as the back office numbers it ("trackingType"; the texts
// "batchlot" and "serialized" read as 1 and 2). A number outside the list is kept as it came:
// it names no tracking this terminal acts on.
enum class TrackingType : int { none = 0, batchLot = 1, serialized = 2 };
