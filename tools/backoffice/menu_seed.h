#pragma once

#include <nlohmann/json.hpp>

// Products as the back office sends them in its product lists: every field of a product record,
// names in English and Khmer. Shared by the demo tenant and the benchmarks, which need menus of
// any length that look like a real one.
namespace menu_seed {
using Json = nlohmann::ordered_json;

struct ProductSeed {
    int id;
    int categoryId;
    const char* name;
    const char* sku;
    const char* barcode;
    double price;
    const char* printerLocation; // nullptr: no kitchen station
    bool multiSize = false;
};

// A product record with every field empty, as a new product starts.
Json productDefaults();
Json product(const ProductSeed& p);

// `count` products with ids from firstId on, spread over the categories 1 to categories: names,
// SKUs, barcodes, descriptions and prices of the lengths a café or shop menu has.
Json generatedProducts(int firstId, int count, int categories);

// The sizes of every product in `products` marked as having sizes (two or three each, priced
// from the product's own price), with ids from firstId on, as GET /sizes lists them.
Json sizesOf(const Json& products, int firstId);
} // namespace menu_seed
