/*
 * Exercises the ApiService client against a running back office: records are written, read back
 * and compared, so both directions of each mapping are covered. Slots block on the client's
 * coroutine tasks through wait, and calls expected to fail go through errorOf, which turns the
 * exception into text. init prepares the fixture and aims the shared client at it before a slot
 * runs, and the exact counts in the slots assume the seeded data. Order writes go through a second
 * client built on the same ApiService. Two slots run the posctl program against the same back
 * office and skip when its path is not in the environment.
 */
#include "integration_fixture.h"
#include "models/card_status.h"
#include "order_writes.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "shell/log_service.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace test_api_records {

using Json = nlohmann::ordered_json;

// Every record kind and every endpoint family, written and read back through the stand-in.
class TestApiRecords : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Bound to a part of m_env, so it must stay declared after it: members are initialised in
    // declaration order.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // Has to come before m_orderWrites, which is built from it.
    ApiService m_api;
    // The client's order writes, which only the pending-writes door makes in the application.
    const OrderWriteClient m_orderWrites = orderWritesForTests(m_api);

    // Blocks until the task is done and hands back its result. A failure inside the task comes out
    // here as an exception, which errorOf relies on.
    template <class T>
    static T wait(QCoro::Task<T>&& task)
    {
        return awaitTask(std::move(task));
    }
    // A void task has no value to return. Being a plain function, this overload wins over the
    // template for Task<void>.
    static void wait(QCoro::Task<void>&& task) { awaitTask(std::move(task)); }

    // Runs the call and returns the text of what it threw. A call that succeeds gives an empty
    // string, so a comparison with an expected message then fails instead of passing unnoticed.
    template <class F>
    static QString errorOf(F&& call)
    {
        try {
            // Handlers are tried from the top, so an ApiError reports through its own message()
            // before the general what() is considered.
            call();
        } catch (const ApiError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // get throws when the value is not a string, so a null or a number fails the test instead of
    // comparing as empty text.
    static QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

private slots:
    // QtTest calls this before each test function and each data row. A failed prepare returns at
    // once, and the slot is then not run.
    void init()
    {
        QVERIFY(m_env.prepare());
        m_api.setBaseUrl(m_backoffice.apiUrl());
        m_api.setBranchId(QStringLiteral("1"));
    }
    // Runs after a failed slot too, so an early return from a QVERIFY does not skip this check.
    void cleanup() { m_env.verifyNothingReopened(); }

    void categories()
    {
        QCOMPARE(wait(m_api.fetchCategories()).size(), 6);
        // The Khmer part of the name shows that UTF-8 text survives the trip out and back.
        const Category created = wait(m_api.createCategory(Json{{"name", "Desserts បង្អែម"}, {"displayOrder", 7}}));
        QVERIFY(created.id > 0);
        QCOMPARE(created.name, QStringLiteral("Desserts បង្អែម"));
        wait(m_api.updateCategory(created.id, Json{{"name", "Sweets"}, {"isActive", false}}));
        // Deactivating hides the category from the default list, which stays at 6; passing true
        // brings it back as the seventh.
        QCOMPARE(wait(m_api.fetchCategories()).size(), 6);
        const QList<Category> all = wait(m_api.fetchCategories(true));
        QCOMPARE(all.size(), 7);
        QCOMPARE(all.last().name, QStringLiteral("Sweets"));
        QVERIFY(!all.last().isActive);
        wait(m_api.deleteCategory(created.id));
        QCOMPARE(wait(m_api.fetchCategories(true)).size(), 6);
        // Deleting twice shows how an error is put together: the action that failed, the server's
        // own reason, then the HTTP status.
        QCOMPARE(errorOf([&] { wait(m_api.deleteCategory(created.id)); }),
                 QStringLiteral("Failed to delete category: Category not found (HTTP 404)"));
    }

    void productsRecipesSizesModifiers()
    {
        QCOMPARE(wait(m_api.fetchMenuProducts()).size(), 25);
        // The name goes out with a blank at each end and is expected back trimmed.
        const Product created = wait(m_api.createProduct(
            Json{{"categoryId", 1}, {"name", " Affogato អាហ្វូហ្គាតូ "}, {"price", 3.5}, {"printerLocation", "Bar"}}));
        QCOMPARE(created.name, QStringLiteral("Affogato អាហ្វូហ្គាតូ"));
        // Comparing with an optional covers two things at once: the product is found, and it
        // equals the record that create returned.
        QCOMPARE(wait(m_api.fetchProductById(created.id)), std::optional<Product>(created));

        wait(m_api.updateProduct(created.id, Json{{"price", 3.75}}));
        QCOMPARE(wait(m_api.fetchProductById(created.id))->price, 3.75);

        // The line carries no parent id, and the product was never sent as composite. Saving the
        // lines has to fill in the first and turn on the second.
        BillOfMaterialItem line;
        line.ingredientProductId = 25;
        line.quantity = 0.02;
        QVERIFY(wait(m_api.saveBOMItems(created.id, {line})));
        const Product composite = *wait(m_api.fetchProductById(created.id));
        QCOMPARE(composite.bomItems.size(), 1);
        QCOMPARE(composite.bomItems[0].parentProductId, created.id);
        QCOMPARE(composite.bomItems[0].quantity, 0.02);
        QVERIFY(composite.isCompositeItem);

        ProductSize small;
        small.name = QStringLiteral("Small");
        small.price = 3.5;
        // A copy of small, so whatever is not set again below is the same in both sizes.
        ProductSize large = small;
        large.name = QStringLiteral("Large");
        large.price = 4.25;
        QVERIFY(wait(m_api.saveSizesForProduct(created.id, {small, large})));
        const QList<ProductSize> sizes = wait(m_api.fetchSizesForProduct(created.id));
        QCOMPARE(sizes.size(), 2);
        // The sizes are expected in the order they were saved, so Large is at index 1.
        QCOMPARE(sizes[1].name, QStringLiteral("Large"));
        QCOMPARE(sizes[1].productId, created.id);
        // contains compares whole records, so the list of all sizes must describe a size exactly
        // as the per-product list does.
        QVERIFY(wait(m_api.fetchAllSizes()).contains(sizes[1]));
        QVERIFY(wait(m_api.deleteSizesForProduct(created.id)));
        QVERIFY(wait(m_api.fetchSizesForProduct(created.id)).isEmpty());

        // Category 1 is passed beside the group, not set in it, and must come back as the group's
        // target list. The option likewise gets its group id from the save.
        ProductModifierGroup syrup;
        syrup.name = QStringLiteral("Syrup");
        syrup.scope = ModifierGroupScope::category;
        ProductModifierOption vanilla;
        vanilla.name = QStringLiteral("Vanilla");
        vanilla.price = 0.3;
        syrup.options = {vanilla};
        QVERIFY(wait(m_api.saveSharedModifierGroup(syrup, 1)));
        const QList<ProductModifierGroup> groups = wait(m_api.fetchModifierGroups());
        // Relies on a new group being listed last; the name check below catches a wrong pick.
        const ProductModifierGroup saved = groups.last();
        QCOMPARE(saved.name, QStringLiteral("Syrup"));
        QCOMPARE(saved.targetCategoryIds, QList<int>{1});
        QCOMPARE(saved.options[0].productModifierGroupId, saved.id);

        // This group belongs to the one product, unlike Syrup, which is shared through its
        // category.
        ProductModifierGroup ice;
        ice.name = QStringLiteral("Ice");
        ice.type = ModifierGroupType::instructional;
        QVERIFY(wait(m_api.saveModifiersForProduct(created.id, {ice}, 0)));
        QStringList names;
        for (const auto& g : wait(m_api.fetchModifiersForProduct(created.id, 1)))
            names << g.name;
        // Shared groups that apply to category 1 come first, then the product's own. Toppings is
        // missing here although the shared list below has it, so the category does filter.
        QCOMPARE(names, (QStringList{"Sugar Level កម្រិតស្ករ", "Extra Shot បន្ថែមកាហ្វេ", "Syrup", "Ice"}));
        // The item's own group is not among the shared ones.
        names.clear();
        for (const auto& g : wait(m_api.fetchModifierGroups()))
            names << g.name;
        QCOMPARE(names, (QStringList{"Sugar Level កម្រិតស្ករ", "Extra Shot បន្ថែមកាហ្វេ", "Toppings គ្រឿងបន្ថែម", "Syrup"}));
        QVERIFY(wait(m_api.deleteModifierGroup(saved.id)));
        // Just the start and the end of the message are pinned; the server's wording between them
        // may change without failing the test.
        const QString groupGone = errorOf([&] { wait(m_api.deleteModifierGroup(saved.id)); });
        QVERIFY2(groupGone.startsWith(QLatin1String("Failed to delete modifier group"))
                     && groupGone.endsWith(QLatin1String(" (HTTP 404)")),
                 qPrintable(groupGone));

        wait(m_api.deleteProduct(created.id));
        // A missing product reads back as an empty optional, not as an error.
        QVERIFY(!wait(m_api.fetchProductById(created.id)));
        QCOMPARE(errorOf([this] { wait(m_api.createProduct(Json::object())); }),
                 QStringLiteral("Failed to create product: Product name is required (HTTP 400)"));
    }

    void stockUnitsTendersPresetsPromotionsSettings()
    {
        QStringList serials;
        // A unit without a serial adds an empty entry, so it shows up as a mismatch in the list
        // comparison.
        for (const ProductStockItem& unit : wait(m_api.fetchAvailableStockItems(24)))
            serials << unit.serialNumber.value_or(QString());
        QCOMPARE(serials, (QStringList{"TMB-0001", "TMB-0002", "TMB-0003"}));

        const QList<PaymentMethod> tenders = wait(m_api.fetchPaymentMethods(1));
        QCOMPARE(tenders.size(), 4);
        QVERIFY(tenders[0].openCashDrawer);
        QCOMPARE(tenders[3].type, QStringLiteral("MembershipCard"));
        QCOMPARE(wait(m_api.fetchNotePresets()).size(), 9);

        const QList<HappyHourPromotion> promotions = wait(m_api.fetchPromotions());
        QCOMPARE(promotions.size(), 1);
        QCOMPARE(promotions[0].startTime, QStringLiteral("14:00"));
        QCOMPARE(promotions[0].daysOfWeek, (QList<int>{1, 2, 3, 4, 5}));

        const auto settings = wait(m_api.fetchSystemSettings());
        QVERIFY(settings);
        // The JSON parser keeps 4100 as an integer and 4100.0 as a float, so this checks that the
        // rate is written with a decimal part, not just that its value is right.
        QVERIFY((*settings)["exchangeRate"].is_number_float());
        QCOMPARE((*settings)["exchangeRate"].get<double>(), 4100.0);
    }

    void ordersFloorsAndPasses()
    {
        // The second line, with product id 0 and an indented name, is the extra chosen for the
        // drink above it. No unit price is given for either line.
        const Json document{{"cashierId", "sokha"},
                            {"paymentMethod", "Cash"},
                            {"serviceType", "Dine-in (Ground Floor - T2)"},
                            {"tableId", 2},
                            {"status", "Pending"},
                            {"subTotal", 7.6},
                            {"items",
                             Json::array({Json{{"productId", 1},
                                               {"productName", "Iced Latte ឡាតេទឹកកក (Large)"},
                                               {"quantity", 2.0},
                                               {"printedQuantity", 0.0}},
                                          Json{{"productId", 0},
                                               {"productName", "  └ Extra Shot បន្ថែមកាហ្វេ - Extra Shot"},
                                               {"quantity", 2.0},
                                               {"discountType", "Percentage"}}})}};
        const Json created = wait(m_orderWrites.createOrder(document));
        const int id = created["id"].get<int>();
        QVERIFY(text(created["orderNumber"]).startsWith(QLatin1String("ORD-")));
        // An ordinary order gets no pass code; compare the Order Pass further down.
        QVERIFY(created["passCode"].is_null());
        // The prices come back filled in and agree with the subtotal sent: 2 × 3.3 + 2 × 0.5 =
        // 7.6.
        QCOMPARE(created["orderItems"][0]["unitPrice"].get<double>(), 3.3);
        QCOMPARE(created["orderItems"][1]["unitPrice"].get<double>(), 0.5);
        // Compares the whole document. ordered_json keeps its members in sequence, so a different
        // key order would fail here too.
        QCOMPARE(*wait(m_api.fetchOrderById(id)), created);

        // Fetches the floors anew on each call, so it shows the table as it is after the latest
        // write. Index 1 on the first floor is the table with id 2.
        auto tableStatus = [&] { return wait(m_api.fetchFloors())[0].tables[1].status.text(); };
        QCOMPARE(tableStatus(), QStringLiteral("Occupied"));
        Json billing = document;
        billing["status"] = "Billing";
        QCOMPARE(text(wait(m_orderWrites.updateOrder(id, billing))["status"]), QStringLiteral("Billing"));
        QCOMPARE(tableStatus(), QStringLiteral("Billing"));
        // An order in Billing still counts as the table's pending order.
        QCOMPARE((*wait(m_api.fetchPendingOrderByTable(2)))["id"].get<int>(), id);

        // Clearing the items keeps the order but takes its status from Billing back to Pending.
        wait(m_orderWrites.clearOrderItems(id));
        const Json cleared = *wait(m_api.fetchOrderById(id));
        QVERIFY(cleared["orderItems"].empty());
        QCOMPARE(text(cleared["status"]), QStringLiteral("Pending"));
        // Voiding frees the table and ends the pending lookup. The order itself goes with the
        // delete that follows, after which reading it gives nothing and updating it fails.
        wait(m_orderWrites.voidOrder(id));
        QVERIFY(!wait(m_api.fetchPendingOrderByTable(2)));
        QCOMPARE(tableStatus(), QStringLiteral("Available"));
        wait(m_orderWrites.deleteOrder(id));
        QVERIFY(!wait(m_api.fetchOrderById(id)));
        QVERIFY(errorOf([&] {
                    wait(m_orderWrites.updateOrder(id, document));
                }).startsWith(QLatin1String("Failed to update order: ")));

        // The Order Pass service type makes the back office issue a code of six characters, even
        // for an order with no items.
        const Json pass = wait(m_orderWrites.createOrder(
            Json{{"serviceType", "Order Pass"}, {"status", "Pending"}, {"items", Json::array()}}));
        const QString code = text(pass["passCode"]);
        QCOMPARE(code.size(), 6);
        QCOMPARE((*wait(m_api.fetchOrderByPassCode(code)))["id"], pass["id"]);
        QCOMPARE((*wait(m_api.fetchPendingOrderByServiceType(QStringLiteral("Order Pass"))))["id"], pass["id"]);
        // Looks for the pass by id, since the list may hold other orders as well.
        bool listed = false;
        for (const Json& o : wait(m_api.fetchOrders()))
            listed = listed || o["id"] == pass["id"];
        QVERIFY(listed);
    }

    void signInPermissionsBranchesEmployees()
    {
        const Json manager = wait(m_api.loginPin(QStringLiteral("9999")));
        QCOMPARE(manager["roles"], Json::array({"manager"}));
        const auto table = wait(m_api.fetchAllRolePermissions());
        QVERIFY(table);
        QCOMPARE(table->size(), 4);
        // The permissions arrive as a list of role and permission pairs, so last() also checks the
        // order of the roles.
        QCOMPARE(table->last().first, QStringLiteral("cashier"));
        QCOMPARE(table->last().second.size(), 5);
        QCOMPARE(wait(m_api.fetchBranches()).size(), 2);

        // A search of blanks counts as no search and returns all 4 employees.
        QCOMPARE(wait(m_api.fetchEmployees(QStringLiteral("  "))).size(), 4);
        const QList<Employee> found = wait(m_api.fetchEmployees(QStringLiteral("dara")));
        QCOMPARE(found.size(), 1);
        // Starts from the fetched record so that the update sends the other fields unchanged.
        // Finding the employee by the new serial and comparing it whole shows that nothing else
        // moved.
        Employee dara = found[0];
        dara.rfidSerialNumber = QStringLiteral("0077");
        wait(m_api.updateEmployee(dara));
        QCOMPARE(wait(m_api.fetchEmployees(QStringLiteral("0077"))), QList<Employee>{dara});
    }

    void shifts()
    {
        // A cashier without an open shift gives an empty result, not an error.
        QVERIFY(!wait(m_api.fetchActiveShift(QStringLiteral("sreymom"))));
        const Shift opened = wait(m_api.openShift(QStringLiteral("sreymom"), 20, 40000));
        QVERIFY(opened.isOpen());
        QCOMPARE(opened.openingBalanceKhr, 40000.0);
        // This refusal carries the bare reason, while the failed close at the end of the slot has
        // a prefix naming the action.
        QCOMPARE(errorOf([this] { wait(m_api.openShift(QStringLiteral("sreymom"), 0, 0)); }),
                 QStringLiteral("Cashier already has an open shift"));

        // Written as an invoice straight away, so its 7.5 in cash counts towards the open shift at
        // once.
        wait(m_orderWrites.createOrder(Json{{"serviceType", "Takeaway"},
                                            {"cashierId", "sreymom"},
                                            {"status", "Invoice"},
                                            {"paymentMethod", "Cash"},
                                            {"totalAmount", 7.5},
                                            {"items", Json::array()}}));
        QCOMPARE(wait(m_api.fetchActiveShift(QStringLiteral("sreymom")))->cashSales, 7.5);

        // The counted 27.5 is the opening 20 plus the 7.5 sold in cash.
        wait(m_api.closeShift(opened.id, QStringLiteral("counted"), 27.5, 40000));
        const QList<Shift> closed = wait(m_api.fetchClosedShifts(QStringLiteral("sreymom")));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0].closingBalance, std::optional<double>(27.5));
        QCOMPARE(closed[0].notes, std::optional<QString>(QStringLiteral("counted")));
        QVERIFY(!closed[0].isOpen());
        // A shift can be closed once; the second attempt is refused.
        QVERIFY(errorOf([&] {
                    wait(m_api.closeShift(opened.id, std::nullopt, 0, 0));
                }).startsWith(QLatin1String("Failed to close shift: ")));
    }

    // The back office files an order under the shift its cashier has open when it is first written
    // with one; the write that makes it an invoice books it to the drawer of the cashier it names,
    // when that cashier has a shift open; later writes leave it where it is. A shift id the
    // terminal sends moves nothing.
    void ordersFiledUnderTheCashiersShift_data()
    {
        // Each row has filedUnder equal to updater, because the update is the write that makes the
        // order an invoice and so decides the drawer. openAtCreate varies whether the order
        // already had a shift before that.
        QTest::addColumn<bool>("openAtCreate");
        QTest::addColumn<QString>("updater");
        QTest::addColumn<QString>("filedUnder");
        QTest::newRow("open shift, same cashier updates") << true << "sokha"
                                                          << "sokha";
        QTest::newRow("open shift, another cashier takes the payment") << true << "vibol"
                                                                       << "vibol";
        QTest::newRow("no shift yet, opened before the next write") << false << "sokha"
                                                                    << "sokha";
        QTest::newRow("no shift yet, another cashier takes it over") << false << "vibol"
                                                                     << "vibol";
    }
    void ordersFiledUnderTheCashiersShift()
    {
        QFETCH(bool, openAtCreate);
        QFETCH(QString, updater);
        QFETCH(QString, filedUnder);
        const QString cashier = QStringLiteral("sokha");
        // Closes what an earlier row or slot may have left open, so that openAtCreate alone
        // decides whether the order finds a shift.
        for (const QString& who : {cashier, QStringLiteral("vibol")}) {
            if (const auto open = wait(m_api.fetchActiveShift(who)))
                wait(m_api.closeShift(open->id, std::nullopt, 0, 0));
        }
        if (openAtCreate)
            wait(m_api.openShift(cashier, 0, 0));
        const Json created = wait(m_orderWrites.createOrder(Json{{"serviceType", "Takeaway"},
                                                                 {"cashierId", cashier.toStdString()},
                                                                 {"shiftId", 9999},
                                                                 {"items", Json::array()}}));
        // value() with a null default treats an absent member like a null one. Without an open
        // shift the order must have no shift, although 9999 was sent.
        QCOMPARE(created.value("shiftId", Json()).is_null(), !openAtCreate);
        // The look comes first because opening a second shift for the same cashier is refused.
        if (!wait(m_api.fetchActiveShift(filedUnder)))
            wait(m_api.openShift(filedUnder, 0, 0));
        if (!wait(m_api.fetchActiveShift(updater)))
            wait(m_api.openShift(updater, 0, 0));
        // Read before the update, so the id is known however the order is filed.
        const Shift shift = *wait(m_api.fetchActiveShift(filedUnder));
        const int id = created["id"].get<int>();
        // In the second row this moves the order from sokha's open shift to vibol's; in the last
        // two rows it is filed for the first time.
        wait(m_orderWrites.updateOrder(id,
                                       Json{{"serviceType", "Takeaway"},
                                            {"cashierId", updater.toStdString()},
                                            {"status", "Invoice"},
                                            {"paymentMethod", "Cash"},
                                            {"totalAmount", 3.0},
                                            {"items", Json::array()}}));
        QCOMPARE((*wait(m_api.fetchOrderById(id)))["shiftId"], Json(shift.id));
        // The money has to follow the filing: the shift was opened in this row with no sales, so
        // the invoice's 3.0 is all it holds.
        QCOMPARE(wait(m_api.fetchActiveShift(filedUnder))->cashSales, 3.0);
        // A later write by someone else, after the shift closed, leaves the order where it was filed.
        wait(m_api.closeShift(shift.id, std::nullopt, 3, 0));
        // Neither the new cashier nor the null shift id may unfile the order.
        wait(m_orderWrites.updateOrder(id, Json{{"cashierId", "dara"}, {"shiftId", nullptr}, {"status", "Invoice"}}));
        QCOMPARE((*wait(m_api.fetchOrderById(id)))["shiftId"], Json(shift.id));
        // In the second row sokha's shift is still open here, since the close above was vibol's.
        for (const QString& who : {cashier, QStringLiteral("vibol")}) {
            if (const auto open = wait(m_api.fetchActiveShift(who)))
                wait(m_api.closeShift(open->id, std::nullopt, 0, 0));
        }
    }

    void customers()
    {
        QCOMPARE(wait(m_api.fetchCustomers()).size(), 3);
        const CustomerModel sophea = *wait(m_api.fetchCustomerModelById(1));
        QCOMPARE(sophea.customerGroup->name, QStringLiteral("VIP"));
        QCOMPARE(sophea.membershipCard->cardNumber, QStringLiteral("MB-0001"));

        const Json created =
            wait(m_api.createCustomer({.name = QStringLiteral("Dara Pich"), .phone = QStringLiteral("011223344")}));
        const int id = created["id"].get<int>();
        // Reuses the phone from the create above, so it must run before the update gives that
        // customer a new number.
        QCOMPARE(errorOf([this] {
                     wait(
                         m_api.createCustomer({.name = QStringLiteral("Again"), .phone = QStringLiteral("011223344")}));
                 }),
                 QStringLiteral("A customer with this phone number already exists"));
        QCOMPARE(errorOf([this] { wait(m_api.createCustomer({.name = QString(), .phone = QStringLiteral("1")})); }),
                 QStringLiteral("Name is required"));

        const Json sent = wait(m_api.updateCustomer(id, QStringLiteral("Dara P."), QStringLiteral("011223355")));
        // The answer holds exactly these three members; one more or one fewer would fail.
        QCOMPARE(sent, (Json{{"id", id}, {"name", "Dara P."}, {"phone", "011223355"}}));
        QCOMPARE(text((*wait(m_api.fetchCustomerById(id)))["name"]), QStringLiteral("Dara P."));
        // The search ignores case: "dara p" finds "Dara P.".
        QCOMPARE(wait(m_api.fetchCustomerList(QStringLiteral("dara p"))).size(), 1);

        // A scan is matched without regard to blanks around it or to case, on the card number here
        // and on the chip code in the next line.
        QCOMPARE(wait(m_api.lookupCustomerByScan(QStringLiteral(" mb-0001 ")))->id, 1);
        QCOMPARE(wait(m_api.lookupCustomerByScan(QStringLiteral("04a1b2c3")))->id, 1);
        QVERIFY(!wait(m_api.lookupCustomerByScan(QStringLiteral("no-such-code"))));
        // The search finds Sophea by part of her phone and by name: neither is her code.
        QVERIFY(!wait(m_api.lookupCustomerByScan(QStringLiteral("0123456"))));
        QVERIFY(!wait(m_api.lookupCustomerByScan(QStringLiteral("Sophea"))));
        // The full phone number does count as a code; the seven digits tried above were just the
        // start of it.
        QCOMPARE(wait(m_api.lookupCustomerByScan(QStringLiteral("012345678")))->id, 1);
    }

    void membershipCards()
    {
        // Looked up by the chip code, not by the number printed as MB-0001.
        const MembershipCard seeded = *wait(m_api.lookupMembershipCard(QStringLiteral("04A1B2C3")));
        QCOMPARE(seeded.balance, 25.0);
        QVERIFY(seeded.canTransact());
        QVERIFY(!wait(m_api.lookupMembershipCard(QStringLiteral("nope"))));

        const int holder = wait(m_api.createCustomer(
            {.name = QStringLiteral("Card Holder"), .phone = QStringLiteral("099000111")}))["id"]
                               .get<int>();
        // Given in UTC so that the text expected below does not depend on the time zone of the
        // machine.
        const QDateTime expiry(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
        // The fee of 2 is not taken from the balance: the card starts at 10, as the first top-up
        // to 15 shows.
        const MembershipCard card = wait(m_api.registerMembershipCard({.customerId = holder,
                                                                       .cardNumber = QStringLiteral("MB-0100"),
                                                                       .cardChip = QStringLiteral("AB12"),
                                                                       .initialBalance = 10,
                                                                       .paymentMethod = QStringLiteral("Cash"),
                                                                       .registrationFee = 2,
                                                                       .expiresAt = expiry}));
        QCOMPARE(card.customerName, std::optional<QString>(QStringLiteral("Card Holder")));
        // The expiry goes back out as the instant that came in.
        QCOMPARE(card.toJson()["expiresAt"], Json("2030-01-01T00:00:00.000Z"));

        const CardMovement base{.cardNumber = QStringLiteral("MB-0100"), .operationBy = QStringLiteral("sokha")};
        // One movement is reused below with a new amount each time. The balance runs 10 + 5 = 15,
        // then 15 - 4.5 = 10.5, then 10.5 - 0.5 = 10.
        CardMovement m = base;
        m.amount = 5;
        m.paymentMethod = QStringLiteral("QR");
        QCOMPARE(wait(m_api.topUpMembershipCard(m))["newBalance"].get<double>(), 15.0);
        m.amount = 20;
        // 20 is more than the 15 on the card. The refused payment must leave no trace, in the next
        // balance or in the list of movements.
        QCOMPARE(errorOf([&] { wait(m_api.payWithMembershipCard(m)); }), QStringLiteral("Insufficient balance"));
        m.amount = 4.5;
        QCOMPARE(wait(m_api.payWithMembershipCard(m))["newBalance"].get<double>(), 10.5);
        m.amount = 0.5;
        QCOMPARE(wait(m_api.withdrawMembershipCard(m))["newBalance"].get<double>(), 10.0);

        QStringList kinds;
        for (const MembershipTransaction& t : wait(m_api.fetchMembershipCardTransactions(card.id)))
            kinds << t.transactionType.text();
        // Newest first, and the registration itself counts as a movement.
        QCOMPARE(kinds, (QStringList{"Withdraw", "Payment", "TopUp", "Registration"}));

        // The update replaces the card's details: chip and expiry are not passed here, so they
        // come back empty although the card was registered with both.
        const MembershipCard blocked = wait(m_api.updateMembershipCard(
            card.id, {.cardNumber = QStringLiteral("MB-0100"), .status = CardStatus::blocked}));
        QCOMPARE(blocked.status.text(), QStringLiteral("Blocked"));
        QVERIFY(!blocked.cardChip);
        QVERIFY(!blocked.expiresAt);
        QVERIFY(!blocked.canTransact());
        m.amount = 1;
        QCOMPARE(errorOf([&] { wait(m_api.topUpMembershipCard(m)); }), QStringLiteral("The card is not active"));

        // Four movements of the new card and one of the seeded card.
        QCOMPARE(wait(m_api.fetchAllMembershipCardTransactions()).size(), 5);
        // With the combined list answering 404, the client gathers the movements card by card and
        // must reach the same 5. The log line proves that it took this path.
        QVERIFY(m_backoffice.script(Json{{"path", "/api/membership-cards/transactions"}, {"status", 404}}));
        QCOMPARE(wait(m_api.fetchAllMembershipCardTransactions()).size(), 5);
        QCOMPARE(LogService::logs().first().message,
                 QStringLiteral("[ApiService] Fallback fetched 5 transactions across 2 cards."));
    }

    // posctl's calls whose arguments are optional or built from several fields; each runs twice,
    // since a damaged heap does not always show on the first run.
    void posctlCalls_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expect");
        QTest::newRow("customers search") << QStringList{"customers", "sophea"} << "Sophea";
        QTest::newRow("customers all") << QStringList{"customers"} << "Sophea";
        QTest::newRow("cards search") << QStringList{"cards", "MB-0001"} << "MB-0001";
        QTest::newRow("cards all") << QStringList{"cards"} << "MB-0001";
        // %1 becomes the run number, giving the phones 07770 and 07771. A repeated phone would be
        // refused on the second run.
        QTest::newRow("customer-create") << QStringList{"customer-create", "Posctl %1", "0777%1"} << "Posctl";
        QTest::newRow("card-topup") << QStringList{"card-topup", "MB-0001", "1", "Cash", "sokha"} << "newBalance";
        QTest::newRow("card-pay") << QStringList{"card-pay", "MB-0001", "0.5", "sokha"} << "newBalance";
        QTest::newRow("tenders") << QStringList{"tenders", "1"} << "Cash";
        // Here %1 stands for the id of a shift that the test opens just before the call.
        QTest::newRow("shift-close notes") << QStringList{"shift-close", "%1", "1", "2", "counted"} << "ok";
        QTest::newRow("shift-close") << QStringList{"shift-close", "%1", "1", "2"} << "ok";
    }
    void posctlCalls()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expect);
        const QString program = qEnvironmentVariable("KIRRALO_POSCTL");
        if (program.isEmpty())
            QSKIP("KIRRALO_POSCTL is not set");
        for (int run = 0; run < 2; ++run) {
            QStringList call = args;
            // Each run needs a fresh shift, because the call closes it. The second opening works
            // because the first run's close has gone through.
            if (call.first() == QLatin1String("shift-close"))
                call[1] = QString::number(wait(m_api.openShift(QStringLiteral("posctl"), 0, 0)).id);
            else
                call.replaceInStrings(QStringLiteral("%1"), QString::number(run));
            QProcess posctl;
            posctl.start(program,
                         QStringList{QStringLiteral("api")} + call
                             + QStringList{QStringLiteral("--base"), m_backoffice.apiUrl()});
            // Also false when the program could not be started, so a bad path fails here and not
            // in the output checks.
            QVERIFY(posctl.waitForFinished(20000));
            const QString err = QString::fromUtf8(posctl.readAllStandardError());
            // Comes before the exit code, which means something only after a normal exit.
            QCOMPARE(posctl.exitStatus(), QProcess::NormalExit);
            QVERIFY2(posctl.exitCode() == 0, qPrintable(err));
            const QByteArray out = posctl.readAllStandardOutput();
            // Standard output must be JSON and nothing else, so a stray message printed there
            // fails the call. accept checks this without throwing.
            QVERIFY2(Json::accept(out.toStdString()), out.constData());
            QVERIFY2(out.contains(expect.toUtf8()), out.constData());
        }
    }

    // posctl's order writes go through the terminal's door: one whose answer was lost stays in the
    // data folder's pending writes for the terminal's next start to read back; an answered one
    // prints what the back office holds, as every call does.
    void posctlOrderWritesGoThroughTheDoor()
    {
        const QString program = qEnvironmentVariable("KIRRALO_POSCTL");
        if (program.isEmpty())
            QSKIP("KIRRALO_POSCTL is not set");
        // Shared by the posctl runs and the PosState below, which is how a write kept by one
        // process is seen by another.
        QTemporaryDir data;
        QByteArray out;
        // Returns posctl's exit code and leaves its output in out. A timeout or crash gives -1,
        // which matches neither the 0 nor the 1 expected below, and then out still holds the
        // earlier run's text.
        const auto posctl = [&](const QStringList& call) {
            QProcess process;
            process.start(program,
                          QStringList{QStringLiteral("api"), QStringLiteral("order")} + call
                              + QStringList{QStringLiteral("--base"), m_backoffice.apiUrl(), QStringLiteral("--data"),
                                            data.path()});
            if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
                return -1;
            out = process.readAllStandardOutput();
            return process.exitCode();
        };

        const Json takeaway{{"serviceType", "Takeaway"}, {"status", "Pending"}, {"items", Json::array()}};
        Json document = takeaway;
        document["transactionNumber"] = "CLI-1";
        QCOMPARE(posctl({QStringLiteral("create"), QString::fromStdString(document.dump())}), 0);
        const Json created = Json::parse(out.toStdString());
        const int id = created["id"].get<int>();
        QCOMPARE(created, *wait(m_api.fetchOrderById(id)));
        QCOMPARE(text(created["transactionNumber"]), QStringLiteral("CLI-1"));

        // A transaction number of its own lets the kept write be found later and told apart from
        // the answered CLI-1.
        document = takeaway;
        document["status"] = "Billing";
        document["transactionNumber"] = "CLI-2";
        const QString path = QStringLiteral("/api/orders/%1").arg(id);
        // The fault loses the answer, not the write: posctl exits with 1, yet the order below
        // already reads Billing.
        QVERIFY(m_backoffice.script(saleRecords::faultScript(QStringLiteral("PUT"), path, QStringLiteral("lost"))));
        QCOMPARE(posctl({QStringLiteral("update"), QString::number(id), QString::fromStdString(document.dump())}), 1);
        QCOMPARE(text((*wait(m_api.fetchOrderById(id)))["status"]), QStringLiteral("Billing"));
        {
            // Opens the same data folder as a starting terminal would. The inner scope closes it
            // again before the next posctl run uses the folder.
            PosState till(PosState::Options::quiet(data.path()));
            const SaleOutbox::OrderWrite* kept = till.pendingWrites().unsettledWrite(QStringLiteral("CLI-2"));
            // Stops the slot before a null pointer is dereferenced, in case the write was not
            // kept.
            QVERIFY(kept);
            QCOMPARE(kept->kind, SaleOutbox::OrderWrite::Kind::update);
            QCOMPARE(kept->orderId, std::optional<int>(id));
        }

        QCOMPARE(posctl({QStringLiteral("void"), QString::number(id)}), 0);
        // A void prints a plain confirmation instead of the order. Unlike a deleted order, the
        // voided one can still be read.
        QCOMPARE(Json::parse(out.toStdString()), (Json{{"ok", true}}));
        QCOMPARE(text((*wait(m_api.fetchOrderById(id)))["status"]), QStringLiteral("Voided"));
    }

    void notifications()
    {
        const QList<Json> list = wait(m_api.fetchNotifications());
        QCOMPARE(list.size(), 2);
        for (const Json& n : list)
            QVERIFY2(n.contains("timestamp") && n["timestamp"].is_string(), n.dump().c_str());
        // Marks the first entry by its id and then expects it first again, so the order of the
        // list must not change when one is read.
        wait(m_api.markNotificationAsRead(list[0]["id"].get<int>()));
        QVERIFY(wait(m_api.fetchNotifications())[0]["isRead"].get<bool>());
        wait(m_api.clearAllNotifications());
        QVERIFY(wait(m_api.fetchNotifications()).isEmpty());
        // The list has just been cleared, so no notification has this id. The message carries no
        // status or server reason.
        QCOMPARE(errorOf([this] { wait(m_api.markNotificationAsRead(99)); }),
                 QStringLiteral("Failed to mark notification as read"));
    }

    // A long demo menu: every product marked as having sizes has them in the size list.
    void everyProductWithSizesHasThem()
    {
        // Uses a back office of its own with 120 products, leaving the shared one and its seeded
        // counts alone.
        IntegrationFixture longMenu{
            {.backofficeArguments = {QStringLiteral("--menu-products"), QStringLiteral("120")}}};
        QString error;
        QVERIFY2(longMenu.start(&error), qPrintable(error));
        ApiService api;
        longMenu.backoffice().aim(api);
        QSet<int> sized;
        const QList<ProductSize> sizes = wait(api.fetchAllSizes());
        for (const ProductSize& s : sizes)
            sized.insert(s.productId);
        int marked = 0;
        // The marks come from the back office's own data and the sizes from the API, so the two
        // sides are checked against each other.
        const Json data = longMenu.backoffice().data();
        for (const Json& p : data["products"]) {
            if (!p.value("isMultiSize", false))
                continue;
            ++marked;
            QVERIFY2(sized.contains(p["id"].get<int>()), p.dump().c_str());
        }
        // Without this the loop would also pass on a menu where no product is marked.
        QVERIFY(marked > 10);
        // A set drops duplicates, so equal counts mean that no two sizes share an id, across
        // products too.
        QSet<QString> ids;
        for (const ProductSize& s : sizes)
            ids.insert(s.id);
        QCOMPARE(ids.size(), sizes.size());
    }

    void pictureUpload()
    {
        // Starts with the PNG signature but is no picture. Its line-ending bytes would come back
        // changed if the upload were treated as text.
        const QByteArray bytes("\x89PNG\r\n\x1a\n-not-really");
        const QString url = wait(m_api.uploadImageBytes(bytes, QStringLiteral("latte art.png")));
        // The upload answers with a path relative to the server root, which the client then has to
        // complete.
        QCOMPARE(m_api.resolveImageUrl(url), m_backoffice.rootUrl() + url);
        // Takes the file name from the last part of the returned path, not from the name sent,
        // which contains a blank and may be stored differently.
        QFile stored(
            QDir(m_backoffice.dataDir()).filePath(QStringLiteral("images/") + url.section(QLatin1Char('/'), -1)));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), bytes);
    }

    void restartKeepsOrders()
    {
        const Json order = wait(m_orderWrites.createOrder(Json{{"serviceType", "Delivery"}, {"items", Json::array()}}));
        m_backoffice.stop();
        QString error;
        QVERIFY2(m_backoffice.start(&error), qPrintable(error));
        // The address is read again after the restart, as the client still holds the one from
        // before.
        m_api.setBaseUrl(m_backoffice.apiUrl());
        // The whole record has to match, so the order was stored and not just held in memory.
        QCOMPARE(*wait(m_api.fetchOrderById(order["id"].get<int>())), order);
    }
};

// Supplies the program's main. The class has Q_OBJECT inside a .cpp, so the moc output must be
// included after it, as the last line does.
KIRRALO_TEST_GUILESS_MAIN(TestApiRecords)
} // namespace test_api_records
#include "test_api_records.moc"
