// The order readers on arbitrary JSON text: the order header fields through OrderJson's lenient
// and strict readers, and "orderItems" through the active order's line reading against a small
// catalogue (a product with a size, so that lines resolve all three ways). Lines are read or
// refused as a wrong kind (RecordError) or as no sale (OrderJson::NotASale); nothing else.
#include "fuzz_support.h"

#include "models/record_error.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/order_json.h"
#include "state/pos_state.h"

#include <QCoreApplication>

namespace {
PosState* state = nullptr;

void readHeader(const fuzz::Json& order)
{
    for (const char* key : {"id", "status", "discountType", "discountValue", "customerId", "loyaltyPointsRedeemed",
                            "serviceType", "passCode", "tableId"}) {
        (void)OrderJson::wholeOf(order, key);
        (void)OrderJson::textOf(order, key);
        try {
            (void)OrderJson::wholeOrNone(order, key);
        } catch (const RecordError&) { }
        try {
            (void)OrderJson::numberOr(order, key, 0);
        } catch (const RecordError&) { }
        try {
            (void)OrderJson::textOrNone(order, key);
        } catch (const RecordError&) { }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    state = new PosState();
    Product coffee;
    coffee.id = 1;
    coffee.name = QStringLiteral("Iced Coffee");
    coffee.price = 2.5;
    state->catalogue().products = {coffee};
    ProductSize large;
    large.id = QStringLiteral("L");
    large.productId = 1;
    large.sizeProductId = 101;
    state->catalogue().productSizes = {large};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto json = fuzz::parseJson(data, size);
    if (!json || !json->is_object())
        return 0;
    readHeader(*json);
    const auto rows = json->find("orderItems");
    try {
        (void)state->order().readOrderLines(rows != json->end() ? *rows : fuzz::Json());
    } catch (const RecordError&) {
    } catch (const OrderJson::NotASale&) {
        // An order no till can sell (a negative quantity, too many rows) is refused as it is read.
    }
    return 0;
}
