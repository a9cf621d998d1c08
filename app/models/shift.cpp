/*
 * Reads and writes a cash shift, moving its two times between the stored instants and the business
 * clock the rest of the struct uses. The sales figures are taken as the record gives them;
 * totalSales is not added up from the others.
 */
#include "models/shift.h"

#include "models/json_read.h"
#include "models/json_write.h"

Shift Shift::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "Shift");
    Shift s;
    s.id = JsonRead::whole(j, {"id"}).value_or(0);
    s.startTime = JsonRead::businessDate(j, {"startTime"}, true).value_or(DateHelper::getNowInTz7());
    // No fallback, unlike startTime: isOpen looks only at whether this is set, so a default time
    // would turn an open shift into a closed one.
    s.endTime = JsonRead::businessDate(j, {"endTime"}, true);
    s.notes = JsonRead::text(j, {"notes"});
    s.openingBalance = JsonRead::real(j, {"openingBalance"}).value_or(0);
    s.openingBalanceKhr = JsonRead::real(j, {"openingBalanceKhr"}).value_or(0);
    s.cashSales = JsonRead::real(j, {"cashSales"}).value_or(0);
    s.cashSalesKhr = JsonRead::real(j, {"cashSalesKhr"}).value_or(0);
    s.cardSales = JsonRead::real(j, {"cardSales"}).value_or(0);
    s.qrSales = JsonRead::real(j, {"qrSales"}).value_or(0);
    s.totalSales = JsonRead::real(j, {"totalSales"}).value_or(0);
    // The closing amounts stay unset when absent, which keeps a drawer with no recorded closing
    // balance apart from one closed at 0.
    s.closingBalance = JsonRead::real(j, {"closingBalance"});
    s.closingBalanceKhr = JsonRead::real(j, {"closingBalanceKhr"});
    return s;
}

nlohmann::ordered_json Shift::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    // Both times go through the same conversion that undoes the reading; writing the clock reading
    // unconverted would shift the time at the next read.
    j["startTime"] = JsonWrite::businessInstant(startTime);
    j["endTime"] = JsonWrite::businessInstant(endTime);
    j["notes"] = JsonWrite::text(notes);
    j["openingBalance"] = openingBalance;
    j["openingBalanceKhr"] = openingBalanceKhr;
    j["cashSales"] = cashSales;
    j["cashSalesKhr"] = cashSalesKhr;
    j["cardSales"] = cardSales;
    j["qrSales"] = qrSales;
    j["totalSales"] = totalSales;
    j["closingBalance"] = JsonWrite::real(closingBalance);
    j["closingBalanceKhr"] = JsonWrite::real(closingBalanceKhr);
    return j;
}
