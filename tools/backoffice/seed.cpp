/*
 * Builds the complete starting data of a demo shop as one Json object, with a key for each list or
 * settings block that the routes read. Small helpers give rows of one kind the same shape, and
 * Store::demoTenant fills them with fixed values and can extend the menu with generated products.
 * Rows refer to each other by id, and nextIds holds the first free number per kind, so a row added
 * by hand may need its counter raised and its references checked.
 */
#include "menu_seed.h"
#include "store.h"

// The demo tenant: a café in Phnom Penh with two branches. Prices are in dollars; the riel rate
// is 4100. Names carry English and Khmer so that both scripts show on screen and on paper.

namespace {
using menu_seed::ProductSeed;

// The picture path follows from the id: category 1 gets "/images/demo-category-1.png". A changed
// id therefore needs a matching picture name.
Json category(int id, const char* name, int order)
{
    return Json{{"id", id},
                {"name", name},
                {"imageUrl", "/images/demo-category-" + std::to_string(id) + ".png"},
                {"isActive", true},
                {"parentCategoryId", nullptr},
                {"displayOrder", order},
                {"branchIds", Json::array()}};
}

// Ids of options and groups are written as text, so 11 is stored as "11". The groupId given here
// must be that of the group the option is placed in, since nothing checks it.
Json option(int id, int groupId, const char* name, double price)
{
    return Json{{"id", std::to_string(id)},
                {"productModifierGroupId", std::to_string(groupId)},
                {"name", name},
                {"price", price}};
}

// Ties a modifier group to categories, not to single products: productId is 0 and the product list
// stays empty. The category ids remain numbers although the group's own id is text. Both Json
// arguments are taken by value and moved into the row.
Json group(int id, const char* name, const char* type, Json categories, Json options)
{
    return Json{{"id", std::to_string(id)},
                {"productId", 0},
                {"name", name},
                {"type", type},
                {"scope", "Category"},
                {"targetCategoryIds", std::move(categories)},
                {"targetProductIds", Json::array()},
                {"options", std::move(options)}};
}

// The size has a text id but a numeric productId, which has to equal the numeric id of its
// product.
Json size(int id, int productId, const char* name, double price)
{
    return Json{{"id", std::to_string(id)}, {"productId", productId}, {"name", name}, {"price", price}};
}

// The id doubles as displayOrder, so tenders show in the order of their numbers. A null branchId
// makes the tender available to all branches in the tender route.
Json tender(int id, const char* name, const char* code, const char* type, const char* icon, const char* color,
            bool drawer)
{
    return Json{{"id", id},
                {"name", name},
                {"code", code},
                {"type", type},
                {"icon", icon},
                {"colorHex", color},
                {"openCashDrawer", drawer},
                {"requireReference", false},
                {"isActive", true},
                {"displayOrder", id},
                {"isSystem", true},
                {"branchId", nullptr},
                {"note", nullptr},
                {"accountNumber", nullptr},
                {"accountName", nullptr},
                {"qrImagePath", nullptr}};
}

// The card serial is a Json argument so that it can be text or null; an employee without a card
// passes nullptr. The row also holds pin, username and roles, which sign-in reads with lookups
// that need the last two keys to exist.
Json employee(int id, const char* first, const char* last, const char* username, const char* pin, const char* role,
              const char* code, const char* position, Json rfid)
{
    return Json{{"id", id},
                {"firstName", first},
                {"lastName", last},
                {"employeeCode", code},
                {"position", position},
                {"department", "Front of house"},
                {"phoneNumber", nullptr},
                {"email", nullptr},
                {"hireDate", "2024-03-01"},
                {"status", "Active"},
                {"rfidSerialNumber", rfid},
                {"notes", nullptr},
                {"username", username},
                {"pin", pin},
                {"roles", Json::array({role})}};
}

// The stored status is just a starting value: the floors route works out a new one from the open
// orders for each reply.
Json table(int id, int floorId, const char* name)
{
    return Json{{"id", id}, {"floorId", floorId}, {"name", name}, {"status", "Available"}};
}
} // namespace

// Fills a local object and returns it, without reading or changing any member. menuProducts is the
// wanted size of the menu; a value of 25 or less, zero and negatives included, leaves the 25
// products written out below.
Json Store::demoTenant(int menuProducts)
{
    Json d = Json::object();
    // Each counter must lie above the ids used below: customers end at 3, so the next is 4, and
    // products end at 25, so the next is 26. Sizes and options leave a gap, with sizes ending at 9
    // and counting on from 20, and options ending at 33 and counting on from 40. Too low a number
    // would give a new row an id already in use.
    d["nextIds"] =
        Json{{"order", 1},         {"customer", 4},        {"membershipCard", 2}, {"membershipTransaction", 2},
             {"shift", 1},         {"product", 26},        {"category", 7},       {"size", 20},
             {"modifierGroup", 4}, {"modifierOption", 40}, {"bomItem", 1},        {"notification", 3},
             {"image", 1},         {"attendance", 1}};
    // A braced list whose entries are all pairs starting with a string becomes a Json object, so
    // this is an object with one key and not a nested array.
    d["tenant"] = Json{{"name", "Mekong Bean Café"}};
    // Json::array is spelled out so that the single client still ends up inside a list.
    d["clients"] = Json::array(
        {Json{{"clientCode", "DEMO"}, {"clientIndex", 0}, {"name", "Mekong Bean Café"}, {"isActive", true}}});
    d["branches"] =
        Json::array({Json{{"id", 1}, {"name", "Riverside សាខាមាត់ទន្លេ"}, {"address", "Sisowath Quay, Phnom Penh"}},
                     Json{{"id", 2}, {"name", "BKK1 សាខាបឹងកេងកង"}, {"address", "St. 278, Phnom Penh"}}});

    // The ids 1 to 6 are what the products, modifier groups and promotion below refer to.
    d["categories"] = Json::array({category(1, "Coffee កាហ្វេ", 1), category(2, "Tea តែ", 2),
                                   category(3, "Smoothies ទឹកក្រឡុក", 3), category(4, "Bakery នំ", 4),
                                   category(5, "Rice & Noodles បាយ និង មី", 5), category(6, "Merchandise ទំនិញ", 6)});

    // Rows must stay in id order without gaps, because the code below reaches them by position:
    // product 17 is at index 16. The second number is the category id. The four rows that end in
    // true, products 1, 3, 4 and 9, are the ones given entries in sizes. Where a row names Bar or
    // Kitchen, the name also appears in printerLocations.
    const ProductSeed products[] = {
        {1, 1, "Iced Latte ឡាតេទឹកកក", "COF-001", "8850000000011", 2.5, "Bar", true},
        {2, 1, "Hot Latte ឡាតេក្តៅ", "COF-002", "8850000000028", 2.25, "Bar"},
        {3, 1, "Cappuccino កាពូស៊ីណូ", "COF-003", "8850000000035", 2.5, "Bar", true},
        {4, 1, "Americano អាមេរិកាណូ", "COF-004", "8850000000042", 2.0, "Bar", true},
        {5, 1, "Khmer Iced Coffee កាហ្វេទឹកដោះគោទឹកកក", "COF-005", "8850000000059", 1.75, "Bar"},
        {6, 1, "Espresso អេសប្រេសូ", "COF-006", "", 1.5, "Bar"},
        {7, 1, "Mocha ម៉ូកា", "COF-007", "", 2.75, "Bar"},
        {8, 2, "Jasmine Green Tea តែបៃតងម្លិះ", "TEA-001", "", 1.5, "Bar"},
        {9, 2, "Thai Milk Tea តែទឹកដោះគោថៃ", "TEA-002", "", 2.0, "Bar", true},
        {10, 2, "Lemon Iced Tea តែក្រូចឆ្មា", "TEA-003", "", 1.75, "Bar"},
        {11, 2, "Matcha Latte ម៉ាច់ឆាឡាតេ", "TEA-004", "", 2.75, "Bar"},
        {12, 3, "Mango Smoothie ទឹកក្រឡុកស្វាយ", "SMO-001", "", 2.5, "Bar"},
        {13, 3, "Passion Fruit Soda សូដាផាសិន", "SMO-002", "", 2.25, "Bar"},
        {14, 3, "Coconut Shake ទឹកក្រឡុកដូង", "SMO-003", "", 2.5, "Bar"},
        {15, 3, "Caramel Frappé ហ្វ្រាប៉េការ៉ាមែល", "SMO-004", "", 3.25, "Bar"},
        {16, 4, "Butter Croissant នំក្រូសង់ប៊ឺ", "BAK-001", "", 1.8, nullptr},
        {17, 4, "Banana Cake នំចេក", "BAK-002", "", 1.5, nullptr},
        {18, 4, "Chocolate Muffin នំម៉ាហ្វីនសូកូឡា", "BAK-003", "", 1.75, nullptr},
        {19, 4, "Num Pang Pâté នំបុ័ងប៉ាតេ", "BAK-004", "", 2.0, "Kitchen"},
        {20, 5, "Bai Sach Chrouk បាយសាច់ជ្រូក", "FOO-001", "", 2.5, "Kitchen"},
        {21, 5, "Kuy Teav គុយទាវ", "FOO-002", "", 3.0, "Kitchen"},
        {22, 5, "Chicken Fried Rice បាយឆាសាច់មាន់", "FOO-003", "", 3.25, "Kitchen"},
        {23, 5, "Beef Lok Lak ឡុកឡាក់សាច់គោ", "FOO-004", "", 4.5, "Kitchen"},
        {24, 6, "Café Tumbler កែវទឹកម៉ាក", "MER-001", "8850000000240", 12.0, nullptr},
        {25, 6, "Ground Coffee 250 g កាហ្វេកិន", "MER-002", "8850000000257", 6.5, nullptr},
    };
    Json productList = Json::array();
    for (const auto& p : products)
        productList.push_back(menu_seed::product(p));
    // Two products without a picture, as a real menu has.
    productList[16]["imageUrl"] = "";
    // Position is id minus one, so index 24 is product 25, the ground coffee, and index 16 above
    // is product 17, the banana cake.
    productList[24]["imageUrl"] = "";
    // The tumbler is sold by serial number; the ground coffee is counted stock.
    productList[23]["trackStock"] = true;
    productList[23]["trackingType"] = 2;
    // Must agree with stockItems below, which holds three rows of quantity 1 for product 24.
    productList[23]["stockQuantity"] = 3;
    productList[24]["trackStock"] = true;
    // Counted as a plain number, so this product has no rows in stockItems.
    productList[24]["stockQuantity"] = 20;
    productList[24]["lowStockThreshold"] = 5;
    // Taken before the list grows; it later marks where the generated products begin.
    const int seeded = int(productList.size());
    if (menuProducts > seeded) {
        // Generated products follow on from the written ones: with menuProducts at 100, the start
        // id is 26 and 75 more are asked for.
        for (auto& p : menu_seed::generatedProducts(seeded + 1, menuProducts - seeded, 6))
            productList.push_back(std::move(p));
        // Moves the counter past the enlarged menu, to 101 for a menu of 100. Without this, a
        // product created later would take an id from the generated range.
        d["nextIds"]["product"] = menuProducts + 1;
    }
    // Copies the list instead of moving it, because the generated part is read again for the sizes
    // below.
    d["products"] = productList;

    // Each product's first size costs the same as the product itself, for example 2.5 for Iced
    // Latte, and the larger ones cost more. A price changed in one place needs the same change in
    // the other.
    d["sizes"] = Json::array({size(1, 1, "Small", 2.5), size(2, 1, "Medium", 2.9), size(3, 1, "Large", 3.3),
                              size(4, 3, "Small", 2.5), size(5, 3, "Large", 3.1), size(6, 4, "Regular", 2.0),
                              size(7, 4, "Large", 2.5), size(8, 9, "Regular", 2.0), size(9, 9, "Large", 2.5)});
    // Generated products marked as having sizes get theirs too, as the back office would list them.
    if (menuProducts > seeded) {
        // Builds a new array from the part of the list after the 25 written products, whose sizes
        // are already in place.
        const Json generated(productList.begin() + seeded, productList.end());
        // Starts at the same number as the size counter in nextIds, clear of the ids 1 to 9 used
        // above.
        int nextSize = 20;
        for (auto& s : menu_seed::sizesOf(generated, nextSize)) {
            // nextSize goes up once per row added, so the counter stored after the loop lies past
            // the rows just appended.
            d["sizes"].push_back(std::move(s));
            ++nextSize;
        }
        d["nextIds"]["size"] = nextSize;
    }

    // Option ids are built from the group: 11 to 14 belong to group 1, 21 and 22 to group 2, and
    // 31 to 33 to group 3. The categories decide where a group applies, so tea (2) gets sugar
    // level and toppings, while coffee (1) gets sugar level and extra shots.
    d["modifierGroups"] =
        Json::array({group(1, "Sugar Level កម្រិតស្ករ", "Required", Json::array({1, 2, 3}),
                           Json::array({option(11, 1, "0%", 0.0), option(12, 1, "30%", 0.0), option(13, 1, "50%", 0.0),
                                        option(14, 1, "100%", 0.0)})),
                     group(2, "Extra Shot បន្ថែមកាហ្វេ", "Optional", Json::array({1}),
                           Json::array({option(21, 2, "Extra Shot", 0.5), option(22, 2, "Double Shot", 0.9)})),
                     group(3, "Toppings គ្រឿងបន្ថែម", "Optional", Json::array({2, 3}),
                           Json::array({option(31, 3, "Pearl (Boba)", 0.5), option(32, 3, "Grass Jelly", 0.4),
                                        option(33, 3, "Cheese Foam", 0.75)}))});

    Json stock = Json::array();
    // One row per tumbler, with serial numbers TMB-0001 to TMB-0003. The fixed "TMB-000" prefix
    // gives four digits just while i stays below 10; a longer loop would need real padding.
    for (int i = 1; i <= 3; ++i) {
        stock.push_back(Json{{"id", i},
                             {"branchId", 1},
                             {"productId", 24},
                             {"serialNumber", "TMB-000" + std::to_string(i)},
                             {"lotBatchNumber", nullptr},
                             {"quantity", 1.0},
                             {"expirationDate", nullptr},
                             {"manufacturingDate", nullptr},
                             {"costPrice", 5.0},
                             {"status", 0},
                             {"purchaseOrderId", nullptr},
                             {"orderItemId", nullptr},
                             {"createdAt", "2025-01-10T02:00:00.000Z"},
                             {"createdBy", "admin"}});
    }
    d["stockItems"] = stock;

    // No abaApiUrl is set, which is why the settings route adds its own gateway values to the
    // reply. The exchange rate is riel per dollar: 2.50 dollars come to 10,250 riel, shown without
    // decimals because khrDecimalPlaces is 0.
    d["settings"] = Json{{"printerLocations", Json::array({"Kitchen", "Bar"})},
                         {"storeName", "Mekong Bean Café ហាងកាហ្វេមេគង្គ"},
                         {"storeAddress", "Sisowath Quay, Daun Penh, Phnom Penh"},
                         {"storePhone", "+855 12 345 678"},
                         {"receiptFooter", "អរគុណ! Thank you, see you again!"},
                         {"storeLogo", ""},
                         {"dineInWebOrderBaseUrl", "http://127.0.0.1/order"},
                         {"baseCurrency", "USD"},
                         {"exchangeRate", 4100.0},
                         {"currencySymbol", "$"},
                         {"currencyCode", "USD"},
                         {"decimalPlaces", 2},
                         {"currencyPosition", "Prefix"},
                         {"thousandSeparator", ","},
                         {"decimalSeparator", "."},
                         {"khrCurrencySymbol", "៛"},
                         {"usdCurrencySymbol", "$"},
                         {"usdCurrencyCode", "USD"},
                         {"usdCurrencyPosition", "Prefix"},
                         {"usdDecimalPlaces", 2},
                         {"usdThousandSeparator", ","},
                         {"usdDecimalSeparator", "."},
                         {"khrCurrencyCode", "KHR"},
                         {"khrCurrencyPosition", "Suffix"},
                         {"khrDecimalPlaces", 0},
                         {"khrThousandSeparator", ","},
                         {"khrDecimalSeparator", "."},
                         {"allowNegativeStock", false},
                         {"enableTax", false},
                         {"taxPercentage", 10.0},
                         {"taxType", "Exclusive"},
                         {"membershipRegistrationFee", 2.0},
                         {"enableLoyaltyPoints", true},
                         {"loyaltySpendThreshold", 10.0},
                         {"loyaltyPointsEarned", 1},
                         {"pointRedemptionRate", 0.1}};

    // Cash is the one tender here that opens the drawer.
    d["paymentMethods"] =
        Json::array({tender(1, "Cash", "CASH", "Cash", "wallet", "#10b981", true),
                     tender(2, "ABA KHQR", "KHQR", "QR", "qrcode", "#005f73", false),
                     tender(3, "Card", "CARD", "Card", "credit-card", "#1890ff", false),
                     tender(4, "Membership Card", "MEMBER", "MembershipCard", "idcard", "#722ed1", false)});

    // Each pair is the text of the note and its category. The position in this list gives both id
    // and displayOrder, so inserting a pair in the middle renumbers those after it.
    const char* presets[][2] = {{"Less Ice", "Beverage"},   {"No Ice", "Beverage"},  {"Less Sugar (50%)", "Sugar"},
                                {"No Sugar (0%)", "Sugar"}, {"Mild Spicy", "Spice"}, {"No Spicy", "Spice"},
                                {"Take Away", "General"},   {"No Onion", "General"}, {"Extra Sauce", "General"}};
    Json notePresets = Json::array();
    int presetId = 1;
    for (const auto& p : presets) {
        notePresets.push_back(
            Json{{"id", presetId}, {"text", p[0]}, {"category", p[1]}, {"displayOrder", presetId}, {"isActive", true}});
        ++presetId;
    }
    d["notePresets"] = notePresets;

    // Table ids run on across the floors, 1 to 6 and then 7 to 10, because the floors route
    // matches an order to a table by tableId alone. The floorId in each table repeats the id of
    // the floor around it. Both floors belong to branch 1, so a request for branch 2 gets an empty
    // list.
    d["floors"] = Json::array(
        {Json{{"id", 1},
              {"name", "Ground Floor ជាន់ផ្ទាល់ដី"},
              {"branchId", 1},
              {"tables",
               Json::array({table(1, 1, "T1"), table(2, 1, "T2"), table(3, 1, "T3"), table(4, 1, "T4"),
                            table(5, 1, "T5"), table(6, 1, "T6")})}},
         Json{{"id", 2},
              {"name", "Rooftop ដំបូល"},
              {"branchId", 1},
              {"tables", Json::array({table(7, 2, "R1"), table(8, 2, "R2"), table(9, 2, "R3"), table(10, 2, "R4")})}}});

    // Names category 1 and, on its own, product 12, a smoothie from category 3. The id is text and
    // has no counter in nextIds. Twenty percent off a price of 2.5 would be 2.0.
    d["promotions"] = Json::array({Json{{"id", "happy-hour"},
                                        {"name", "Happy Hour -20%"},
                                        {"isActive", true},
                                        {"startDate", "2025-01-01T00:00:00Z"},
                                        {"endDate", "2030-12-31T23:59:59Z"},
                                        {"startTime", "14:00:00"},
                                        {"endTime", "17:00:00"},
                                        {"daysOfWeek", Json::array({1, 2, 3, 4, 5})},
                                        {"categoryIds", Json::array({1})},
                                        {"productIds", Json::array({12})},
                                        {"discountType", "Percentage"},
                                        {"discountValue", 20.0}}});

    // The role given to each employee must be one of the keys in permissions below. The last two
    // have no card serial, so they use the attendance clock by employee code.
    d["employees"] =
        Json::array({employee(1, "Sokha", "Chan", "sokha", "1234", "cashier", "EMP001", "Cashier", "0001234567"),
                     employee(2, "Dara", "Vann", "dara", "9999", "manager", "EMP002", "Manager", "0009999999"),
                     employee(3, "Srey Mom", "Keo", "sreymom", "5555", "supervisor", "EMP003", "Supervisor", nullptr),
                     employee(4, "Admin", "", "admin", "4321", "admin", "EMP004", "Owner", nullptr)});

    // The role lists build on each other: cashier has 5 permissions, supervisor adds 5 and manager
    // adds 2, which makes 12. A permission added here therefore reaches the other roles too.
    const Json cashier =
        Json::array({"access_pos", "view_sales_history", "view_shifts", "apply_discounts", "clear_cart"});
    // A copy, so the names pushed below don't reach the cashier list.
    Json supervisor = cashier;
    for (const char* name : {"void_items_after_printed_order", "void_items_after_printed_bill",
                             "close_shift_with_balances", "void_invoice", "view_reports"})
        supervisor.push_back(name);
    Json manager = supervisor;
    manager.push_back("void_items");
    manager.push_back("manage_items");
    // Admin gets the same list as manager; to tell them apart, admin needs a copy of its own.
    d["permissions"] = Json{{"admin", manager}, {"manager", manager}, {"supervisor", supervisor}, {"cashier", cashier}};

    // The one group has id 1, which the first customer refers to. That customer's 120 points are
    // above the minimum of 100 set here.
    d["customerGroups"] = Json::array({Json{{"id", 1},
                                            {"name", "VIP"},
                                            {"discountPercentage", 10.0},
                                            {"minimumPoints", 100},
                                            {"description", "Regulars with a membership card"},
                                            {"colorCode", "#722ed1"},
                                            {"isActive", true}}});
    // groupId is a Json argument so that a customer can have a group number or null. The customer
    // view looks up a group just when a number is there.
    auto customer = [](int id, const char* code, const char* name, const char* phone, Json groupId, int points) {
        return Json{{"id", id},
                    {"code", code},
                    {"name", name},
                    {"phone", phone},
                    {"email", ""},
                    {"address", "Phnom Penh"},
                    {"gender", "Other"},
                    {"customerGroupId", groupId},
                    {"loyaltyPoints", points},
                    {"totalSpent", 0.0},
                    {"totalOrders", 0},
                    {"notes", ""},
                    {"isActive", true}};
    };
    // The codes follow the pattern of the customer route, C plus the id in four digits. The next
    // customer gets id 4 from the counter and so the code C0004.
    d["customers"] = Json::array({customer(1, "C0001", "Sophea Lim", "012345678", 1, 120),
                                  customer(2, "C0002", "Vannak Chea", "098765432", nullptr, 15),
                                  customer(3, "C0003", "Bopha Sok", "077111222", nullptr, 0)});
    // Belongs to customer 1, whose view shows it as membershipCard; the other two customers get
    // null there. The expiry is the last second of 2030 on a UTC+7 clock, hence 16:59:59 in UTC.
    d["membershipCards"] = Json::array({Json{{"id", 1},
                                             {"cardNumber", "MB-0001"},
                                             {"cardChip", "04A1B2C3"},
                                             {"customerId", 1},
                                             {"balance", 25.0},
                                             {"status", "Active"},
                                             {"issuedAt", "2025-01-05T03:00:00.000Z"},
                                             {"lastUsedAt", nullptr},
                                             {"expiresAt", "2030-12-31T16:59:59.000Z"}}});
    // Explains the balance of the card: 0 before, 25 paid in, 25 after. A change to the card's
    // balance needs the same change here, or the history no longer adds up.
    d["membershipTransactions"] = Json::array({Json{{"id", 1},
                                                    {"cardId", 1},
                                                    {"transactionType", "Registration"},
                                                    {"amount", 25.0},
                                                    {"balanceBefore", 0.0},
                                                    {"balanceAfter", 25.0},
                                                    {"paymentMethod", "Cash"},
                                                    {"referenceNo", nullptr},
                                                    {"notes", "Opening balance"},
                                                    {"operationBy", "dara"},
                                                    {"createdAt", "2025-01-05T03:00:00.000Z"}}});

    // Fixed texts, not worked out from the stock figures above. They stand in time order, oldest
    // first, because the notifications route reads the list from the end to show the newest on
    // top.
    d["notifications"] = Json::array({Json{{"id", 1},
                                           {"title", "Low stock"},
                                           {"message", "Ground Coffee 250 g: 5 left"},
                                           {"type", "LowStock"},
                                           {"isRead", false},
                                           {"timestamp", "2025-01-10T01:00:00.000Z"}},
                                      Json{{"id", 2},
                                           {"title", "Welcome"},
                                           {"message", "សូមស្វាគមន៍ Welcome to Mekong Bean Café"},
                                           {"type", "Info"},
                                           {"isRead", false},
                                           {"timestamp", "2025-01-10T01:05:00.000Z"}}});

    // Shifts, orders, attendance and images start as empty lists, and their counters in nextIds
    // begin at 1 to match.
    d["shifts"] = Json::array();
    d["orders"] = Json::array();
    d["attendance"] = Json::array();
    d["images"] = Json::array();
    return d;
}
