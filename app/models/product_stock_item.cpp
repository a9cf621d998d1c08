/*
 * Reads and writes the record of a tracked unit or lot. Fields that may be unknown, such as the
 * serial number, the lot, the dates and the linked order, stay optional from reading to writing,
 * while quantity, status and createdAt get a fallback. The status is held as a plain number, even
 * when the record spelled it as a word.
 */
#include "models/product_stock_item.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "shell/date_helper.h"

ProductStockItem ProductStockItem::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "ProductStockItem");
    ProductStockItem s;
    s.id = JsonRead::whole(j, {"id", "Id"}).value_or(0);
    s.branchId = JsonRead::whole(j, {"branchId", "BranchId"}).value_or(0);
    s.productId = JsonRead::whole(j, {"productId", "ProductId"}).value_or(0);
    s.serialNumber = JsonRead::anyText(j, {"serialNumber", "SerialNumber"}, true);
    s.lotBatchNumber = JsonRead::anyText(j, {"lotBatchNumber", "LotBatchNumber"}, true);
    // A record without a quantity stands for one unit, not for none, in line with the member
    // default.
    s.quantity = JsonRead::real(j, {"quantity", "Quantity"}).value_or(1);
    s.expirationDate = JsonRead::isoDate(j, {"expirationDate", "ExpirationDate"}, true);
    s.manufacturingDate = JsonRead::isoDate(j, {"manufacturingDate", "ManufacturingDate"}, true);
    s.costPrice = JsonRead::real(j, {"costPrice", "CostPrice"}).value_or(0);
    // A word is turned into its number, so "sold" is held as 2 and toJson writes 2. Without a
    // status the item is available.
    s.status = JsonRead::code(j, {"status", "Status"},
                              {{"available", 0},
                               {"reserved", 1},
                               {"sold", 2},
                               {"expired", 3},
                               {"damaged", 4},
                               {"transferred", 5},
                               {"returnedtosupplier", 6}})
                   .value_or(0);
    s.purchaseOrderId = JsonRead::whole(j, {"purchaseOrderId", "PurchaseOrderId"});
    s.orderItemId = JsonRead::whole(j, {"orderItemId", "OrderItemId"});
    // The fallback is the moment of reading, so reading the same record twice without a creation
    // time can give two items that compare unequal. Once written by toJson, the time is fixed for
    // later reads.
    s.createdAt = JsonRead::isoDate(j, {"createdAt", "CreatedAt"}, true).value_or(DateHelper::nowUtc());
    s.createdBy = JsonRead::text(j, {"createdBy", "CreatedBy"});
    return s;
}

nlohmann::ordered_json ProductStockItem::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["branchId"] = branchId;
    j["productId"] = productId;
    j["serialNumber"] = JsonWrite::text(serialNumber);
    j["lotBatchNumber"] = JsonWrite::text(lotBatchNumber);
    j["quantity"] = quantity;
    j["expirationDate"] = JsonWrite::isoDate(expirationDate);
    j["manufacturingDate"] = JsonWrite::isoDate(manufacturingDate);
    j["costPrice"] = costPrice;
    j["status"] = status;
    j["purchaseOrderId"] = JsonWrite::whole(purchaseOrderId);
    j["orderItemId"] = JsonWrite::whole(orderItemId);
    // createdAt is not optional, so there is no empty case to write; the text becomes a
    // std::string because the JSON library does not take a QString by itself.
    j["createdAt"] = JsonWrite::isoText(createdAt).toStdString();
    j["createdBy"] = JsonWrite::text(createdBy);
    return j;
}
