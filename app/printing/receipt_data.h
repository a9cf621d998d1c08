#pragma once

#include "models/discount_type.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// A document to print: a JSON object (nlohmann::ordered_json), the same form as the back
// office's order maps that checkout fills it from. Keys the layouts read, all optional:
//   "storeName" (default "KIRRALO"), "storeAddress", "storePhone", "orderNumber",
//   "orderDate" (UTC date-time text), "serviceType", "paymentMethod" ("Cash", "QR",
//   "UNPAID BILL" for a bill, "ORDER PASS" for a pass ticket ...), "cashierId",
//   "tableName" / "table", "waitingNumber", "customerName", "customerPhone",
//   "subTotal", "discountType", "discountValue", "discountAmount", "taxPercentage",
//   "taxAmount", "totalAmount", "cashReceived", "cashChange" (numbers, base currency),
//   "isTicket" (kitchen document), "isMembershipActivity",
//   "receiptTemplate" / "kitchenTemplate" (a layout record's JSON object; the current record
//   when absent), and "receiptItems": a list of objects with "name", "isCancelled", "qty",
//   "unitPrice", "total", "modifiers" (list of texts), "comment", "itemDeductUnit",
//   "serialNumber", "discountType", "discountValue".
// Money is passed as numbers and written by the render context's money formatter.
using ReceiptData = nlohmann::ordered_json;

// Lenient readers: a missing key, null or a value of another kind gives the fallback, so a
// document never fails to print for want of a field.
class ReceiptDataReader {
public:
    static bool has(const ReceiptData& object, const char* key);
    // Texts; a number is written as its own text (5, 2.5).
    static QString text(const ReceiptData& object, const char* key, const QString& fallback = {});
    static double number(const ReceiptData& object, const char* key, double fallback = 0.0);
    static std::optional<double> optionalNumber(const ReceiptData& object, const char* key);
    static bool flag(const ReceiptData& object, const char* key, bool fallback = false);
    // The document's or line's "discountType": percentage when absent, fixed for any text but
    // DiscountType::percentage's.
    static DiscountType discountType(const ReceiptData& object);
    // A list of texts; objects in it contribute their "name".
    static QStringList textList(const ReceiptData& object, const char* key);
    // The list under key, or an empty list.
    static ReceiptData list(const ReceiptData& object, const char* key);
};
