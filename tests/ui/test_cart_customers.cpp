#include "builders.h"
#include "integration_fixture.h"
#include "look_cases.h"
#include "models/customer_model.h"
#include "order_seed.h"
#include "sale_screen.h"
#include "screens/cart/cart_summary.h"
#include "screens/membership/customer_lookup_modal.h"
#include "screens/membership/redeem_points_modal.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace test_cart_customers {

using saleScreen::fillStore;
using saleScreen::Shown;

// The cart's customer: the look-up that searches and attaches one, with its group's discount,
// and the redeem dialog that spends the customer's points within the order.
namespace {
// A customer of `points` points, in the group `group` (none when empty) whose tier starts at `minimum`.
CustomerModel loyalCustomer(int points, const QString& group = {}, int minimum = 0)
{
    CustomerModel customer;
    customer.id = 5;
    customer.name = QStringLiteral("Dara Kim");
    customer.phone = QStringLiteral("011 222 333");
    customer.loyaltyPoints = points;
    // The customer gets a group only when one is named, so minimum has no effect with an empty
    // group. Cases that want a customer no tier holds back leave both out.
    if (!group.isEmpty()) {
        CustomerGroupModel tier;
        tier.name = group;
        tier.minimumPoints = minimum;
        customer.customerGroup = tier;
    }
    return customer;
}

// The redeem dialog opened from the banner's points chip over a cart of 3.00 at a cent a point.
RedeemPointsModal* openRedeem(Shown& shown)
{
    auto* summary = shown.panel->findChild<CartSummary*>();
    tap(summary, QStringLiteral("redeemPoints"));
    // The cast gives null when the dialog on top is of another kind, so a null result means that
    // the chip did not bring up the redeem dialog.
    return qobject_cast<RedeemPointsModal*>(shown.stack.topModal());
}
} // namespace

class TestCartCustomers : public QObject {
    Q_OBJECT
    // The stand-in back office, for the cases that read from it or write to it.
    IntegrationFixture m_env;
    // Bound to a part of m_env and so declared after it: members are initialised in the order of
    // their declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // A selling store whose customers are the stand-in's: Sophea Lim (VIP, 10 %, 120 points),
    // Vannak Chea and Bopha Sok (no group).
    void fillCustomerStore(PosState& state)
    {
        fillStore(state);
        // The aim has to be set before a look-up opens, because opening one starts a request at
        // once.
        m_backoffice.aim(state.api());
        // One Soup at 3.00, which replaces whatever lines the order held.
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
    }

private slots:
    void initTestCase() { saleScreen::setUpProgram(); }
    void init()
    {
        // One case compares toastTexts() with a whole list, so a notice left by an earlier case or
        // row would make it fail.
        clearToasts();
        QVERIFY(m_env.prepare());
    }
    // Like init(), this runs around every row of a data-driven case, not just once per slot.
    void cleanup() { m_env.verifyNothingReopened(); }

    // Attach Customer opens the look-up on the whole list; typing searches as it goes (blanks are
    // no search), and Attach puts the customer and the group's discount on the order.
    void lookupSearchesAndAttaches()
    {
        // Declared before shown on purpose: locals are destroyed in reverse order, so the window
        // goes before the state it was built on.
        PosState state;
        fillCustomerStore(state);
        Shown shown(state);
        auto* summary = shown.panel->findChild<CartSummary*>();
        tap(summary, QStringLiteral("attachCustomer"));
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        // The search field leaves the focus alone on opening, unlike the points field of the
        // redeem dialog, which takes it.
        QVERIFY(!lookup->searchInput()->hasFocus());
        // The list arrives after the dialog is already up, so the rows can only be looked for once
        // loading has ended.
        QTRY_VERIFY(!lookup->isLoading());
        QCOMPARE(lookup->customers().size(), 3);
        QWidget* sophea = named(lookup, QStringLiteral("customerRow_1"));
        QVERIFY(sophea);
        // The group's 10 per cent is written with one decimal, the form percentText gives for 10.
        QCOMPARE(named<QLabel>(sophea, QStringLiteral("customerTierDiscount"))->text(),
                 QStringLiteral("Tier Auto-Discount: 10.0% off"));
        QCOMPARE(named<QLabel>(sophea, QStringLiteral("customerGroupChip"))->text(), QStringLiteral("VIP"));
        QWidget* vannak = named(lookup, QStringLiteral("customerRow_2"));
        // A customer without a group gets neither widget built. The lookups find nothing at all,
        // which is stricter than finding a hidden label.
        QVERIFY(!named(vannak, QStringLiteral("customerGroupChip")));
        QVERIFY(!named(vannak, QStringLiteral("customerTierDiscount")));
        QCOMPARE(named<QPushButton>(vannak, QStringLiteral("customerAttach_2"))->text(), QStringLiteral("Attach"));

        QTest::keyClicks(lookup->searchInput(), QStringLiteral("0987"));
        // Both halves of the condition are needed: isLoading() alone could still be false from the
        // previous load, while the count of one can only come from the new search.
        QTRY_VERIFY(!lookup->isLoading() && lookup->customers().size() == 1);
        QCOMPARE(lookup->customers().first().name, QStringLiteral("Vannak Chea"));
        QVERIFY(!named(lookup, QStringLiteral("customerRow_1")));
        // The count has to go from one back to three here, which shows that blanks fetch the whole
        // list and are not searched for as text.
        lookup->searchInput()->setText(QStringLiteral("   "));
        QTRY_VERIFY(!lookup->isLoading() && lookup->customers().size() == 3);
        tap(lookup, QStringLiteral("customerSearchClear"));
        // The list held three customers before this tap as well, so the emptied field is what
        // tells that the clear button acted.
        QCOMPARE(lookup->searchInput()->text(), QString());
        QTRY_VERIFY(!lookup->isLoading() && lookup->customers().size() == 3);

        // The order starts with a different discount type and an amount of 1, so a percentage of
        // 10 after Attach can only have come from the customer's group.
        kit::seed(state.order()).discountType = StoredWord<DiscountType>::fromStored(QStringLiteral("Fixed"));
        kit::seed(state.order()).fixedDiscountAmount = 1;
        tap(lookup, QStringLiteral("customerAttach_1"));
        // The dialog leaving the stack marks the end of the attach, so the order is read only
        // after this wait.
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QVERIFY(state.order().selectedCustomer());
        QCOMPARE(state.order().selectedCustomer()->id, 1);
        QVERIFY(state.order().discountType() == DiscountType::percentage);
        QCOMPARE(state.order().discountPercentage(), 10.0);
        // With a customer attached the summary swaps its Attach Customer button for the points
        // chip that openRedeem() taps.
        QTRY_VERIFY(!named(summary, QStringLiteral("attachCustomer"))->isVisible());
        QVERIFY(named(summary, QStringLiteral("redeemPoints"))->isVisible());

        // The customer's own row says Selected; pressing it attaches again and drops a redemption.
        state.order().applyRedeemedLoyaltyPoints(100);
        // 100 lies within the customer's 120 points, so the order keeps it whole. It gives the
        // second attach below something to drop.
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 100);
        // Opened directly, since the summary's Attach Customer button is hidden while a customer
        // is on the order.
        CustomerLookupModal::open(shown.panel, state);
        lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QTRY_VERIFY(!lookup->isLoading());
        QCOMPARE(named<QPushButton>(lookup, QStringLiteral("customerAttach_1"))->text(), QStringLiteral("Selected"));
        tap(lookup, QStringLiteral("customerAttach_1"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().selectedCustomer()->id, 1);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 0);
    }

    // A refused search shows why in place of the list, and the next keystroke searches again; an
    // inactive customer cannot be attached and the dialog stays.
    void lookupFailsAndRefusesInactive()
    {
        // Scripted before the dialog opens because the opening load is the request meant to fail.
        // With times at 1 the failure is used up by that load, and the later search gets another
        // answer.
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/customers"}, {"times", 1}, {"status", 500}, {"body", ""}}));
        PosState state;
        fillCustomerStore(state);
        Shown shown(state);
        CustomerLookupModal::open(shown.panel, state);
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        auto* error = named<QLabel>(lookup, QStringLiteral("customerLookupError"));
        // The label is found before the failure has arrived, so its visibility, not its existence,
        // is what signals the error.
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Failed to load customers: Exception: Failed to load customers"));

        const BackofficeFixture::Json inactive = {
            {"id", 9},           {"name", "Rina Ouk"},
            {"phone", ""},       {"loyaltyPoints", 40},
            {"isActive", false}, {"customerGroup", {{"id", 2}, {"name", "Gold"}, {"colorCode", "#ABCDE"}}}};
        // Set only after the error has shown, when the one failing reply has been spent.
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/customers"},
                                     {"times", -1},
                                     {"status", 200},
                                     {"body", BackofficeFixture::Json::array({inactive}).dump()}}));
        QTest::keyClicks(lookup->searchInput(), QStringLiteral("R"));
        // Loading was already over before the keystroke, so the wait also asks for the error to
        // go, which only a successful new search brings about.
        QTRY_VERIFY(!lookup->isLoading() && !error->isVisible());
        QCOMPARE(lookup->customers().size(), 1);
        QVERIFY(named(lookup, QStringLiteral("customerInactiveChip")));
        auto* button = named<QPushButton>(lookup, QStringLiteral("customerAttach_9"));
        QCOMPARE(button->text(), QStringLiteral("Inactive"));
        // The button stays pressable for an inactive customer. The refusal comes as a notice when
        // it is pressed, and it names the customer.
        tap(lookup, QStringLiteral("customerAttach_9"));
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Cannot attach inactive customer to the sale: Rina Ouk")});
        // Comparing with the same pointer shows that the dialog stayed open and was not closed and
        // reopened.
        QCOMPARE(shown.stack.topModal(), lookup);
        QVERIFY(!state.order().selectedCustomer());
    }

    // The rows end where the search field and the close mark end, whether the list scrolls or not,
    // as far from the right border as the field is from the left one.
    void lookupRowsKeepToTheSearchField_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("customers");
        // Three customers fit into the list at a height of 768 and twelve do not, so both windows
        // are measured with and without a scroll bar. Three is also the least the case can use,
        // because it measures row 3.
        QTest::newRow("1366x768 English, three") << QSize(1366, 768) << "en" << 3;
        QTest::newRow("1366x768 English, scrolling") << QSize(1366, 768) << "en" << 12;
        QTest::newRow("1024x768 Khmer, three") << QSize(1024, 768) << "kh" << 3;
        QTest::newRow("1024x768 Khmer, scrolling") << QSize(1024, 768) << "kh" << 12;
    }
    void lookupRowsKeepToTheSearchField()
    {
        QFETCH(QSize, window);
        QFETCH(QString, language);
        QFETCH(int, customers);
        BackofficeFixture::Json list = BackofficeFixture::Json::array();
        // The ids run from 1 so that the row names customerRow_1 to customerRow_3 exist for every
        // data row.
        for (int id = 1; id <= customers; ++id)
            list.push_back({{"id", id}, {"name", "Sophea Lim"}, {"phone", "012345678"}, {"loyaltyPoints", 5}});
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/customers"}, {"times", -1}, {"status", 200}, {"body", list.dump()}}));
        const LookRow row(language, false, window);
        PosState state;
        fillCustomerStore(state);
        state.settings().setLanguage(language);
        Shown shown(state, window);
        CustomerLookupModal::open(shown.panel, state);
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QTRY_COMPARE(lookup->customers().size(), customers);
        QTest::qWait(50); // posted layout passes, as on screen
        saveScreenshot(lookup,
                       QStringLiteral("lookup-edge-%1-%2x%3-%4")
                           .arg(language)
                           .arg(window.width())
                           .arg(window.height())
                           .arg(customers));
        // A scroll bar's maximum is above 0 only when the content is taller than the view. The
        // check proves that the rows named scrolling really scroll and the others do not;
        // otherwise the edges below would be compared twice in the same situation.
        QCOMPARE(named<QScrollArea>(lookup, QStringLiteral("customerList"))->verticalScrollBar()->maximum() > 0,
                 customers > 3);
        // The search field is the yardstick. All places are taken in the dialog's own coordinates,
        // so they can be compared directly although the widgets have different parents.
        const QRect search = placeIn(lookup, QStringLiteral("customerSearch"));
        QCOMPARE(placeIn(lookup, QStringLiteral("customerRow_1")).right(), search.right());
        QCOMPARE(placeIn(lookup, QStringLiteral("customerRow_3")).right(), search.right());
        QCOMPARE(placeIn(lookup, QStringLiteral("customerLookupClose")).right(), search.right());
        QCOMPARE(placeIn(lookup, QStringLiteral("customerRow_1")).left(), search.left());
        // QRect::right() is the last column inside the rectangle, hence the 1. In a dialog 600
        // wide with a field from 20 to 579, the right margin is 600 - 1 - 579 = 20, equal to the
        // left one.
        QCOMPARE(lookup->width() - 1 - search.right(), search.left());
    }

    // Leading # marks are dropped, whether none, one or two, and what remains must be six hex
    // digits in either case. Anything else reads as no colour.
    void groupColourAndTierPercent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colour"); // empty: none, drawn in blue
        QTest::newRow("#1890ff") << "#1890ff"
                                 << "#ff1890ff";
        QTest::newRow("1890FF") << "1890FF"
                                << "#ff1890ff";
        QTest::newRow("##1890ff") << "##1890ff"
                                  << "#ff1890ff";
        QTest::newRow("five digits") << "#ABCDE"
                                     << "";
        QTest::newRow("not hex") << "#12345g"
                                 << "";
        // Six characters long, so a check of the length alone would let it through. A plain
        // base-16 number conversion would accept the 0x as well, so the digits have to be checked
        // one by one.
        QTest::newRow("0x prefix") << "0x1234"
                                   << "";
        // Also six characters; number conversions commonly skip leading blanks, so this one too
        // depends on the check of the digits.
        QTest::newRow("blanks") << " 12345"
                                << "";
    }
    void groupColourAndTierPercent()
    {
        QFETCH(QString, code);
        QFETCH(QString, colour);
        const std::optional<QColor> read = CustomerLookupModal::hexToColor(code);
        // HexArgb puts the alpha first, so #1890ff comes back as #ff1890ff, fully opaque. No
        // colour is compared as an empty string.
        QCOMPARE(read ? read->name(QColor::HexArgb) : QString(), colour);
        // These do not depend on the row: one decimal is shown even when it is 0.
        QCOMPARE(CustomerLookupModal::percentText(10), QStringLiteral("10.0"));
        QCOMPARE(CustomerLookupModal::percentText(12.5), QStringLiteral("12.5"));
        QCOMPARE(CustomerLookupModal::percentText(0.1), QStringLiteral("0.1"));
    }

    // On 3.00 at a cent a point the order takes at most 300 of 500 points: entries are whole
    // numbers cut to that, anything else takes the redemption back.
    void redeemStaysWithinTheOrder_data()
    {
        QTest::addColumn<QString>("entry"); // "max": the USE MAX button
        QTest::addColumn<int>("redeemed");
        QTest::newRow("120") << "120" << 120;
        QTest::newRow("above the maximum") << "99999" << 300;
        // Too large for a 32-bit int, whose highest value is 2147483647. It must still be cut to
        // 300 and not wrap round or count as no number.
        QTest::newRow("far above") << "99999999999999" << 300;
        QTest::newRow("USE MAX") << "max" << 300;
        // A decimal is turned down as a whole and not shortened to 12.
        QTest::newRow("decimal") << "12.5" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks round") << " 42 " << 42;
    }
    void redeemStaysWithinTheOrder()
    {
        QFETCH(QString, entry);
        QFETCH(int, redeemed);
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        // Without tax the total is the 3.00 less the redemption, which the last check relies on.
        state.settings().enableTax = false;
        kit::seed(state.order()).selectedCustomer = loyalCustomer(500);
        kit::seed(state.order()).loyaltyPointsRedeemed = 7; // taken back by anything that is not a number
        Shown shown(state);
        RedeemPointsModal* dialog = openRedeem(shown);
        QVERIFY(dialog);
        // 3.00 at a cent a point takes 300 points, fewer than the 500 the customer has, so the
        // order sets the limit and the amount shown is the whole 3.00.
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemMaximum"))->text(),
                 QStringLiteral("Max Redeemable on this order: 300 pts (-%1)").arg(state.money().formatPrice(3)));
        QVERIFY(dialog->pointsInput()->hasFocus());
        // The entry opens with the 7 points already on the order, so it is emptied first; digits
        // typed after the 7 would make another number.
        dialog->pointsInput()->clear();
        if (entry == QLatin1String("max"))
            tap(dialog, QStringLiteral("redeemUseMax"));
        else
            QTest::keyClicks(dialog->pointsInput(), entry);
        // USE MAX only fills in the entry, so that row needs Apply as well. An entry that is no
        // whole number also closes the dialog, with 0 redeemed instead of an error.
        tap(dialog, QStringLiteral("redeemApply"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), redeemed);
        // For the entry 120 this means 1.20 off and a total of 1.80; for 300 the total is 0.
        QCOMPARE(state.order().loyaltyDiscountAmount(), redeemed / 100.0);
        QCOMPARE(state.order().total(), 3 - redeemed / 100.0);
    }

    // A customer who may not redeem is told why and can only close the dialog.
    void redeemRefusedWithoutEnoughPoints_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no points") << 0 << "" << 0 << "Customer has 0 points.";
        QTest::newRow("below the tier")
            << 40 << "Gold" << 100 << "Tier (Gold) requires at least 100 points to redeem. Customer has 40 points.";
    }
    void redeemRefusedWithoutEnoughPoints()
    {
        QFETCH(int, points);
        QFETCH(QString, group);
        QFETCH(int, minimum);
        QFETCH(QString, reason);
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        kit::seed(state.order()).selectedCustomer = loyalCustomer(points, group, minimum);
        Shown shown(state);
        // The points chip opens the dialog even for a customer who may not redeem, since the
        // reason is given inside it.
        RedeemPointsModal* dialog = openRedeem(shown);
        QVERIFY(dialog);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemIneligibleText"))->text(), reason);
        // A customer without a group is shown as belonging to the tier Standard.
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemTier"))->text(),
                 group.isEmpty() ? QStringLiteral("Standard") : group);
        // The line with the tier's minimum exists only when there is one to reach: for 100 it is
        // there, for 0 it is not built.
        QCOMPARE(bool(named(dialog, QStringLiteral("redeemTierMinimum"))), minimum > 0);
        // The controls for redeeming must be absent, not merely disabled or hidden. The failure
        // message carries the name of the one that was found.
        for (const char* name : {"redeemPointsInput", "redeemApply", "redeemUseMax", "redeemClear", "redeemCancel"})
            QVERIFY2(!named(dialog, QLatin1String(name)), name);
        tap(dialog, QStringLiteral("redeemCloseButton"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 0);
    }

    // Points already on the order: the entry starts with them, the balance shows what is left,
    // and Clear Redemption takes them back.
    void redeemShowsAndClearsTheRedemption()
    {
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        kit::seed(state.order()).selectedCustomer = loyalCustomer(120);
        // 50 is below both the 120 points and the 300 that 3.00 can take, so nothing is cut.
        state.order().applyRedeemedLoyaltyPoints(50);
        Shown shown(state);
        RedeemPointsModal* dialog = openRedeem(shown);
        QVERIFY(dialog);
        QCOMPARE(dialog->pointsInput()->text(), QStringLiteral("50"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemBalanceOriginal"))->text(), QStringLiteral("120 pts"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemBalanceRedeemed"))->text(), QStringLiteral("-50 pts"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemBalanceRemaining"))->text(), QStringLiteral("70 pts"));
        // With points redeemed the balance is split into 120, -50 and 70, and redeemBalanceTotal
        // is not built beside them.
        QVERIFY(!named(dialog, QStringLiteral("redeemBalanceTotal")));
        tap(dialog, QStringLiteral("redeemCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        // Cancel closes the dialog and leaves the 50 points as they were; only then is Clear tried
        // on the same order.
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 50);
        // The first dialog has closed, so the new one is fetched and the old pointer is not used
        // again.
        dialog = openRedeem(shown);
        tap(dialog, QStringLiteral("redeemClear"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 0);
        QCOMPARE(state.order().loyaltyDiscountAmount(), 0.0);
    }

    // Pictures of the look-up (an inactive customer pressed, its notice showing) and the redeem
    // dialog with points already on the order, when KIRRALO_SCREENSHOTS names a folder.
    void lookCustomerDialogs_data()
    {
        // Has to come first: it also sets up the columns language, dark and size, which the rows
        // added below fill in that order.
        addLookRowsAt({QSize(1366, 768), QSize(420, 760)});
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)})
            QTest::addRow("zh-light-%dx%d", size.width(), size.height()) << QStringLiteral("zh") << false << size;
        QTest::addRow("kh-light-1024x768") << QStringLiteral("kh") << false << QSize(1024, 768);
    }
    void lookCustomerDialogs()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        using Json = BackofficeFixture::Json;
        const Json vip = {
            {"id", 1}, {"name", "VIP"}, {"discountPercentage", 12.5}, {"minimumPoints", 100}, {"colorCode", "#722ed1"}};
        const Json gold = {{"id", 2}, {"name", "Gold"}, {"discountPercentage", 0}, {"colorCode", "#d48806"}};
        // The records differ in what strains the layout: a name too long for its row, a name in
        // Khmer script, an inactive customer without a phone number, and one with an empty name
        // and no points.
        const Json list =
            Json::array({Json{{"id", 1},
                              {"name", "Sophea Lim with a very long family name indeed"},
                              {"phone", "012345678"},
                              {"loyaltyPoints", 1200},
                              {"customerGroup", vip}},
                         Json{{"id", 2}, {"name", "វណ្ណៈ ជា"}, {"phone", "098765432"}, {"loyaltyPoints", 15}},
                         Json{{"id", 3},
                              {"name", "Rina Ouk"},
                              {"phone", ""},
                              {"loyaltyPoints", 40},
                              {"isActive", false},
                              {"customerGroup", gold}},
                         Json{{"id", 4}, {"name", ""}, {"phone", "077111222"}, {"loyaltyPoints", 0}}});
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/customers"}, {"times", -1}, {"status", 200}, {"body", list.dump()}}));
        const LookRow row(language, dark, size);
        PosState state;
        fillCustomerStore(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        // Replaces the Soup with two at 4.00, so the order comes to 8.00 and leaves room for the
        // 150 points redeemed below.
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("បាយឆា Fried Rice"), 4, 2)};
        Shown shown(state, size);
        state.notify();
        // A reference into row, which therefore has to live until the last picture is saved.
        const QString& suffix = row.tag;
        CustomerLookupModal::open(shown.panel, state);
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QTRY_COMPARE(lookup->customers().size(), 4);
        // Pressing the inactive customer raises the notice for the picture and leaves the dialog
        // open, so the same pointer serves for the attach that follows.
        tap(lookup, QStringLiteral("customerAttach_3"));
        saveScreenshot(&shown.stack, QStringLiteral("customer-lookup-") + suffix);
        tap(lookup, QStringLiteral("customerAttach_1"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        // 150 points pass the group's minimum of 100 and are well within the customer's 1200. They
        // go on before the dialog opens because it reads them when it is built.
        state.order().applyRedeemedLoyaltyPoints(150);
        RedeemPointsModal::open(shown.panel, state);
        QVERIFY(qobject_cast<RedeemPointsModal*>(shown.stack.topModal()));
        saveScreenshot(&shown.stack, QStringLiteral("redeem-points-") + suffix);
    }
};

KIRRALO_TEST_MAIN(TestCartCustomers)
} // namespace test_cart_customers
#include "test_cart_customers.moc"
