/*
 * Checks how catalogue records are read from JSON, written back and used to price a cart line. For
 * a slot such as product, Qt Test first runs the slot of the same name ending in _data, which adds
 * columns and rows, and then runs the slot itself once per row. Reader rows pair an input text
 * with either the JSON expected from the record or the word throws. Round-trip rows hold complete
 * records, and the cart rows hold amounts with their expected results. The remaining slots check
 * single facts directly, such as shared presets, error text and a price that is not a number.
 */
#include "models/cart_item.h"
#include "models/category.h"
#include "models/happy_hour_promotion.h"
#include "models/money_format.h"
#include "models/note_preset.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "record_checks.h"
#include "test_registry.h"
#include "test_support.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace test_records_catalogue {

namespace {
// Fixed moment for records that fall back to the current time. It is in UTC, so the expected text
// 2025-01-02T03:04:05.000Z is the same in whatever time zone the tests run.
const QDateTime kNow(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
} // namespace

// Each private slot is found through Qt's meta-object, so a new test needs a slot here and no
// further listing. Because Q_OBJECT stands in a .cpp file, the .moc include at the end must stay.
class TestRecordsCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Product numbers and flags are strict: a wrong JSON type fails the read. Text fields and the
    // two enum fields are lenient and convert what they can.
    void product_data()
    {
        // Columns have to exist before the first row is added, so this call comes first in each
        // reader table.
        addReaderColumns();
        // Expects the name trimmed, and pins the value each missing key receives, such as 30 alert
        // days and pcs for both units.
        readerRow("PascalCase only, defaults", R"({"Id":5,"Name":"  Latte ","Price":2})",
                  R"({"id":5,"name":"Latte","price":2.0,"trackingUnit":"pcs","isActive":true,
                      "expirationAlertDays":30,"categoryId":0,"printerLocation":null,"type":0,
                      "isCompositeItem":false,"bomItems":[],"saleUnit":"pcs"})");
        // When both spellings are present the camelCase one is used, so id is 1 and not 2. The
        // expected text names just the keys the row is about, although a product writes many more.
        readerRow("camel key wins", R"({"id":1,"Id":2,"SKU":" A-1 "})", R"({"id":1,"sku":"A-1"})");
        // A null counts as absent for the choice of spelling, so the value is taken from Id.
        readerRow("null camel key falls back", R"({"id":null,"Id":2})", R"({"id":2})");
        readerRow("price as text fails", R"({"price":"2.50"})", "throws");
        // Beyond what a till holds: refused, never read as a price the cart leaves out.
        readerRow("price 1e308 fails", R"({"price":1e308})", "throws");
        readerRow("price -1e13 fails", R"({"price":-1e13})", "throws");
        // The bound itself is accepted: 1e12 passes, while -1e13 in the row above is refused, so
        // the limit applies to the size of the number on both sides of zero.
        readerRow("price at the bound", R"({"price":1e12})", R"({"price":1e12})");
        readerRow("wholesale price 1e300 fails", R"({"wholesalePrice":1e300})", "throws");
        // Ids must be JSON integers. A value written with a decimal point is refused even when its
        // fraction is zero.
        readerRow("id 5.0 fails", R"({"id":5.0})", "throws");
        readerRow("flag as text fails", R"({"trackStock":"true"})", "throws");
        readerRow("printer location as number fails", R"({"printerLocation":3})", "throws");
        // A number in a text field becomes its JSON spelling, so 5.0 stays "5.0" and is not
        // shortened to "5".
        readerRow("name from a number", R"({"name":12,"barcode":5.0})", R"({"name":"12","barcode":"5.0"})");
        // The word NULL, once the blanks are trimmed, means no picture and is stored as empty
        // text.
        readerRow("image NULL in blanks", R"({"imageUrl":"  NULL "})", R"({"imageUrl":""})");
        readerRow("type BOM", R"({"type":"BOM"})", R"({"type":2})");
        // The type may arrive as a name, as digits in text or as a number. All three end up as the
        // stored integer, here 3.
        readerRow("type text 3", R"({"Type":"3"})", R"({"type":3})");
        readerRow("type standard", R"({"type":"standard"})", R"({"type":0})");
        // Fractions are cut and not rounded: 1.9 gives 1, where rounding would give 2.
        readerRow("type 1.9 cut", R"({"type":1.9})", R"({"type":1})");
        // A boolean is not treated as a number, so true gives the default type 0 and not 1.
        readerRow("type truth value", R"({"type":true})", R"({"type":0})");
        readerRow("tracking serialized", R"({"trackingType":"Serialized"})", R"({"trackingType":2})");
        // With no isCompositeItem key, a recipe that has lines makes the product composite. The
        // line itself shows its own defaults: parent 0 and quantity 1.0.
        readerRow(
            "recipe makes composite", R"({"BOMItems":[{"Id":1,"IngredientProductId":9}]})",
            R"({"isCompositeItem":true,"bomItems":[{"id":1,"parentProductId":0,"ingredientProductId":9,"quantity":1.0}]})");
        // An explicit flag overrides what the recipe would imply, so the product stays
        // non-composite although it has a line.
        readerRow("explicit not composite", R"({"bomItems":[{"id":1}],"isCompositeItem":false})",
                  R"({"isCompositeItem":false})");
        readerRow("recipe not a list fails", R"({"bomItems":{"id":1}})", "throws");
        readerRow("recipe element not an object fails", R"({"bomItems":[1]})", "throws");
    }
    void product() { checkReader<Product>(); }

    void billOfMaterialItem_data()
    {
        addReaderColumns();
        // The trailing list names keys that must be missing from the written record. Here no size
        // was given, so productSizeId must not appear, not even as null or empty text.
        readerRow("no quantity is 1", R"({"id":4,"ParentProductId":2})",
                  R"({"id":4,"parentProductId":2,"quantity":1.0})", {"productSizeId"});
        // Empty text is handled like no size at all, so the key is left out on writing.
        readerRow("empty size not written", R"({"productSizeId":""})", "{}", {"productSizeId"});
        readerRow("size written when set", R"({"ProductSizeId":"L"})", R"({"productSizeId":"L"})");
        readerRow("size as number fails", R"({"productSizeId":7})", "throws");
        readerRow("quantity as text fails", R"({"quantity":"2"})", "throws");
    }
    void billOfMaterialItem() { checkReader<BillOfMaterialItem>(); }

    void productSize_data()
    {
        addReaderColumns();
        // Sizes carry text ids, so the number 17 is read as "17", while productId stays a number.
        readerRow("number id as text", R"({"Id":17,"ProductId":3,"Name":"Large","Price":2.5})",
                  R"({"id":"17","productId":3,"name":"Large","price":2.5})", {"sizeProductId"});
        // sizeProductId is optional: it is written when set and left out otherwise, as the row
        // above expects.
        readerRow("size product written", R"({"id":"a","sizeProductId":9})", R"({"sizeProductId":9})");
        readerRow("name as number fails", R"({"name":5})", "throws");
        readerRow("size product 9.0 fails", R"({"sizeProductId":9.0})", "throws");
    }
    void productSize() { checkReader<ProductSize>(); }

    void modifierGroup_data()
    {
        addReaderColumns();
        // A group without any keys is valid. It reads as an optional group with product scope and
        // three empty lists, which are written as [] and not left out.
        readerRow("defaults", "{}",
                  R"({"id":"","productId":0,"name":"","type":"Optional","scope":"Product",
                      "targetCategoryIds":[],"targetProductIds":[],"options":[]})");
        // The PascalCase fallback also reaches into the nested options. Ids 3 and 8 become text,
        // the target id 2.7 is cut to 2, and the price 0 is written as 0.0.
        readerRow("PascalCase with options",
                  R"({"Id":3,"Name":"Sugar","Type":"Required","Scope":"Global","TargetCategoryIds":[1,2.7],
                      "Options":[{"Id":8,"ProductModifierGroupId":3,"Name":"Half","Price":0}]})",
                  R"({"id":"3","type":"Required","scope":"Global","targetCategoryIds":[1,2],
                      "options":[{"id":"8","productModifierGroupId":"3","name":"Half","price":0.0}]})");
        readerRow("target list not a list fails", R"({"targetProductIds":"1"})", "throws");
        readerRow("target element text fails", R"({"targetProductIds":["1"]})", "throws");
        // Cut toward zero, but never squeezed into range.
        readerRow("target element beyond int fails", R"({"targetProductIds":[1e20]})", "throws");
        readerRow("option not an object fails", R"({"options":[1]})", "throws");
        readerRow("option price as text fails", R"({"options":[{"price":"1"}]})", "throws");
        // The limit on money also holds for an option's price, and one bad option fails the whole
        // group.
        readerRow("option price 1e308 fails", R"({"options":[{"price":1e308}]})", "throws");
    }
    void modifierGroup() { checkReader<ProductModifierGroup>(); }

    void modifierOption_data()
    {
        addReaderColumns();
        // An option without a linked product leaves modifierProductId out of the written form.
        readerRow("no product", R"({"id":1,"name":"Extra shot","price":0.5})", R"({"price":0.5})",
                  {"modifierProductId"});
        readerRow("product written", R"({"ModifierProductId":12})", R"({"modifierProductId":12})");
    }
    void modifierOption() { checkReader<ProductModifierOption>(); }

    void category_data()
    {
        addReaderColumns();
        // Branch ids are filtered one by one and do not fail the category: "3" becomes 3 and 7
        // stays, while 0, -1 and "x" are dropped.
        readerRow("branch ids filtered", R"({"id":1,"branchIds":["3",0,-1,"x",7]})", R"({"branchIds":[3,7]})");
        // Here 3.0 is dropped, not cut to 3 as a modifier group's target ids would be. The two
        // lists follow different rules, so one shared reader would break one of them.
        readerRow("branch 3.0 dropped", R"({"branchIds":[3.0,4]})", R"({"branchIds":[4]})");
        readerRow(
            "no branch ids", R"({"id":1})",
            R"({"id":1,"name":"","imageUrl":"","isActive":true,"parentCategoryId":null,"displayOrder":0,"branchIds":[]})");
        readerRow("branch ids not a list fails", R"({"branchIds":"3"})", "throws");
        // Categories accept the PascalCase spelling for the picture alone. Id and Name are
        // ignored, which leaves id 0 and an empty name.
        readerRow("PascalCase only for the picture", R"({"Id":4,"Name":"Tea","ImageUrl":" /images/t.png "})",
                  R"({"id":0,"name":"","imageUrl":"/images/t.png"})");
        readerRow("active as text fails", R"({"isActive":"true"})", "throws");
        readerRow("parent written", R"({"parentCategoryId":2})", R"({"parentCategoryId":2})");
    }
    void category() { checkReader<Category>(); }

    // Note presets are read leniently: values that would make a product fail fall back to a
    // default here.
    void notePreset_data()
    {
        addReaderColumns();
        readerRow("id 5.0 gives 0", R"({"id":5.0})", R"({"id":0})");
        // Digits in text are accepted for both numbers, with blanks around them allowed, so " 3 "
        // gives 3.
        readerRow("id text 12", R"({"Id":"12","DisplayOrder":" 3 "})", R"({"id":12,"displayOrder":3})");
        readerRow("id abc gives 0", R"({"id":"abc"})", R"({"id":0})");
        // Only a missing flag gives the default true, as the next row shows. A flag that is
        // present but not a boolean reads as false.
        readerRow("active text true is inactive", R"({"isActive":"true"})", R"({"isActive":false})");
        readerRow("no active flag is active", R"({"Text":"No Ice"})",
                  R"({"text":"No Ice","category":"General","isActive":true})");
        readerRow("text from a number", R"({"text":50,"category":1})", R"({"text":"50","category":"1"})");
    }
    void notePreset() { checkReader<NotePreset>(); }

    void builtInNotePresets()
    {
        const auto& presets = NotePreset::builtInPresets();
        // The size is checked first because a failed QCOMPARE returns from the slot, so the
        // indexed access below does not run on a shorter list.
        QCOMPARE(presets.size(), 16);
        // Comparing addresses proves that both calls refer to the same list and that it is not
        // rebuilt for each caller.
        QCOMPARE(&presets, &NotePreset::builtInPresets());
        QCOMPARE(presets.first().text, QStringLiteral("Less Ice"));
        QCOMPARE(presets[3].text, QStringLiteral("Less Sugar (50%)"));
        QCOMPARE(presets.last().text, QStringLiteral("Less Salt"));
        for (int i = 0; i < presets.size(); ++i) {
            // Ids and display order count from 1 in list order, so the entry at index 3, "Less
            // Sugar (50%)", has id 4. Inserting a preset in the middle renumbers those after it.
            QCOMPARE(presets[i].id, i + 1);
            QCOMPARE(presets[i].displayOrder, i + 1);
            QVERIFY(presets[i].isActive);
        }
        // Collects each category when it is first seen, so the comparison below checks the order
        // of the groups as well as their names.
        QStringList categories;
        for (const auto& p : presets)
            if (!categories.contains(p.category))
                categories << p.category;
        QCOMPARE(categories, (QStringList{"Beverage", "Sugar", "Spice", "General"}));
    }

    void promotion_data()
    {
        addReaderColumns();
        // Both times default to 00:00, and an empty day list is written as [].
        readerRow("defaults", "{}",
                  R"({"id":"","isActive":true,"startDate":null,"startTime":"00:00","endTime":"00:00",
                      "daysOfWeek":[],"discountType":"Percentage","discountValue":0.0})");
        // Hour and minute are padded to two digits, and the rows below drop the seconds: 23:59:59
        // becomes 23:59 and is not rounded up to the next minute.
        readerRow("time 9:5", R"({"startTime":"9:5"})", R"({"startTime":"09:05"})");
        readerRow("time with seconds", R"({"StartTime":"14:30:00","EndTime":"23:59:59"})",
                  R"({"startTime":"14:30","endTime":"23:59"})");
        // Text without a colon is not parsed as a time and passes through as it stands.
        readerRow("time without colon unchanged", R"({"startTime":"0930"})", R"({"startTime":"0930"})");
        readerRow("time as number", R"({"endTime":9})", R"({"endTime":"9"})");
        // Promotion ids must be text, unlike the ids of sizes and modifier groups, where a number
        // is converted.
        readerRow("id as number fails", R"({"id":5})", "throws");
        readerRow("date 31/12/2025 fails", R"({"startDate":"31/12/2025"})", "throws");
        readerRow("date as number fails", R"({"endDate":20251231})", "throws");
        readerRow("date with Z", R"({"startDate":"2025-12-31T10:00:00Z"})",
                  R"({"startDate":"2025-12-31T10:00:00.000Z"})");
        // An offset is converted to UTC: 17:00 at +07:00 is 10:00Z. A blank between date and time
        // is accepted, and the milliseconds are kept.
        readerRow("date with offset", R"({"StartDate":"2025-12-31 17:00:00.250+07:00"})",
                  R"({"startDate":"2025-12-31T10:00:00.250Z"})");
        // Without a zone the time is local, and it is written without a suffix. Adding a Z here
        // would move the moment on any machine that is not on UTC.
        readerRow("basic format without zone is local", R"({"endDate":"20251231T0830"})",
                  R"({"endDate":"2025-12-31T08:30:00.000"})");
        readerRow("date only is local midnight", R"({"endDate":"2025-12-31"})",
                  R"({"endDate":"2025-12-31T00:00:00.000"})");
        // A date that has the right shape but does not exist in the calendar fails and does not
        // roll over into March.
        readerRow("impossible day fails", R"({"endDate":"2025-02-30"})", "throws");
        readerRow("days PascalCase", R"({"DaysOfWeek":[0,6],"ProductIds":[3]})",
                  R"({"daysOfWeek":[0,6],"productIds":[3]})");
        readerRow("day 2.0 fails", R"({"daysOfWeek":[1,2.0]})", "throws");
        readerRow("category ids not a list fails", R"({"categoryIds":5})", "throws");
        readerRow("discount value text fails", R"({"discountValue":"10"})", "throws");
        readerRow("discount type PascalCase", R"({"DiscountType":"FixedAmount"})", R"({"discountType":"FixedAmount"})");
        // An unknown word is kept as read, so writing the promotion back does not lose a discount
        // type this program does not know.
        readerRow("unknown discount type kept", R"({"discountType":"Bundle"})", R"({"discountType":"Bundle"})");
        readerRow("empty discount type kept", R"({"discountType":""})", R"({"discountType":""})");
    }
    void promotion() { checkReader<HappyHourPromotion>(); }

    void stockItem_data()
    {
        addReaderColumns();
        readerRow("status ReturnedToSupplier", R"({"Status":"ReturnedToSupplier"})", R"({"status":6})");
        readerRow("status text 7", R"({"status":"7"})", R"({"status":7})");
        readerRow("status unknown", R"({"status":"lost"})", R"({"status":0})");
        // A number too large for int gives the unknown status 0. The same 1e20 in a modifier
        // group's target list makes that read fail.
        readerRow("status beyond int is unknown", R"({"status":1e20})", R"({"status":0})");
        readerRow("defaults", "{}",
                  R"({"id":0,"serialNumber":null,"quantity":1.0,"expirationDate":null,"status":0,
                      "purchaseOrderId":null,"createdAt":"2025-01-02T03:04:05.000Z","createdBy":null})");
        // The creation time must have a value, so unreadable text becomes the clock's current
        // time. An unreadable expiry has no such substitute and becomes null.
        readerRow("created unparseable is now", R"({"createdAt":"soon"})",
                  R"({"createdAt":"2025-01-02T03:04:05.000Z"})");
        readerRow("expiry unparseable is none", R"({"expirationDate":"soon"})", R"({"expirationDate":null})");
        // The spelling is chosen before the text is parsed. "soon" is not null, so it is used,
        // fails to parse and gives no date, and the valid PascalCase value is not tried.
        readerRow("unparseable camel key hides PascalCase",
                  R"({"expirationDate":"soon","ExpirationDate":"2026-01-01T00:00:00Z"})", R"({"expirationDate":null})");
        readerRow("null camel key falls back", R"({"expirationDate":null,"ExpirationDate":"2026-01-01T00:00:00Z"})",
                  R"({"expirationDate":"2026-01-01T00:00:00.000Z"})");
        readerRow("date as number fails", R"({"manufacturingDate":20250101})", "throws");
        readerRow("serial from number, trimmed", R"({"SerialNumber":12345,"lotBatchNumber":" L-9 "})",
                  R"({"serialNumber":"12345","lotBatchNumber":"L-9"})");
        readerRow("created by as number fails", R"({"createdBy":3})", "throws");
    }
    void stockItem()
    {
        // The clock must be set up before the reader runs, because records without a usable
        // createdAt take the time from it. With the real clock the expected text would not match.
        FixedClock clock(kNow);
        checkReader<ProductStockItem>();
    }

    // Each row holds a record in the form in which it is written, with camelCase keys and UTC
    // dates with milliseconds.
    void roundTrip_data()
    {
        // Names the record type as text, since a table row cannot carry a template argument. The
        // slot below maps it to the type.
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("fixture");
        QTest::newRow("product")
            << QByteArray("product")
            << QByteArray(
                   R"({"id":12,"categoryId":3,"name":"កាហ្វេទឹកដោះគោ Iced latte","sku":"LAT-01","barcode":"8850001","price":2.75,"stockQuantity":40,"imageUrl":"/images/latte.png","printerLocation":"Bar","trackStock":true,"trackingUnit":"cup","description":"Espresso with milk","wholesalePrice":2.0,"costPrice":1.1,"isActive":true,"saleUnit":"cup","purchasingUnit":"box","lowStockThreshold":5,"type":2,"isCompositeItem":true,"isMultiSize":true,"bomItems":[{"id":1,"parentProductId":12,"productSizeId":"L","ingredientProductId":40,"quantity":0.25}],"trackingType":1,"requiresExpiration":true,"expirationAlertDays":7})");
        // This line has no productSizeId because an unset size is not written. The recipe inside
        // the product row above covers the case where it is set.
        QTest::newRow("recipe line") << QByteArray(
            "bom") << QByteArray(R"({"id":1,"parentProductId":12,"ingredientProductId":40,"quantity":0.25})");
        QTest::newRow("size") << QByteArray(
            "size") << QByteArray(R"({"id":"s-1","productId":12,"name":"Large","price":3.25,"sizeProductId":13})");
        QTest::newRow("modifier group")
            << QByteArray("group")
            << QByteArray(
                   R"({"id":"g-1","productId":0,"name":"Sugar level","type":"Required","scope":"Category","targetCategoryIds":[3,4],"targetProductIds":[],"options":[{"id":"o-1","productModifierGroupId":"g-1","name":"50%","price":0.0},{"id":"o-2","productModifierGroupId":"g-1","name":"Extra shot","price":0.5,"modifierProductId":77}]})");
        QTest::newRow("category")
            << QByteArray("category")
            << QByteArray(
                   R"({"id":3,"name":"ភេសជ្ជៈ Drinks","imageUrl":"/images/drinks.png","isActive":true,"parentCategoryId":1,"displayOrder":2,"branchIds":[1,2]})");
        // The raw string needs the extra delimiter J because the text contains a closing bracket
        // followed by a quote, which would end a plain R"( string early.
        QTest::newRow("note preset")
            << QByteArray("note")
            << QByteArray(
                   R"J({"id":4,"text":"Less Sugar (50%)","category":"Sugar","displayOrder":4,"isActive":false})J");
        QTest::newRow("promotion")
            << QByteArray("promotion")
            << QByteArray(
                   R"({"id":"hh-1","name":"Happy hour","isActive":true,"startDate":"2025-01-01T00:00:00.000Z","endDate":"2025-12-31T16:59:59.000Z","startTime":"14:00","endTime":"17:30","daysOfWeek":[1,2,3,4,5],"categoryIds":[3],"productIds":[12,13],"discountType":"FixedAmount","discountValue":0.5})");
        QTest::newRow("stock item")
            << QByteArray("stock")
            << QByteArray(
                   R"({"id":90,"branchId":1,"productId":12,"serialNumber":"SN-0001","lotBatchNumber":"LOT-7","quantity":1.0,"expirationDate":"2026-06-30T00:00:00.000Z","manufacturingDate":"2025-06-30T00:00:00.000Z","costPrice":1.1,"status":1,"purchaseOrderId":5,"orderItemId":null,"createdAt":"2025-07-01T02:30:00.123Z","createdBy":"admin"})");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, fixture);
        // A new kind needs both a row above and a branch here. A row without a branch ends in the
        // final QFAIL and does not pass silently.
        if (kind == "product")
            checkRoundTrip<Product>(fixture);
        else if (kind == "bom")
            checkRoundTrip<BillOfMaterialItem>(fixture);
        else if (kind == "size")
            checkRoundTrip<ProductSize>(fixture);
        else if (kind == "group")
            checkRoundTrip<ProductModifierGroup>(fixture);
        else if (kind == "category")
            checkRoundTrip<Category>(fixture);
        else if (kind == "note")
            checkRoundTrip<NotePreset>(fixture);
        else if (kind == "promotion")
            checkRoundTrip<HappyHourPromotion>(fixture);
        else if (kind == "stock")
            checkRoundTrip<ProductStockItem>(fixture);
        else
            QFAIL("unknown kind");
    }

    // A date without a zone must stay local through reading and writing. If it were written as
    // UTC, the record read back would hold a different kind of time.
    void localPromotionDateRoundTrips()
    {
        const auto p = HappyHourPromotion::fromJson(Json::parse(R"({"startDate":"2025-03-01T09:00:00"})"));
        // startDate is optional, so it is checked before the lines below dereference it.
        QVERIFY(p.startDate);
        QCOMPARE(p.startDate->timeSpec(), Qt::LocalTime);
        QCOMPARE(p.startDate->time(), QTime(9, 0));
        QVERIFY(HappyHourPromotion::fromJson(p.toJson()) == p);
    }

    void readerLeavesInputAlone()
    {
        const Json in = Json::parse(R"({"Id":5,"BOMItems":[{"Id":1}]})");
        // Taken before the read, so the two dumps can differ only if reading changed the input.
        // PascalCase keys and a nested recipe are used because they take the fallback path.
        const Json copy = in;
        Product::fromJson(in);
        QCOMPARE(QString::fromStdString(in.dump()), QString::fromStdString(copy.dump()));
    }

    void notAnObjectFails()
    {
        QVERIFY_THROWS_EXCEPTION(RecordError, Product::fromJson(Json::array()));
        QVERIFY_THROWS_EXCEPTION(RecordError, Category::fromJson(Json("x")));
    }

    // The message must name the key as spelled in the input, "Price" and not "price", so that
    // whoever reads the error can find it in the data.
    void errorNamesTheKey()
    {
        try {
            Product::fromJson(Json::parse(R"({"Price":"2.50"})"));
            QFAIL("no error");
        } catch (const RecordError& e) {
            QVERIFY2(QByteArray(e.what()).contains("\"Price\""), e.what());
        }
    }

    // The expected total is quantity times the price plus modifiers, less the discount, and not
    // below zero. Only the discount is rounded to the given decimals.
    void cartLine_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QList<double>>("modifiers");
        QTest::addColumn<QString>("discountType"); // empty: none
        QTest::addColumn<double>("discountValue");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("modifiersSum");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        // Modifiers add 0.75 to each unit, so the gross is 2 x 3.75 = 7.5. Ten percent of that is
        // 0.75, which leaves 6.75.
        QTest::newRow("percentage with modifiers")
            << 2.0 << 3.0 << QList<double>{0.5, 0.25} << "Percentage" << 10.0 << 2 << 0.75 << 0.75 << 6.75;
        QTest::newRow("fixed 2.5 in riel rounds up")
            << 1.0 << 10.0 << QList<double>{} << "FixedAmount" << 2.5 << 0 << 0.0 << 3.0 << 7.0;
        // Ten percent of 1.05 is 0.105, which rounds to 0 without decimals. The total stays 1.05,
        // which shows that the total itself is not rounded.
        QTest::newRow("percentage of 1.05 in riel")
            << 1.0 << 1.05 << QList<double>{} << "Percentage" << 10.0 << 0 << 0.0 << 0.0 << 1.05;
        // The discount of 0.125 lies midway between two cents and goes up to 0.13, so the total is
        // 1.25 - 0.13 = 1.12.
        QTest::newRow("percentage tie away from zero")
            << 1.0 << 1.25 << QList<double>{} << "Percentage" << 10.0 << 2 << 0.0 << 0.13 << 1.12;
        // The discount is reported in full as 5.0 although the line is worth only 2.0. Only the
        // total is held at zero.
        QTest::newRow("fixed above gross")
            << 1.0 << 2.0 << QList<double>{} << "FixedAmount" << 5.0 << 2 << 0.0 << 5.0 << 0.0;
        // Discount words are matched with their exact case. An unrecognised word takes nothing
        // off, so the total stays 2.0.
        QTest::newRow("lower-case type is no discount")
            << 1.0 << 2.0 << QList<double>{} << "percentage" << 10.0 << 2 << 0.0 << 0.0 << 2.0;
        // The value 50 has no effect without a discount type: 1.5 x (2.0 + 1.0) = 4.5. The
        // quantity may be a fraction.
        QTest::newRow("no discount") << 1.5 << 2.0 << QList<double>{1.0} << "" << 50.0 << 2 << 1.0 << 0.0 << 4.5;
    }
    void cartLine()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QList<double>, modifiers);
        QFETCH(QString, discountType);
        QFETCH(double, discountValue);
        QFETCH(int, decimals);
        QFETCH(double, modifiersSum);
        QFETCH(double, discount);
        QFETCH(double, total);
        CartItem line;
        line.product.id = 1;
        line.product.name = QStringLiteral("Latte");
        line.product.price = price;
        line.quantity = quantity;
        // Empty text leaves the type unset, which is a different state from a stored word that is
        // not recognised. The table covers both.
        if (!discountType.isEmpty())
            line.discountType = StoredWord<DiscountType>::fromStored(discountType);
        line.discountValue = discountValue;
        for (double m : modifiers)
            line.selectedModifiers.append({0, QStringLiteral("Extra"), m});
        // QCOMPARE on doubles allows a tiny relative difference, so binary noise in results such
        // as 1.12 does not fail a row. An expected 0.0 gets no such margin.
        QCOMPARE(line.modifiersSum(), modifiersSum);
        QCOMPARE(line.discountAmount(decimals), discount);
        QCOMPARE(line.total(decimals), total);
        QCOMPARE(line.productName(), QStringLiteral("Latte"));
    }

    // NaN spreads through sums and products, so one bad price would otherwise spoil any total that
    // includes this line. The line must count as 0 instead.
    void cartLineTotalNeverNan()
    {
        CartItem line;
        line.product.price = std::numeric_limits<double>::quiet_NaN();
        line.quantity = 1;
        QCOMPARE(line.total(2), 0.0);
    }

    // Pins the default number of decimals. The cart rows pass their own number, so they would not
    // notice if it changed.
    void decimalsStartAtTwo() { QCOMPARE(MoneyFormat::standard().decimals(), 2); }
};

KIRRALO_TEST_APPLESS_MAIN(TestRecordsCatalogue)
} // namespace test_records_catalogue
#include "test_records_catalogue.moc"
