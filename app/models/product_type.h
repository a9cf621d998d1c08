#pragma once

// What a product is made of, as the back office numbers it ("type"; the texts "unitconverted"
// and "bom" read as 1 and 2). A number outside the list is kept as it came.
enum class ProductType : int { plain = 0, unitConverted = 1, billOfMaterials = 2 };
