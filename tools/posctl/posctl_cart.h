#pragma once

#include <nlohmann/json.hpp>

class PosState;

// A cart given as JSON (the store's currency and tax, the order discount, the lines with their
// products, a customer), as `posctl money price` and `posctl cart push` read it.
void loadCart(PosState& state, const nlohmann::ordered_json& cart);
