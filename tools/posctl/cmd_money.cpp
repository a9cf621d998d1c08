/*
 * Rounds and formats money amounts, prices a cart given as JSON, and holds the cart loader that
 * the cart and sale commands share. runMoney passes the arguments after the subcommand to the
 * matching runner. Formatting and pricing both build a PosState on a temporary folder and set its
 * base currency and rate before asking for money texts. Pricing fills that state through loadCart,
 * gathers the figures in one JSON report, and prints either the report or a plain listing drawn
 * from it. Exit code 2 means wrong usage, 1 an unreadable or bad cart.
 */
#include "models/json_read.h"
#include "models/money_format.h"
#include "models/money_rounding.h"
#include "posctl_cart.h"
#include "posctl_command.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
using Json = nlohmann::ordered_json;

// Serves both as the registry's help text and as runMoney's usage line for an unknown subcommand.
const char* kUsage = "round VALUE [DECIMALS] | format AMOUNT [--base USD|KHR] [--rate R] [--currency CODE] | "
                     "price FILE|- [--json]  money rounding, money texts, and the totals of a cart given as JSON";

// The store as the store-profile step leaves it for a base currency and rate.
void activateBase(PosState& state, const QString& base, double rate)
{
    // The webadmin fields are filled before activate() runs, and callers ask for money texts after
    // it.
    state.profile().overrideStoreProfile = false;
    state.profile().webadmin.baseCurrency = baseCurrencyOf(base);
    state.profile().webadmin.exchangeRate = rate;
    state.profile().activate();
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

int runRound(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // A missing value and an unreadable one both end up empty here, so one check below covers
    // them.
    const std::optional<double> value = args.isEmpty() ? std::nullopt : number(args.at(0));
    // Starts true because DECIMALS may be left out: "round 2.5" uses 2 decimals, while "round 2.5
    // x" clears the flag and ends in the usage line.
    bool ok = true;
    const int decimals = args.size() > 1 ? args.at(1).toInt(&ok) : 2;
    if (!value || !ok) {
        err << "usage: posctl money round VALUE [DECIMALS]\n";
        return 2;
    }
    out << QString::fromStdString(moneyFixedText(*value, decimals)) << "\n";
    return 0;
}

int runFormat(QStringList args, QTextStream& out, QTextStream& err)
{
    // The options are taken out of the list first, so that the size check below counts the amount
    // alone. That is why args is passed by value.
    const QString base = takeOption(args, QStringLiteral("--base"), QStringLiteral("USD")).toUpper();
    const std::optional<double> rate = number(takeOption(args, QStringLiteral("--rate"), QStringLiteral("4000")));
    const QString currency = takeOption(args, QStringLiteral("--currency"));
    const std::optional<double> amount = args.size() == 1 ? number(args.at(0)) : std::nullopt;
    if (!amount || !rate) {
        err << "usage: posctl money format AMOUNT [--base USD|KHR] [--rate R] [--currency CODE]\n";
        return 2;
    }
    // Declared before the state, so it is destroyed after it: the folder, removed by its
    // destructor, outlives the PosState that works on it.
    QTemporaryDir folder;
    PosState state(PosState::Options::quiet(folder.path()));
    activateBase(state, base, *rate);
    out << "price      " << state.money().formatPrice(*amount) << "\n";
    out << "secondary  " << state.money().formatSecondaryPrice(*amount) << "\n";
    out << "dual       " << state.money().formatDualPrice(*amount) << "\n";
    // Without --currency the amount is shown in both USD and KHR, otherwise in the named currency
    // alone.
    const QStringList codes =
        currency.isEmpty() ? QStringList{QStringLiteral("USD"), QStringLiteral("KHR")} : QStringList{currency};
    for (const QString& code : codes)
        out << "in " << code.leftJustified(7) << state.money().formatPriceForCurrency(baseCurrencyOf(code), *amount)
            << "\n";
    return 0;
}

// A present value replaces the field; one of the wrong kind, or a number that does not fit,
// fails the command with a RecordError naming the key.
template <class T>
void readIf(const Json& cart, const char* key, T& field)
{
    // An absent key leaves the field as it was, so callers put the default or current value in it
    // beforehand.
    const Json* value = JsonRead::find(cart, {key});
    if (!value)
        return;
    // The choice is made at compile time, so a QString or bool field never instantiates the number
    // reader.
    if constexpr (std::is_same_v<T, QString>)
        field = *JsonRead::text(cart, {key});
    else if constexpr (std::is_same_v<T, bool>)
        field = *JsonRead::flag(cart, {key});
    else
        field = JsonRead::number<T>(*value, key, JsonRead::Whole::cut);
}

// A domain word as the document writes it; a text no value has is kept as it came.
template <class E>
void readWord(const Json& cart, const char* key, StoredWord<E>& field)
{
    // Goes through readIf so that a value of the wrong kind throws before the field is touched.
    // The key is looked up again afterwards because an absent key and an empty text both leave
    // this string empty, and just the second may replace the field.
    QString text;
    readIf(cart, key, text);
    if (JsonRead::find(cart, {key}))
        field = StoredWord<E>::fromStored(text);
}

// Reads the cart document into the store: settings under the store's own field names, then the
// lines, the customer and the points to redeem.

} // namespace

// Throws on a bad document, and settings written before the throw stay in the state, so the
// callers catch the exception and give up on the command. The steps run from settings to lines to
// customer, with the points last.
void loadCart(PosState& state, const nlohmann::ordered_json& cart)
{
    QString base = QStringLiteral("USD");
    double rate = 4000;
    readIf(cart, "baseCurrency", base);
    readIf(cart, "exchangeRate", rate);
    // Activated before the position and separators are read, so the document's own format values
    // are written after activate() has run.
    activateBase(state, base, rate);
    if (QString position; JsonRead::find(cart, {"currencyPosition"})) {
        readIf(cart, "currencyPosition", position);
        state.profile().baseFormat.position = storedCurrencyPosition(position);
    }
    readIf(cart, "thousandSeparator", state.profile().baseFormat.thousandSeparator);
    readIf(cart, "decimalSeparator", state.profile().baseFormat.decimalSeparator);
    readIf(cart, "enableTax", state.settings().enableTax);
    readWord(cart, "taxType", state.settings().taxType);
    readIf(cart, "taxPercentage", state.settings().taxPercentage);
    // Starts from the order's current discount, so a document naming one of the three keys keeps
    // the other two. All three are then placed in one call.
    StoredWord<DiscountType> discountType = state.order().discountType();
    double discountPercentage = state.order().discountPercentage();
    double fixedDiscountAmount = state.order().fixedDiscountAmount();
    readWord(cart, "discountType", discountType);
    readIf(cart, "discountPercentage", discountPercentage);
    readIf(cart, "fixedDiscountAmount", fixedDiscountAmount);
    state.order().placeOrderDiscount(discountType, discountPercentage, fixedDiscountAmount);
    readIf(cart, "enableLoyaltyPoints", state.settings().enableLoyaltyPoints);
    readIf(cart, "loyaltySpendThreshold", state.settings().loyaltySpendThreshold);
    readIf(cart, "loyaltyPointsEarned", state.settings().loyaltyPointsEarned);
    readIf(cart, "pointRedemptionRate", state.settings().pointRedemptionRate);

    // Without an "items" key the order's lines stay as they are. With one, the document's lines
    // are added after those already there.
    if (auto it = cart.find("items"); it != cart.end()) {
        QList<CartItem> lines = state.order().items();
        for (const Json& entry : *it) {
            CartItem line;
            // at() throws when "product" is missing, so one such line fails the whole cart. The
            // quantities are milder: a missing quantity counts as 1 and a missing printed quantity
            // as 0.
            line.product = Product::fromJson(entry.at("product"));
            line.quantity = JsonRead::real(entry, {"quantity"}).value_or(1.0);
            line.printedQuantity = JsonRead::real(entry, {"printedQuantity"}).value_or(0.0);
            line.discountType =
                StoredWord<DiscountType>::fromStored(JsonRead::text(entry, {"discountType"}, JsonRead::Mode::lenient));
            line.discountValue = JsonRead::real(entry, {"discountValue"}).value_or(0.0);
            line.promoLabel = QString::fromStdString(entry.value("promoLabel", std::string()));
            // A modifier may leave out its fields, which then read as product 0, an empty name and
            // price 0, but a name that is not a string throws.
            if (auto mods = entry.find("modifiers"); mods != entry.end()) {
                for (const Json& m : *mods)
                    line.selectedModifiers.append({JsonRead::cutWhole(m, {"productId"}).value_or(0),
                                                   QString::fromStdString(m.value("name", std::string())),
                                                   JsonRead::real(m, {"price"}).value_or(0.0)});
            }
            lines.append(line);
        }
        // Placed once after the loop, so an entry that throws leaves the order's lines unchanged.
        state.order().placeLines(lines);
    }
    // A null customer counts as none. "redeemPoints" is read inside this block, so it has no
    // effect without a customer.
    if (auto it = cart.find("customer"); it != cart.end() && !it->is_null()) {
        state.order().attachCustomer(CustomerModel::fromJson(*it));
        // The document's discount wins over the group's.
        StoredWord<DiscountType> discountType = state.order().discountType();
        // Read again after the customer is attached, which may have changed it. If the order now
        // holds 10 percent, a document with discountPercentage 5 puts back 5, and one without the
        // key keeps 10.
        double discountPercentage = state.order().discountPercentage();
        readWord(cart, "discountType", discountType);
        readIf(cart, "discountPercentage", discountPercentage);
        state.order().placeOrderDiscount(discountType, discountPercentage, state.order().fixedDiscountAmount());
        // Comes after the lines, the customer and the final discount are in place; a missing key
        // redeems 0 points.
        state.order().applyRedeemedLoyaltyPoints(JsonRead::cutWhole(cart, {"redeemPoints"}).value_or(0));
    }
}

namespace {

// Three decimals without trailing zeros: 2 reads 2, 1.5 reads 1.5.
QString quantityText(double quantity)
{
    // The fixed three decimals guarantee a point, which stops the loop before it reaches whole
    // digits: 10 becomes "10.000", then "10.", then "10". A quantity below half a thousandth, such
    // as 0.0004, reads "0".
    QString text = QString::number(quantity, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

Json amountJson(const PosState& state, double value)
{
    // Keeps the plain number beside its two texts, so that a program reading the JSON need not
    // parse formatted money.
    return Json{{"value", value},
                {"text", state.money().formatPrice(value).toStdString()},
                {"dual", state.money().formatDualPrice(value).toStdString()}};
}

int runPrice(QStringList args, QTextStream& out, QTextStream& err)
{
    // Removed wherever it stands, so the flag may come before or after FILE, and the size check
    // sees the file name alone.
    const bool asJson = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.size() != 1) {
        err << "usage: posctl money price FILE|- [--json]\n";
        return 2;
    }
    QFile file;
    // "-" reads standard input; for a path, the comma expression sets the name before opening.
    const bool opened = args.first() == QLatin1String("-")
        ? file.open(stdin, QIODevice::ReadOnly)
        : (file.setFileName(args.first()), file.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "posctl: cannot read " << args.first() << "\n";
        return 1;
    }
    QTemporaryDir folder;
    PosState state(PosState::Options::quiet(folder.path()));
    try {
        loadCart(state, Json::parse(file.readAll().toStdString()));
    } catch (const std::exception& error) {
        err << "posctl: bad cart: " << error.what() << "\n";
        return 1;
    }

    Json report;
    Json lines = Json::array();
    // Taken after loadCart, since the cart decides the currency and the format.
    const MoneyFormat money = state.money();
    const int decimals = money.decimals();
    for (const CartItem& line : state.order().items())
        lines.push_back(Json{{"name", line.product.name.toStdString()},
                             {"quantity", line.quantity},
                             {"discount", line.discountAmount(decimals)},
                             {"total", line.total(decimals)},
                             {"text", money.formatPrice(line.total(decimals)).toStdString()}});
    report["lines"] = lines;
    report["subtotal"] = amountJson(state, state.order().subtotal());
    report["orderDiscount"] = amountJson(state, state.order().orderDiscountAmount());
    report["loyaltyDiscount"] = amountJson(state, state.order().loyaltyDiscountAmount());
    report["discount"] = amountJson(state, state.order().discountAmount());
    report["tax"] = amountJson(state, state.order().taxAmount());
    report["total"] = amountJson(state, state.order().total());
    report["totalUsd"] = state.money().formatPriceForCurrency(CurrencyCode::usd, state.order().total()).toStdString();
    report["totalKhr"] = state.money().formatPriceForCurrency(CurrencyCode::khr, state.order().total()).toStdString();
    // The loyalty part exists just when a customer is attached, and the listing below tests for
    // the key before reading it.
    if (state.order().selectedCustomer()) {
        // No refusal is stored as a JSON null, so the key stays present and the listing can test
        // it with is_null().
        const std::optional<QString> reason = state.order().customerRedeemEligibilityError();
        report["loyalty"] = Json{{"pointsRedeemed", state.order().loyaltyPointsRedeemed()},
                                 {"maxRedeemable", state.order().maxRedeemablePoints()},
                                 {"remaining", state.order().remainingLoyaltyPoints()},
                                 {"estimatedEarned", state.order().estimatedPointsEarned()},
                                 {"redeemRefusal", reason ? Json(reason->toStdString()) : Json()}};
    }

    if (asJson) {
        out << QString::fromStdString(report.dump(2)) << "\n";
        return 0;
    }
    // The listing reads the report instead of asking the order again, so both outputs show the
    // same figures. The line discounts and the USD and KHR totals appear in the JSON alone.
    for (const Json& line : lines)
        out << QString::fromStdString(line["name"].get<std::string>()) << "  x"
            << quantityText(line["quantity"].get<double>()) << "  "
            << QString::fromStdString(line["text"].get<std::string>()) << "\n";
    // These names must match report keys that amountJson filled, because "dual" is read from each.
    // The width of 16 lines up with the padded "points" and "refusal" labels.
    for (const char* key : {"subtotal", "orderDiscount", "loyaltyDiscount", "discount", "tax", "total"})
        out << QString::fromLatin1(key).leftJustified(16)
            << QString::fromStdString(report[key]["dual"].get<std::string>()) << "\n";
    if (report.contains("loyalty")) {
        const Json& l = report["loyalty"];
        out << "points          redeemed " << l["pointsRedeemed"].get<int>() << ", max "
            << l["maxRedeemable"].get<int>() << ", remaining " << l["remaining"].get<int>() << ", earned "
            << l["estimatedEarned"].get<int>() << "\n";
        if (!l["redeemRefusal"].is_null())
            out << "refusal         " << QString::fromStdString(l["redeemRefusal"].get<std::string>()) << "\n";
    }
    return 0;
}

int runMoney(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty string when there are no arguments, so a bare "money" falls through
    // to the usage line.
    const QString sub = args.value(0);
    if (sub == QLatin1String("round"))
        return runRound(args.mid(1), out, err);
    if (sub == QLatin1String("format"))
        return runFormat(args.mid(1), out, err);
    if (sub == QLatin1String("price"))
        return runPrice(args.mid(1), out, err);
    err << "usage: posctl money " << kUsage << "\n";
    return 2;
}
PosctlRegistry::Add reg({"money", kUsage, runMoney});
} // namespace
