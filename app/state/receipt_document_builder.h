#pragma once

#include "models/membership_transaction_type.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class PosState;

// The printable documents made outside checkout: the bill of an open order (and the order it
// saves), the receipt of a past order printed again, and the receipt of a membership card
// activity. Pure functions of the store and their inputs, so each document can be checked key
// by key.
class ReceiptDocumentBuilder {
public:
    using Json = nlohmann::ordered_json;

    // The order the bill saves to the back office: the regular push's document marked as billing,
    // with the order discount alone and lines without stock, comment and lot keys.
    static Json billOrderDocument(const PosState& state);
    // One item per cart line, modifiers folded into it, the line total never below 0.
    static Json billReceiptItems(const PosState& state);
    // The bill ("UNPAID BILL") of the cart as it stands.
    static Json billDocument(const PosState& state, Json receiptItems, const std::optional<QString>& waitingNumber,
                             const QDateTime& now);

    // A completed sale's receipt: the 41-key document of a paid order, its order number and date
    // from the back office's answer to the save (`saved`; null when there was none).
    static Json saleDocument(const PosState& state, const Json& saved, Json receiptItems,
                             const std::optional<QString>& waitingNumber, const QDateTime& now);
    // The invoice the completion saves: the push's document marked as paid, with the tender's keys.
    static Json saleOrderDocument(const PosState& state, bool tenderOpensDrawer);

    // The receipt items of a stored order's "orderItems"; modifier rows join the item before
    // them. Raises RecordError on a value of the wrong type.
    static Json reprintReceiptItems(const PosState& state, const Json& orderItems);
    // The receipt of a stored order with the terminal's current store texts. Raises RecordError
    // on a value of the wrong type.
    static Json reprintDocument(const PosState& state, const Json& order, const QDateTime& now);

    struct MembershipActivity {
        // A ledger row's word that names no type is printed as it came.
        StoredWord<MembershipTransactionType> activityType = MembershipTransactionType::registration;
        QString cardNumber;
        QString customerName;
        QString customerPhone;
        std::optional<QString> notes;
        double amount = 0;
        double balanceAfter = 0;
        double balanceBefore = 0;
        QString paymentMethod;
        std::optional<QString> referenceNo;
    };
    static Json membershipDocument(const PosState& state, const MembershipActivity& activity, const QDateTime& now);

    // The instant as the documents write it: UTC, ISO-8601 with milliseconds.
    static std::string isoUtc(const QDateTime& now);
};
