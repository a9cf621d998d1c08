/*
 * Turns a shift's orders and membership movements into the numbers a close-shift report prints.
 * compute() makes one pass over the invoiced orders, feeding the tender tallies and a map of
 * products by category, then adds the membership movements to the same tender tallies. The map is
 * then sorted and flattened into groups and rows, with the grand totals summed on the way. The
 * drawer figures come last and take a separate route: they start from the shift's own cash sales
 * and a fresh count of membership cash, not from the cash tally filled by the orders.
 */
#include "printing/close_shift_report_figures.h"

#include "models/json_read.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "printing/close_shift_report_layout.h"
#include "shell/log_service.h"

#include <QMap>
#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;
using Tally = CloseShiftFigures::Tally;

double realOr0(const Json& object, const char* key) { return JsonRead::real(object, {key}).value_or(0.0); }

// Up to 15 significant digits without trailing zeros, so 12.50 is logged as 12.5 and a sum like
// 0.1 + 0.2 as 0.3.
QString plain(double value) { return QString::number(value, 'g', 15); }

// The tally a membership movement's tender counts in; an unnamed tender is cash.
Tally& membershipTender(CloseShiftFigures& f, const QString& raw)
{
    // The tests run from first to last on loose substrings, so their order decides the tally: text
    // holding both a cash word and another tender's word counts as cash.
    const QString t = raw.trimmed().toLower();
    const auto names = [&t](PaymentKind kind) { return t.contains(toText(kind), Qt::CaseInsensitive); };
    if (names(PaymentKind::cash) || t == QLatin1String("sach brak") || t == QStringLiteral("សាច់ប្រាក់"))
        return f.cash;
    // "membership card" also contains the word for card; without this flag it would land in the
    // card tally instead of the membership one.
    const bool member = t.contains(QLatin1String("membership")) || t.contains(QLatin1String("member"));
    if (names(PaymentKind::card) && !member)
        return f.card;
    if (names(PaymentKind::qr) || t.contains(QLatin1String("aba")) || t.contains(QLatin1String("khqr")))
        return f.qr;
    if (member)
        return f.membershipCard;
    if (fromText<PaymentKind>(t, Qt::CaseInsensitive) == PaymentKind::orderPass)
        return f.orderPass;
    return f.cash;
}

// The tally of a built-in tender an order names (letter case aside); none for any other tender.
Tally* builtInTally(CloseShiftFigures& f, const QString& paymentMethod)
{
    // A null result sends the order to otherTenders. An unpaid bill is a known kind but has no
    // tally of its own, so it takes that path too and is listed under the name the order gave.
    const std::optional<PaymentKind> kind = paymentKindNamed(paymentMethod);
    if (!kind)
        return nullptr;
    switch (*kind) {
    case PaymentKind::cash: return &f.cash;
    case PaymentKind::card: return &f.card;
    case PaymentKind::qr: return &f.qr;
    case PaymentKind::membershipCard: return &f.membershipCard;
    case PaymentKind::orderPass: return &f.orderPass;
    case PaymentKind::unpaidBill: return nullptr;
    }
    return nullptr;
}

void addOrderTender(CloseShiftFigures& f, const Json& order, double total)
{
    const QString named = JsonRead::anyText(order, {"paymentMethod"}, true).value_or(QString());
    if (Tally* tally = builtInTally(f, named))
        tally->add(total);
    else {
        const QString name = named.isEmpty() ? QStringLiteral("Other") : named;
        // Names are compared exactly here, unlike the built-in tenders, so two spellings that
        // differ in letter case become two entries. A new name goes to the end, which keeps the
        // list in the order first met.
        auto it = std::find_if(f.otherTenders.begin(), f.otherTenders.end(),
                               [&](const auto& entry) { return entry.first == name; });
        if (it != f.otherTenders.end()) {
            it->second.add(total);
            return;
        }
        Tally first;
        first.add(total);
        f.otherTenders.append({name, first});
    }
}

// `logged`: each movement taken or skipped is told, as the report does; the close form's figure
// is the same count, quietly.
void addMembership(CloseShiftFigures& f, const CloseShiftFigures::Input& in, bool logged)
{
    const auto info = [logged](const QString& text) {
        if (logged)
            LogService::info(text);
    };
    const QDateTime start = in.shift.startTime;
    const QDateTime end = in.shift.endTime.value_or(in.now);
    const QString startText = CloseShiftReportLayout::formatDateTimeLocal(start);
    const QString endText = CloseShiftReportLayout::formatDateTimeLocal(end);
    // Five minutes of slack on both sides, bounds included: a shift from 08:00 to 17:00 takes
    // movements from 07:55:00 to 17:05:00. The log lines still show the shift's own times.
    const QDateTime from = start.addSecs(-300);
    const QDateTime to = end.addSecs(300);
    const QString tag = QStringLiteral("[CloseShiftReport] ");
    info(tag
         + QStringLiteral("Processing membership transactions. Total fetched: %1. Shift Window: %2 to %3")
               .arg(in.transactions.size())
               .arg(startText, endText));
    for (const MembershipTransaction& tx : in.transactions) {
        const QString id = QString::number(tx.id);
        if (!tx.createdAt) {
            info(tag + QStringLiteral("Skipping Tx #%1: createdAt is null").arg(id));
            continue;
        }
        if (*tx.createdAt < from || *tx.createdAt > to) {
            // All texts go into one arg() call, so a percent sign inside a transaction type is not
            // taken for a placeholder.
            info(tag
                 + QStringLiteral("Skipping Tx #%1 (%2, $%3): Time %4 outside shift window (%5 to %6)")
                       .arg(id, tx.transactionType.text(), plain(tx.amount),
                            CloseShiftReportLayout::formatDateTimeLocal(*tx.createdAt), startText, endText));
            continue;
        }
        const QString type = tx.transactionType.text();
        Tally* activity = nullptr;
        QString label;
        const bool isWithdrawal = tx.transactionType == MembershipTransactionType::withdraw;
        if (tx.transactionType == MembershipTransactionType::registration) {
            activity = &f.registration;
            label = QStringLiteral("REGISTRATION");
        } else if (tx.transactionType == MembershipTransactionType::topUp) {
            activity = &f.topUp;
            label = QStringLiteral("TOPUP");
        } else if (isWithdrawal) {
            activity = &f.withdrawal;
            label = QStringLiteral("WITHDRAW");
        }
        // Leaving before any tally is touched keeps an unmatched type out of the tenders as well
        // as the activity counts.
        if (!activity) {
            info(tag + QStringLiteral("Tx #%1 type '%2' did not match reg/topup/withdraw filters.").arg(id, type));
            continue;
        }
        activity->add(tx.amount);
        info(tag + QStringLiteral("Matched %1 Tx #%2 (%3): $%4").arg(label, id, type, plain(tx.amount)));
        // Each matched movement counts twice over, once as activity and once in its tender. A
        // withdrawal is added to its activity as given but taken off the tender: a 50 top-up and a
        // 20 withdrawal, both cash, leave topUp 50, withdrawal 20 and cash at 30 with a count of
        // 2.
        membershipTender(f, tx.paymentMethod).add(isWithdrawal ? -tx.amount : tx.amount);
    }
    info(tag
         + QStringLiteral("Final Membership Activity Summary -> Reg: %1 ($%2), TopUp: %3 ($%4), Withdraw: %5 ($%6)")
               .arg(f.registration.count)
               .arg(plain(f.registration.amount))
               .arg(f.topUp.count)
               .arg(plain(f.topUp.amount))
               .arg(f.withdrawal.count)
               .arg(plain(f.withdrawal.amount)));
}

void addItems(QMap<QString, QList<CloseShiftFigures::Product>>& byCategory, const Json& order,
              const CloseShiftFigures::Input& in)
{
    const double subTotal = realOr0(order, "subTotal");
    // Spreads order-level changes over the lines in proportion. With a subtotal of 20 and a total
    // of 18 the ratio is 0.9, so a line of 10 with a discount of 2 adds 9 and 1.8. A subtotal of 0
    // or less leaves the lines unscaled and avoids dividing by zero.
    const double ratio = subTotal > 0 ? realOr0(order, "totalAmount") / subTotal : 1.0;
    const Json* items = JsonRead::find(order, {"orderItems"});
    if (!items)
        return;
    if (!items->is_array())
        throw RecordError("orderItems must be a list");
    for (const Json& line : *items) {
        JsonRead::requireObject(line, "order line");
        const QString name = JsonRead::text(line, {"productName"}).value_or(QString());
        const int productId = JsonRead::cutWhole(line, {"productId"}).value_or(0);
        QString category = in.uncategorisedLabel;
        // The lookup is tried only for a product id of 1 or more and when a callback was supplied;
        // otherwise, or when it finds nothing, the line stays under the uncategorised label.
        if (productId >= 1 && in.categoryOf) {
            if (const std::optional<QString> found = in.categoryOf(productId, name, realOr0(line, "unitPrice")))
                category = *found;
        }
        QList<CloseShiftFigures::Product>& products = byCategory[category];
        // Within a category, lines merge by product name alone; the id plays no part, so equal
        // names at different prices share one entry.
        auto it = std::find_if(products.begin(), products.end(), [&](const auto& p) { return p.name == name; });
        if (it == products.end()) {
            products.append({name, 0, 0, 0});
            // Appending may move the list's storage, so the iterator is taken again before the
            // sums below use it.
            it = products.end() - 1;
        }
        it->qty += realOr0(line, "quantity");
        it->discount += realOr0(line, "discountAmount") * ratio;
        it->total += realOr0(line, "subTotal") * ratio;
    }
}
} // namespace

double CloseShiftFigures::toUsd(double amount) const
{
    if (isUsdBase())
        return amount;
    // On a riel base at 4100, 41000 becomes 10; without a rate the result is 0 instead of a
    // division by zero.
    return exchangeRate > 0 ? amount / exchangeRate : 0.0;
}

double CloseShiftFigures::toKhr(double amount) const
{
    return baseCurrency == CurrencyCode::khr ? amount : amount * exchangeRate;
}

// Registrations, top-ups and withdrawals are left out because addMembership() has already put them
// in a tender; adding them here would count them twice.
CloseShiftFigures::Tally CloseShiftFigures::allTenders() const
{
    Tally all;
    for (const Tally& t : {cash, card, qr, membershipCard, orderPass}) {
        all.count += t.count;
        all.amount += t.amount;
    }
    for (const auto& other : otherTenders) {
        all.count += other.second.count;
        all.amount += other.second.amount;
    }
    return all;
}

// Worked on a dollar base at 4100: a float of 100 dollars and 41000 riel opens at 110. Cash sales
// of 200 and membership cash of 30 make 340 expected. A count of 330 dollars and 20500 riel is
// 335, so the difference is -5; negative means short, positive means over.
CloseShiftFigures::DrawerCash CloseShiftFigures::drawerCash(const Shift& s, double membershipCash, double countedUsd,
                                                            double countedKhr, CurrencyCode baseCurrency, double rate)
{
    const auto inDollars = [rate](double riel) { return rate > 0 ? riel / rate : 0.0; };
    DrawerCash cash;
    if (baseCurrency == CurrencyCode::usd) {
        cash.opening = s.openingBalance + inDollars(s.openingBalanceKhr);
        cash.counted = countedUsd + inDollars(countedKhr);
    } else {
        cash.opening = s.openingBalanceKhr + s.openingBalance * rate;
        cash.counted = countedUsd * rate + countedKhr;
    }
    cash.expected = cash.opening + s.cashSales + membershipCash;
    return cash;
}

double CloseShiftFigures::membershipCash(const Input& in)
{
    // Starts from empty figures so that the cash tally holds movements only. compute() calls this
    // for the drawer because its own cash tally already includes the order totals.
    CloseShiftFigures f;
    addMembership(f, in, false);
    return f.cash.amount;
}

CloseShiftFigures CloseShiftFigures::compute(const Input& in)
{
    CloseShiftFigures f;
    f.baseCurrency = in.baseCurrency;
    f.exchangeRate = in.exchangeRate;

    QMap<QString, QList<Product>> byCategory; // ordered by name, code unit by code unit
    for (const Json& order : in.orders) {
        JsonRead::requireObject(order, "order");
        // Orders that are not invoices are dropped before discounts, tenders and items, so those
        // three cover the same set of orders.
        if (fromText<OrderStatus>(JsonRead::text(order, {"status"}).value_or(QString()), Qt::CaseInsensitive)
            != OrderStatus::invoice)
            continue;
        const double discount = realOr0(order, "discountAmount");
        // Only discounts above 0 are added, so the tally's count is the number of discounted
        // invoices.
        if (discount > 0)
            f.invoiceDiscount.add(discount);
        addOrderTender(f, order, realOr0(order, "totalAmount"));
        addItems(byCategory, order, in);
    }
    addMembership(f, in, true);

    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
        Group group;
        group.categoryName = it.key();
        group.products = it.value();
        // The stable sort keeps products of equal quantity in the order they were first sold:
        // quantities 5, 8, 5 become 8, then the first 5, then the second.
        std::stable_sort(group.products.begin(), group.products.end(),
                         [](const Product& a, const Product& b) { return a.qty > b.qty; });
        // Each category yields a header, its products and a total, so three products make five
        // rows. Page breaks are counted in these rows, headers and totals included.
        f.rows.append({Row::Kind::categoryHeader, group.categoryName, 0, 0, 0});
        for (const Product& p : group.products) {
            group.totalQty += p.qty;
            group.totalDiscount += p.discount;
            group.totalAmount += p.total;
            f.rows.append({Row::Kind::product, p.name, p.qty, p.discount, p.total});
        }
        f.rows.append(
            {Row::Kind::categoryTotal, group.categoryName, group.totalQty, group.totalDiscount, group.totalAmount});
        f.grandQty += group.totalQty;
        f.grandDiscount += group.totalDiscount;
        f.grandTotal += group.totalAmount;
        f.groups.append(group);
    }

    f.openingUsd = in.shift.openingBalance;
    f.openingKhr = in.shift.openingBalanceKhr;
    f.countedUsd = in.countedUsd;
    f.countedKhr = in.countedKhr;
    const DrawerCash drawer =
        drawerCash(in.shift, membershipCash(in), in.countedUsd, in.countedKhr, f.baseCurrency, in.exchangeRate);
    f.openingTotal = drawer.opening;
    f.expectedCash = drawer.expected;
    f.countedTotal = drawer.counted;
    f.difference = drawer.difference();
    return f;
}
