/*
 * Checks how JSON records for customers, cards, staff, shifts, tenders and floors are read and
 * written back. Rows made with readerRow pair an input text with the JSON expected from it, or
 * with "throws", and checkReader runs them against one record type. The readers differ in
 * strictness: customer, card, card transaction and tender readers take numbers from text and fall
 * back to defaults, while employee, shift and floor readers refuse the wrong JSON kinds tried
 * here. Where a missing or unreadable time becomes "now", a FixedClock must be in place before the
 * record is read. Full fixtures at the end go through checkRoundTrip.
 */
#include "models/customer_model.h"
#include "models/employee.h"
#include "models/floor_model.h"
#include "models/membership_transaction.h"
#include "models/payment_method.h"
#include "models/shift.h"
#include "record_checks.h"
#include "test_registry.h"
#include "test_support.h"

#include <QtTest>

namespace test_records_people {

namespace {
// The instant at which the card and shift rows are read. It comes back in their expected JSON as
// 2025-01-02T03:04:05.000Z, so changing it means changing those rows too. Month, day, hour, minute
// and second are 1 to 5, all different, so two swapped parts would show.
const QDateTime kNow(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    // UTC is named because QDateTime takes the machine's local time when no zone is given, and the
    // expiry rows, which differ by a single second, would then pass or fail by where they run.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

// Qt Test finds the private slots by name: X_data runs first and fills a table, then X is called
// once for each row of it. A renamed test therefore needs its _data slot renamed with it. Q_OBJECT
// in a .cpp file also needs the .moc include at the end, without which the class has no
// meta-object code.
class TestRecordsPeople : public QObject {
    Q_OBJECT
private slots:
    void customer_data()
    {
        // The columns have to exist before the first row is added. An expected text names just the
        // keys its row is about, so the "defaults" row is long and the others are short.
        addReaderColumns();
        readerRow("defaults", "{}",
                  R"({"id":0,"code":"","name":"","gender":"Other","customerGroupId":null,"customerGroup":null,
                      "loyaltyPoints":0,"totalSpent":0.0,"totalOrders":0,"notes":"","isActive":true})");
        readerRow("id text 42", R"({"id":"42"})", R"({"id":42})");
        // An id counts as a number when it is a JSON integer or text holding one. 42.0 is a JSON
        // float, so it is not cut down to 42 but gives the default 0.
        readerRow("id 42.0 gives 0", R"({"id":42.0})", R"({"id":0})");
        // An optional id has no 0 to fall back on: unreadable text gives null, meaning no group,
        // so a customer is not tied to a group with id 0.
        readerRow("group id text x gives none", R"({"customerGroupId":"x"})", R"({"customerGroupId":null})");
        readerRow("group id text 3", R"({"customerGroupId":"3"})", R"({"customerGroupId":3})");
        // Blanks around a number in text do not matter: " 4 " is read as 4.
        readerRow("numbers as text", R"({"loyaltyPoints":"15","totalSpent":"12.5","totalOrders":" 4 "})",
                  R"({"loyaltyPoints":15,"totalSpent":12.5,"totalOrders":4})");
        readerRow("unreadable numbers default", R"({"loyaltyPoints":"lots","totalSpent":true})",
                  R"({"loyaltyPoints":0,"totalSpent":0.0})");
        readerRow("texts from numbers", R"({"phone":85512345678,"code":7.5})",
                  R"({"phone":"85512345678","code":"7.5"})");
        // The customer flag is on unless it is clearly off. JSON false and the exact text "false"
        // turn it off; "False" with a capital and the number 0 leave it on. The customer group
        // flag below leans the other way.
        readerRow("active text False", R"({"isActive":"False"})", R"({"isActive":true})");
        readerRow("active text false", R"({"isActive":"false"})", R"({"isActive":false})");
        readerRow("active JSON false", R"({"isActive":false})", R"({"isActive":false})");
        readerRow("active number 0", R"({"isActive":0})", R"({"isActive":true})");
        readerRow("group not an object", R"({"customerGroup":[1]})", R"({"customerGroup":null})");
        // Keys are matched by exact letter case, so "Id" and "Name" count as absent and the
        // defaults 0 and "" come out.
        readerRow("camel keys only", R"({"Id":5,"Name":"Dara"})", R"({"id":0,"name":""})");
    }
    void customer() { checkReader<CustomerModel>(); }

    void customerGroup_data()
    {
        addReaderColumns();
        readerRow("no flag is inactive", R"({"id":1})",
                  R"({"id":1,"name":"","discountPercentage":0.0,"minimumPoints":0,"description":""})");
        readerRow("colour default", "{}", R"({"colorCode":"\u00231890ff"})");
        readerRow("text true is active", R"({"isActive":"true"})", R"({"isActive":true})");
        // Here the text has to be exactly "true" to switch the group on; "TRUE" leaves it off. The
        // customer flag above treats odd spellings the opposite way, so the two readers cannot
        // share one flag rule.
        readerRow("text TRUE is inactive", R"({"isActive":"TRUE"})", R"({"isActive":false})");
        readerRow("numbers as text", R"({"discountPercentage":"5","minimumPoints":"abc"})",
                  R"({"discountPercentage":5.0,"minimumPoints":0})");
    }
    void customerGroup() { checkReader<CustomerGroupModel>(); }

    void card_data()
    {
        addReaderColumns();
        readerRow("defaults", "{}",
                  R"({"id":0,"cardNumber":"","cardChip":null,"customerId":0,"balance":0.0,"status":"Active",
                      "issuedAt":null,"lastUsedAt":null,"expiresAt":null})");
        readerRow("balance text 12.50", R"({"balance":"12.50"})", R"({"balance":12.5})");
        readerRow("balance text abc", R"({"balance":"abc"})", R"({"balance":0.0})");
        // A balance no till holds is refused, never shown as nothing on the card.
        readerRow("balance 1e308 fails", R"({"balance":1e308})", "throws");
        // "inf" does convert to a number, so it does not take the 0.0 fallback that "abc" gets two
        // rows up. It is not finite and is refused just as 1e308 is.
        readerRow("balance text inf fails", R"({"balance":"inf"})", "throws");
        readerRow("ids as text", R"({"id":"9","customerId":"4","cardNumber":100200})",
                  R"({"id":9,"customerId":4,"cardNumber":"100200"})");
        readerRow("expiry instant kept", R"({"expiresAt":"2025-03-01T00:00:00Z"})",
                  R"({"expiresAt":"2025-03-01T00:00:00.000Z"})");
        // The offset is worked into the instant: 07:00 at +07:00 is 00:00 UTC, the same moment as
        // in the row before.
        readerRow("expiry with offset", R"({"expiresAt":"2025-03-01T07:00:00+07:00"})",
                  R"({"expiresAt":"2025-03-01T00:00:00.000Z"})");
        // A date that is present but unreadable becomes the current time, while an absent one
        // stays null, as the defaults row shows. The expected text is kNow.
        readerRow("unreadable date is now", R"({"issuedAt":"someday"})", R"({"issuedAt":"2025-01-02T03:04:05.000Z"})");
    }
    void card()
    {
        // The clock has to be fixed before checkReader reads the record and stay in scope until it
        // is done, or the "unreadable date is now" row would compare against the real time.
        FixedClock clock(kNow);
        checkReader<MembershipCard>();
    }

    void cardHolder_data()
    {
        // Input is a QByteArray column, so each row wraps its JSON in QByteArray(...). A bare
        // literal streamed into a row is stored as QString, which fits the name and phone columns
        // but not this one.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("name"); // "-" for none
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("customerActive");
        // Names are looked for from the inside out: the nested customer's name, then its
        // customerName, then the card's own customerName, then the card's own name. This row has
        // no nested name, so the nested customerName "Sokha" wins over both of the card's texts.
        QTest::newRow("nested customerName beats the card's")
            << QByteArray(R"({"customer":{"customerName":"Sokha"},"customerName":"Card","name":"Own"})") << "Sokha"
            << "-" << true;
        QTest::newRow("nested name first")
            << QByteArray(R"({"customer":{"name":"Dara","customerName":"X","phoneNumber":"012"}})") << "Dara"
            << "012" << true;
        // For the card's own phone, phone comes before phoneNumber: "099" is taken and "011" is
        // passed over.
        QTest::newRow("own customerName, then own name")
            << QByteArray(R"({"customerName":"Card","name":"Own","phone":"099","phoneNumber":"011"})") << "Card"
            << "099" << true;
        QTest::newRow("own name when no customerName") << QByteArray(R"({"name":"Own"})") << "Own"
                                                       << "-" << true;
        QTest::newRow("customer not an object is ignored")
            << QByteArray(R"({"customer":"Sokha","customerPhone":"010"})") << "-"
            << "010" << true;
        // A null inside the nested customer counts as no value, so the search goes on to the
        // card's own name instead of stopping at the object.
        QTest::newRow("nested without a value falls to the card")
            << QByteArray(R"({"customer":{"name":null},"name":"Own"})") << "Own"
            << "-" << true;
        QTest::newRow("customer inactive") << QByteArray(R"({"customer":{"isActive":false}})") << "-"
                                           << "-" << false;
        QTest::newRow("customer inactive as text") << QByteArray(R"({"customer":{"isActive":"false"}})") << "-"
                                                   << "-" << false;
        QTest::newRow("customer flag null is active") << QByteArray(R"({"customer":{"isActive":null}})") << "-"
                                                      << "-" << true;
        // When both flags are there, the card's own isCustomerActive has the last word over the
        // nested customer's isActive. It follows the customer flag's spelling rule, so "False" in
        // the next row still means active.
        QTest::newRow("card flag replaces customer's")
            << QByteArray(R"({"customer":{"isActive":true},"isCustomerActive":false})") << "-"
            << "-" << false;
        QTest::newRow("card flag False is active") << QByteArray(R"({"isCustomerActive":"False"})") << "-"
                                                   << "-" << true;
    }
    void cardHolder()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(bool, customerActive);
        const auto c = MembershipCard::fromJson(Json::parse(input.toStdString()));
        // An absent optional is turned into "-" so that it can be told apart from a present but
        // empty text, which would compare as "".
        QCOMPARE(c.customerName.value_or(QStringLiteral("-")), name);
        QCOMPARE(c.phoneNumber.value_or(QStringLiteral("-")), phone);
        QCOMPARE(c.isCustomerActive, customerActive);
    }

    void cardExpiry_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("canTransact");
        const QByteArray march = R"({"status":"Active","expiresAt":"2025-03-01T00:00:00Z"})";
        // The expiry instant still belongs to the valid time: 23:59:59 and 00:00:00 pass, and
        // 00:00:01 is the first second at which the card is expired. A change of the comparison
        // from "after" to "at or after" would break the middle row.
        QTest::newRow("second before expiry") << march << utc(2025, 2, 28, 23, 59, 59) << false << true;
        QTest::newRow("at the expiry instant") << march << utc(2025, 3, 1, 0, 0) << false << true;
        QTest::newRow("second after expiry") << march << utc(2025, 3, 1, 0, 0, 1) << true << false;
        QTest::newRow("no expiry") << QByteArray(R"({"status":"Active"})") << utc(2099, 1, 1, 0, 0) << false << true;
        // canTransact needs the status spelled exactly "Active". A lower-case status blocks the
        // card without making it expired, which is why the two results are checked apart.
        QTest::newRow("status in lower case") << QByteArray(R"({"status":"active"})") << kNow << false << false;
        QTest::newRow("blocked") << QByteArray(R"({"status":"Blocked"})") << kNow << false << false;
        // No status is given, so the default "Active" applies and there is no expiry. The refusal
        // can come from the customer flag alone.
        QTest::newRow("customer inactive") << QByteArray(R"({"isCustomerActive":false})") << kNow << false << false;
    }
    void cardExpiry()
    {
        QFETCH(QByteArray, input);
        QFETCH(QDateTime, now);
        QFETCH(bool, expired);
        QFETCH(bool, canTransact);
        // Expiry is judged against the clock when isExpired and canTransact are called, so the
        // fixed clock has to outlive both checks and not just the reading.
        FixedClock clock(now);
        const auto c = MembershipCard::fromJson(Json::parse(input.toStdString()));
        QCOMPARE(c.isExpired(), expired);
        QCOMPARE(c.canTransact(), canTransact);
    }

    // A date is held in memory as business wall time, seven hours ahead of UTC: midnight UTC on 1
    // March is 07:00 the same day. The rows in card_data show the text form staying in UTC, so
    // code that takes date() or time() from a card gets local values.
    void cardHoldsBusinessTime()
    {
        const auto c = MembershipCard::fromJson(Json::parse(R"({"expiresAt":"2025-03-01T00:00:00Z"})"));
        QVERIFY(c.expiresAt);
        QCOMPARE(c.expiresAt->date(), QDate(2025, 3, 1));
        QCOMPARE(c.expiresAt->time(), QTime(7, 0));
    }

    // The customer's own flag is handed down to its card on reading and replaces what the card
    // says, in both directions. An inactive customer thus blocks a card with status "Active" and
    // isCustomerActive true.
    void customerFlagReachesTheCard()
    {
        const auto c = CustomerModel::fromJson(
            Json::parse(R"({"id":1,"isActive":false,"membershipCard":{"status":"Active","isCustomerActive":true}})"));
        // QVERIFY leaves the function when it fails, so the card is not dereferenced below if it
        // was not read.
        QVERIFY(c.membershipCard);
        QVERIFY(!c.membershipCard->isCustomerActive);
        QVERIFY(!c.membershipCard->canTransact());
        // The card is read with the customer but not written with it; a customer sent back carries
        // no membershipCard key.
        QVERIFY(!c.toJson().contains("membershipCard"));

        // "yes" is not "false", so the customer is active by the loose rule and overrides the
        // card's false.
        const Json in = Json::parse(
            R"({"isActive":"yes","membershipCard":{"isCustomerActive":false},"customerGroup":{"name":"Gold"}})");
        const Json copy = in;
        const auto active = CustomerModel::fromJson(in);
        QVERIFY(active.membershipCard->isCustomerActive);
        QCOMPARE(active.customerGroup->name, QStringLiteral("Gold"));
        // Handing the flag down must not alter the caller's JSON. The copy was made before the
        // read, and comparing the dumps would show a changed or added key.
        QCOMPARE(QString::fromStdString(in.dump()), QString::fromStdString(copy.dump()));
    }

    // A card given as text is treated as no card and the customer is still read. Compare
    // floor_data, where a table that is not an object makes the whole read fail.
    void cardNotAnObjectIsNone()
    {
        const auto c = CustomerModel::fromJson(Json::parse(R"({"membershipCard":"CARD-1"})"));
        QVERIFY(!c.membershipCard);
    }

    void transaction_data()
    {
        addReaderColumns();
        readerRow(
            "defaults", "{}",
            R"({"id":0,"transactionType":"","amount":0.0,"paymentMethod":"Cash","referenceNo":null,"createdAt":null})");
        readerRow("amounts as text", R"({"amount":"5.5","balanceBefore":"10","balanceAfter":"x"})",
                  R"({"amount":5.5,"balanceBefore":10.0,"balanceAfter":0.0})");
        // A time without a zone is taken as UTC, so 10:00:00 comes back as 10:00:00.000Z and is
        // not moved by seven hours.
        readerRow("created instant kept", R"({"createdAt":"2025-05-05 10:00:00"})",
                  R"({"createdAt":"2025-05-05T10:00:00.000Z"})");
        readerRow("reference from number", R"({"referenceNo":12,"transactionType":"TopUp"})",
                  R"({"referenceNo":"12","transactionType":"TopUp"})");
        // A type is read as loosely as back offices write it; one no type has is kept as it came.
        readerRow("type in another spelling", R"({"transactionType":"top-up"})", R"({"transactionType":"TopUp"})");
        readerRow("older registration name", R"({"transactionType":"Registration Fee"})",
                  R"({"transactionType":"Registration"})");
        readerRow("type not known here", R"({"transactionType":"Refund"})", R"({"transactionType":"Refund"})");
        // Who made it tells one cashier's movements from another till's; absent: no one named.
        readerRow("operator kept", R"({"operationBy":"Sok Dara/2"})", R"({"operationBy":"Sok Dara/2"})");
        readerRow("no operator", "{}", R"({"operationBy":null})");
    }
    void transaction() { checkReader<MembershipTransaction>(); }

    // The hour is chosen so that the date rolls over: 20:00 UTC on 5 May plus seven hours is 03:00
    // on 6 May. Grouping transactions by date() therefore groups them by business day and not by
    // UTC day.
    void transactionTimeIsBusinessClock()
    {
        const auto t = MembershipTransaction::fromJson(Json::parse(R"({"createdAt":"2025-05-05T20:00:00Z"})"));
        QCOMPARE(t.createdAt->date(), QDate(2025, 5, 6));
        QCOMPARE(t.createdAt->time(), QTime(3, 0));
    }

    void employee_data()
    {
        addReaderColumns();
        readerRow("defaults", "{}",
                  R"({"id":0,"firstName":"","lastName":"","employeeCode":null,"hireDate":null,"notes":null})");
        // The employee reader does not convert between kinds. A customer's phone sent as a number
        // becomes text, but an employee's phoneNumber sent as one is refused, and so is an id sent
        // as text.
        readerRow("phone as number fails", R"({"phoneNumber":85512345})", "throws");
        readerRow("id as text fails", R"({"id":"3"})", "throws");
        // The hire date is plain text all the way through: it is not parsed, moved to another zone
        // or cut to its date part.
        readerRow("hire date kept as text", R"({"hireDate":"2024-01-15T00:00:00"})",
                  R"({"hireDate":"2024-01-15T00:00:00"})");
    }
    void employee() { checkReader<Employee>(); }

    void employeeFullName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("full");
        QTest::newRow("both") << "Sokha"
                              << "Chan"
                              << "Sokha Chan";
        // The blank goes in only between two names that are there; a missing part leaves no blank
        // at the start or end.
        QTest::newRow("no last name") << "Sokha"
                                      << ""
                                      << "Sokha";
        QTest::newRow("no first name") << ""
                                       << "Chan"
                                       << "Chan";
    }
    void employeeFullName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, full);
        Employee e;
        e.firstName = first;
        e.lastName = last;
        QCOMPARE(e.fullName(), full);
    }

    void shift_data()
    {
        addReaderColumns();
        // A shift always has a start, so a missing one becomes the current time, while a missing
        // end stays null and marks the shift as open. The closing balances are null and not 0.0,
        // which keeps "not counted yet" apart from an empty drawer.
        readerRow("defaults: starts now", "{}",
                  R"({"id":0,"startTime":"2025-01-02T03:04:05.000Z","endTime":null,"openingBalance":0.0,
                      "closingBalance":null,"closingBalanceKhr":null})");
        // Money as text is refused here, although the card reader takes "12.50". A wrong kind of
        // startTime is refused as well, but text that is no date falls back to now.
        readerRow("opening balance text fails", R"({"openingBalance":"10"})", "throws");
        readerRow("opening balance 1e308 fails", R"({"openingBalance":1e308})", "throws");
        readerRow("start as number fails", R"({"startTime":1735689600})", "throws");
        readerRow("unreadable start is now", R"({"startTime":"soon"})", R"({"startTime":"2025-01-02T03:04:05.000Z"})");
        readerRow("closing balance whole number", R"({"closingBalance":20,"closingBalanceKhr":82000})",
                  R"({"closingBalance":20.0,"closingBalanceKhr":82000.0})");
        readerRow("notes as number fails", R"({"notes":1})", "throws");
    }
    void shift()
    {
        FixedClock clock(kNow);
        checkReader<Shift>();
    }

    void shiftOpenState()
    {
        const auto open = Shift::fromJson(Json::parse(R"({"id":1,"startTime":"2025-01-01T01:00:00Z"})"));
        QVERIFY(open.isOpen());
        QCOMPARE(open.startTime.time(), QTime(8, 0));
        // Only the end time decides whether a shift is open. No start is given here and no clock
        // is fixed, so the start is the real current time, which the result does not rest on.
        QVERIFY(!Shift::fromJson(Json::parse(R"({"endTime":"2025-01-01T09:00:00Z"})")).isOpen());
    }

    void tender_data()
    {
        addReaderColumns();
        readerRow("defaults", "{}",
                  R"({"id":0,"name":"","code":"","type":"Custom","icon":null,"openCashDrawer":false,
                      "requireReference":false,"isActive":true,"displayOrder":0,"isSystem":false,"branchId":null})");
        // Tender flags are on only when they say so: JSON true or the text "true" in any letter
        // case. "yes" and the number 1 count as off, although a missing isActive gives true.
        readerRow("active text TRUE", R"({"isActive":"TRUE"})", R"({"isActive":true})");
        readerRow("active text yes", R"({"isActive":"yes"})", R"({"isActive":false})");
        readerRow("active JSON false", R"({"isActive":false})", R"({"isActive":false})");
        readerRow("drawer text True", R"({"openCashDrawer":"True"})", R"({"openCashDrawer":true})");
        readerRow("drawer number 1", R"({"openCashDrawer":1})", R"({"openCashDrawer":false})");
        readerRow("branch text 3", R"({"branchId":"3"})", R"({"branchId":3})");
        readerRow("branch text x", R"({"branchId":"x"})", R"({"branchId":null})");
        readerRow("branch number", R"({"branchId":2})", R"({"branchId":2})");
        readerRow("numbers as text", R"({"id":"7","displayOrder":"2","isSystem":"true"})",
                  R"({"id":7,"displayOrder":2,"isSystem":true})");
    }
    void tender() { checkReader<PaymentMethod>(); }

    void builtInTenders()
    {
        const auto& methods = PaymentMethod::builtInMethods();
        QCOMPARE(methods.size(), 4);
        // The addresses are compared, not the contents: both calls have to return the same list
        // object, so a reference to it stays good between calls.
        QCOMPARE(&methods, &PaymentMethod::builtInMethods());
        const QStringList names{"Cash", "ABA KHQR", "Card", "Membership Card"};
        const QStringList types{"Cash", "QR", "Card", "MembershipCard"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(methods[i].id, i + 1);
            QCOMPARE(methods[i].displayOrder, i + 1);
            QCOMPARE(methods[i].name, names[i]);
            QCOMPARE(methods[i].type, types[i]);
            // Cash, at index 0, is the one built-in tender that opens the drawer.
            QCOMPARE(methods[i].openCashDrawer, i == 0);
            QVERIFY(methods[i].isSystem && methods[i].isActive && !methods[i].requireReference);
            QVERIFY(!methods[i].branchId && !methods[i].qrImagePath);
        }
        QCOMPARE(methods[1].code, QStringLiteral("KHQR"));
        QCOMPARE(methods[3].colorHex.value_or(QString()), QStringLiteral("#722ed1"));
    }

    void tenderListCacheReadsBack()
    {
        // This is a copy, so appending to it leaves the shared built-in list at its four entries.
        QList<PaymentMethod> list = PaymentMethod::builtInMethods();
        PaymentMethod bank;
        bank.id = 9;
        bank.name = QStringLiteral("ABA transfer");
        // These values differ from the reader's defaults (requireReference false, isActive true,
        // branchId null), so a key lost in writing or reading makes the comparison fail instead of
        // being filled in by a default.
        bank.requireReference = true;
        bank.isActive = false;
        bank.branchId = 2;
        bank.accountNumber = QStringLiteral("000 123 456");
        list.append(bank);
        Json cache = Json::array();
        for (const auto& m : list)
            cache.push_back(m.toJson());
        // Going through dump and parse checks the text that would be stored, not just the JSON
        // tree in memory.
        const Json reread = Json::parse(cache.dump());
        QList<PaymentMethod> back;
        for (const auto& j : reread)
            back.append(PaymentMethod::fromJson(j));
        QCOMPARE(back.size(), list.size());
        for (int i = 0; i < list.size(); ++i)
            QVERIFY2(back[i] == list[i], qPrintable(list[i].name));
    }

    void floor_data()
    {
        addReaderColumns();
        readerRow("no tables", R"({"id":1,"name":"Ground floor"})", R"({"id":1,"name":"Ground floor","tables":[]})");
        readerRow("table defaults", R"({"tables":[{"id":3,"name":"T3"}]})",
                  R"({"tables":[{"id":3,"name":"T3","status":"Available"}]})");
        // A known status is brought to its standard spelling, "bILLING" to "Billing". An unknown
        // one is kept as it came, so writing the floor back does not lose it.
        readerRow("table status in any letter case", R"({"tables":[{"id":3,"status":"bILLING"}]})",
                  R"({"tables":[{"id":3,"name":"","status":"Billing"}]})");
        readerRow("table status no status has, kept", R"({"tables":[{"id":3,"status":"Reserved"}]})",
                  R"({"tables":[{"id":3,"name":"","status":"Reserved"}]})");
        // The reading is all or nothing: one bad table fails the floor instead of leaving a floor
        // with a table missing.
        readerRow("tables not a list fails", R"({"tables":{"id":3}})", "throws");
        readerRow("table not an object fails", R"({"tables":[3]})", "throws");
        readerRow("table id as text fails", R"({"tables":[{"id":"3"}]})", "throws");
        readerRow("name as number fails", R"({"name":2})", "throws");
    }
    void floor() { checkReader<FloorModel>(); }

    void roundTrip_data()
    {
        // The kind is carried as text because a template argument is fixed at compile time and
        // cannot come from a row. roundTrip turns it back into a type, so a new kind needs a
        // branch there as well.
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("fixture");
        QTest::newRow("customer")
            << QByteArray("customer")
            << QByteArray(
                   R"({"id":42,"code":"C-042","name":"សុខា Sokha","phone":"012345678","email":"sokha@example.com","address":"St 51, Phnom Penh","gender":"Female","customerGroupId":2,"customerGroup":{"id":2,"name":"Gold","discountPercentage":5.0,"minimumPoints":100,"description":"Regulars","colorCode":"\u0023faad14","isActive":true},"loyaltyPoints":250,"totalSpent":123.45,"totalOrders":17,"notes":"Prefers oat milk","isActive":true})");
        QTest::newRow("customer group")
            << QByteArray("group")
            << QByteArray(
                   R"({"id":2,"name":"Gold","discountPercentage":5.5,"minimumPoints":100,"description":"","colorCode":"\u0023faad14","isActive":false})");
        QTest::newRow("membership card")
            << QByteArray("card")
            << QByteArray(
                   R"({"id":7,"cardNumber":"MC-0007","cardChip":"04A1B2C3","customerId":42,"balance":25.5,"status":"Blocked","issuedAt":"2024-12-31T17:00:00.000Z","lastUsedAt":"2025-01-01T02:03:04.500Z","expiresAt":"2026-01-01T00:00:00.000Z"})");
        QTest::newRow("card transaction")
            << QByteArray("transaction")
            << QByteArray(
                   R"({"id":3,"transactionType":"TopUp","amount":20.0,"balanceBefore":5.5,"balanceAfter":25.5,"paymentMethod":"QR","referenceNo":"R-1","notes":null,"operationBy":"sokha","createdAt":"2025-01-01T02:03:04.000Z"})");
        QTest::newRow("employee")
            << QByteArray("employee")
            << QByteArray(
                   R"({"id":5,"firstName":"Dara","lastName":"Chan","employeeCode":"E-005","position":"Cashier","department":"Front","phoneNumber":"099888777","email":null,"hireDate":"2024-01-15","status":"Active","rfidSerialNumber":"0012345678","notes":null})");
        // The drawer figures fit together: 50.0 + 120.5 = 170.5 in dollars, and 20000 + 41000 =
        // 61000 riel less the 500 in the notes gives 60500.
        QTest::newRow("shift")
            << QByteArray("shift")
            << QByteArray(
                   R"({"id":11,"startTime":"2025-01-01T01:00:00.000Z","endTime":"2025-01-01T10:30:00.000Z","notes":"Short of 500 riel","openingBalance":50.0,"openingBalanceKhr":20000.0,"cashSales":120.5,"cashSalesKhr":41000.0,"cardSales":30.0,"qrSales":12.25,"totalSales":172.75,"closingBalance":170.5,"closingBalanceKhr":60500.0})");
        QTest::newRow("tender")
            << QByteArray("tender")
            << QByteArray(
                   R"({"id":9,"name":"ABA transfer","code":"ABA","type":"Custom","icon":"bank","colorHex":"\u0023005f73","openCashDrawer":false,"requireReference":true,"isActive":true,"displayOrder":5,"isSystem":false,"branchId":2,"note":"Ask for the slip","accountNumber":"000 123 456","accountName":"Café Kirralo","qrImagePath":"/images/aba.png"})");
        QTest::newRow("floor")
            << QByteArray("floor")
            << QByteArray(
                   R"({"id":1,"name":"ជាន់ផ្ទាល់ដី Ground","tables":[{"id":1,"name":"T1","status":"Available"},{"id":2,"name":"T2","status":"Occupied"}]})");
    }
    // Picks the record type for the row and hands the fixture to checkRoundTrip. The last branch
    // fails on purpose: a mistyped kind would otherwise match nothing and pass without checking
    // anything.
    void roundTrip()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, fixture);
        if (kind == "customer")
            checkRoundTrip<CustomerModel>(fixture);
        else if (kind == "group")
            checkRoundTrip<CustomerGroupModel>(fixture);
        else if (kind == "card")
            checkRoundTrip<MembershipCard>(fixture);
        else if (kind == "transaction")
            checkRoundTrip<MembershipTransaction>(fixture);
        else if (kind == "employee")
            checkRoundTrip<Employee>(fixture);
        else if (kind == "shift")
            checkRoundTrip<Shift>(fixture);
        else if (kind == "tender")
            checkRoundTrip<PaymentMethod>(fixture);
        else if (kind == "floor")
            checkRoundTrip<FloorModel>(fixture);
        else
            QFAIL("unknown kind");
    }
};

KIRRALO_TEST_APPLESS_MAIN(TestRecordsPeople)
} // namespace test_records_people
#include "test_records_people.moc"
