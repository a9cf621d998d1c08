/*
 * Builds product and size records as JSON from plain arithmetic, so the same arguments give the
 * same list each time. product() lays a seed's values over a full record of defaults, and
 * generatedProducts() derives each seed from the loop index by remainders of different periods.
 * sizesOf() then reads such a list and prices sizes for the products flagged isMultiSize.
 */
#include "menu_seed.h"

#include <cstdio>
#include <string>

namespace menu_seed {

Json productDefaults()
{
    return Json{{"id", 0},
                {"categoryId", 0},
                {"name", ""},
                {"sku", ""},
                {"barcode", ""},
                {"price", 0.0},
                {"stockQuantity", 0},
                {"imageUrl", ""},
                {"printerLocation", nullptr},
                {"trackStock", false},
                {"trackingUnit", "pcs"},
                {"description", ""},
                {"wholesalePrice", 0.0},
                {"costPrice", 0.0},
                {"isActive", true},
                {"saleUnit", "pcs"},
                {"purchasingUnit", "pcs"},
                {"lowStockThreshold", 0},
                {"type", 0},
                {"isCompositeItem", false},
                {"isMultiSize", false},
                {"bomItems", Json::array()},
                {"trackingType", 0},
                {"requiresExpiration", false},
                {"expirationAlertDays", 30}};
}

// Overwrites keys that productDefaults() already holds, so the ordered JSON keeps the field order
// given there. The text is copied into the record, so callers may pass short-lived buffers; name,
// sku and barcode must not be null.
Json product(const ProductSeed& p)
{
    Json json = productDefaults();
    json["id"] = p.id;
    json["categoryId"] = p.categoryId;
    json["name"] = p.name;
    json["sku"] = p.sku;
    json["barcode"] = p.barcode;
    json["price"] = p.price;
    json["imageUrl"] = "/images/demo-product-" + std::to_string(p.id) + ".png";
    // Without a station the default's JSON null stays; assigning a null char pointer would try to
    // build a string from it.
    if (p.printerLocation)
        json["printerLocation"] = p.printerLocation;
    json["isMultiSize"] = p.multiSize;
    return json;
}

namespace {
const char* const kDishes[][2] = {
    {"Iced Latte", "ឡាតេទឹកកក"},
    {"Jasmine Green Tea", "តែបៃតងម្លិះ"},
    {"Butter Croissant", "នំក្រូសង់ប៊ឺ"},
    {"Chicken Fried Rice", "បាយឆាសាច់មាន់"},
    {"Kuy Teav", "គុយទាវ"},
    {"Beef Lok Lak", "ឡុកឡាក់សាច់គោ"},
    {"Mango Smoothie", "ទឹកក្រឡុកស្វាយ"},
    {"Num Pang Pâté", "នំបុ័ងប៉ាតេ"},
    {"Fish Amok", "អាម៉ុកត្រី"},
    {"Coconut Shake", "ទឹកក្រឡុកដូង"},
    {"Thai Milk Tea", "តែទឹកដោះគោថៃ"},
    {"Ground Coffee 250 g", "កាហ្វេកិន"},
};
const char* const kVariants[] = {"Classic", "House", "Special", "Family", "Spicy", "Light", "Deluxe", "Mini"};
const char* const kStations[] = {"Bar", "Kitchen", nullptr};
} // namespace

// categories must be at least 1 when count is above 0, since it is a divisor; a count of 0 or less
// gives an empty array.
Json generatedProducts(int firstId, int count, int categories)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        const auto& dish = kDishes[i % 12];
        // The variant moves on after each run of 12 dishes, so pairs repeat after 96 products and
        // the id tells them apart: with firstId 1, i = 13 gives "House Jasmine Green Tea" and
        // "#14".
        const std::string name =
            std::string(kVariants[(i / 12) % 8]) + " " + dish[0] + " " + dish[1] + " #" + std::to_string(id);
        char sku[16];
        std::snprintf(sku, sizeof sku, "GEN-%06d", id);
        char barcode[16];
        std::snprintf(barcode, sizeof barcode, "885%010d", id);
        const std::string ean = i % 3 == 0 ? std::string() : std::string(barcode);
        Json p = product({id, 1 + i % categories, name.c_str(), sku, ean.c_str(), 1.0 + 0.25 * (i % 37),
                          kStations[i % 3], i % 10 == 0});
        p["description"] = std::string("Made to order with ") + dish[0] + ", served " + (i % 2 ? "hot" : "cold") + ". "
            + dish[1] + " ធ្វើស្រស់ៗរៀងរាល់ថ្ងៃ";
        p["costPrice"] = 0.4 + 0.1 * (i % 11);
        p["wholesalePrice"] = 0.8 + 0.2 * (i % 7);
        if (i % 25 == 0) {
            p["trackStock"] = true;
            // As i is a multiple of 25 here, the stock is 50, 75, 100 or 125.
            p["stockQuantity"] = 50 + i % 100;
            p["lowStockThreshold"] = 5;
        }
        list.push_back(std::move(p));
    }
    return list;
}

Json sizesOf(const Json& products, int firstId)
{
    static const struct {
        const char* name;
        double extra;
    } kSizes[] = {{"Small", 0.0}, {"Regular", 0.5}, {"Large", 1.0}};
    Json list = Json::array();
    // Ids run on across products and go out as text, while productId stays a number.
    int id = firstId;
    for (const auto& p : products) {
        if (!p.value("isMultiSize", false))
            continue;
        const int productId = p["id"].get<int>();
        const double price = p["price"].get<double>();
        // Every other product offers only two sizes, as a real menu mixes them.
        const int first = productId % 2 ? 0 : 1;
        // An odd id at price 3.50 gives Small 3.50, Regular 4.00 and Large 4.50; an even one skips
        // Small.
        for (int i = first; i < 3; ++i)
            list.push_back(Json{{"id", std::to_string(id++)},
                                {"productId", productId},
                                {"name", kSizes[i].name},
                                {"price", price + kSizes[i].extra}});
    }
    return list;
}
} // namespace menu_seed
