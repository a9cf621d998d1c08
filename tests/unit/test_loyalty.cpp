/*
 * Checks how loyalty points act on an order: redeeming them as a discount, refusing a customer who
 * may not redeem, the group discount set on attaching, and the points a sale would earn. Each test
 * gets a fresh PosState with tax off, fills the cart, attaches a customer and reads the amounts
 * back from the order. At the starting rate a point is worth 0.01, so 3.00 of goods has room for
 * 300 points. Values that would be awkward to reach through the order's own methods are written
 * with kit::seed.
 */
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace test_loyalty {

namespace {
// Without a group argument the customer has none, which the refusals below report as the General
// tier with a minimum of 0.
CustomerModel customer(int points, std::optional<CustomerGroupModel> group = std::nullopt)
{
    CustomerModel c;
    c.id = 7;
    c.name = QStringLiteral("Dara");
    c.loyaltyPoints = points;
    c.customerGroup = group;
    return c;
}

CustomerGroupModel group(const QString& name, double percentage, int minimumPoints)
{
    CustomerGroupModel g;
    g.name = name;
    g.discountPercentage = percentage;
    g.minimumPoints = minimumPoints;
    return g;
}
} // namespace

class TestLoyalty : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Rebuilt by init() and released by cleanup() around each test and each data row, so no cart
    // or setting carries over. Declared after m_folder, it is also destroyed before the folder it
    // was given.
    std::unique_ptr<PosState> m_state;

    // Lines of the given prices, one unit each, through the cart's own add.
    void fillCart(const QList<double>& prices)
    {
        // Ids restart at 1 on each call, so a second call can reuse an id still in the cart.
        int id = 1;
        for (double price : prices) {
            Product p;
            p.id = id;
            // The increment has to come after p.id is set, so that id and name carry the same
            // number.
            p.name = QStringLiteral("Item %1").arg(id++);
            p.price = price;
            m_state->order().addToCart(p, DiscountType::percentage, {}, 0);
        }
    }

private slots:
    void init()
    {
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_folder.path()));
        m_state->profile().activate();
        // With tax off the total is simply the prices less the discounts, which keeps the expected
        // figures round; the test that needs tax turns it back on.
        m_state->settings().enableTax = false;
    }
    void cleanup() { m_state.reset(); }

    void redeemingTakesAtMostTheRoom()
    {
        fillCart({1.00, 0.50, 1.50});
        m_state->order().attachCustomer(customer(500));
        // Created after the setup, so it counts only the redemption, which must announce itself
        // once although several amounts change.
        QSignalSpy spy(m_state.get(), &PosState::changed);
        m_state->order().applyRedeemedLoyaltyPoints(500);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_state->order().maxRedeemablePoints(), 300);
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 300);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 3.0);
        // QCOMPARE's tolerance for doubles is relative and vanishes at zero, so the total must
        // come out as exactly 0.
        QCOMPARE(m_state->order().total(), 0.0);
        QCOMPARE(m_state->order().remainingLoyaltyPoints(), 200);
    }

    void cartChangesLowerThenDropTheRedemption()
    {
        fillCart({1.00, 0.50, 1.50});
        m_state->order().attachCustomer(customer(500));
        m_state->order().applyRedeemedLoyaltyPoints(300);
        // No revalidation is called here: the cart methods lower the redemption themselves.
        // Removing the 1.00 line and the only unit of the 0.50 line leaves 1.50, room for 150 of
        // the 300 points.
        m_state->order().removeCartItem(m_state->order().items()[0]);
        m_state->order().decreaseQuantity(m_state->order().items()[0]); // subtotal 1.50
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 150);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 1.5);
        fillCart({9.00}); // the redemption is not raised again
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 150);
        // The higher index goes first, so index 0 still names the remaining line afterwards.
        m_state->order().removeCartItem(m_state->order().items()[1]);
        m_state->order().removeCartItem(m_state->order().items()[0]);
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 0);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 0.0);
    }

    void orderDiscountLeavingNoRoomDropsIt()
    {
        fillCart({5.00});
        m_state->order().attachCustomer(customer(500));
        m_state->order().applyRedeemedLoyaltyPoints(200);
        kit::seed(m_state->order()).discountType = DiscountType::fixedAmount;
        kit::seed(m_state->order()).fixedDiscountAmount = 5;
        // The discount was seeded and not set through the order, so the check is called by hand. A
        // fixed 5 off 5.00 leaves nothing for points to pay, and the 200 redeemed are dropped.
        m_state->order().revalidateLoyaltyRedemption();
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 0);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 0.0);
    }

    // 0.29 ÷ 0.01 is 28.999999999999996 in binary arithmetic; the room still holds 29 points.
    void roomCountsWholeCents()
    {
        fillCart({0.29});
        m_state->order().attachCustomer(customer(100));
        QCOMPARE(m_state->order().maxRedeemablePoints(), 29);
        m_state->order().applyRedeemedLoyaltyPoints(100);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 0.29);
        QCOMPARE(m_state->order().total(), 0.0);
    }

    void rateOfZeroValuesAPointAtTheDefault()
    {
        fillCart({2.00});
        // A rate of 0 must not make points worthless or lead to a division by zero: 50 points
        // still give 0.50, as at 0.01 each.
        m_state->settings().pointRedemptionRate = 0;
        m_state->order().attachCustomer(customer(500));
        m_state->order().applyRedeemedLoyaltyPoints(50);
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 50);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 0.5);
    }

    void rielBaseRoundsTheDiscount()
    {
        m_state->profile().webadmin.baseCurrency = CurrencyCode::khr;
        // init() has already activated the profile with its former currency, so it is activated
        // again after the change.
        m_state->profile().activate();
        m_state->settings().pointRedemptionRate = 40.5;
        fillCart({10000});
        m_state->order().attachCustomer(customer(10));
        // 3 × 40.5 is 121.5, which cutting off the fraction would turn into 121. Neither the 10
        // points held nor the 10000 in the cart limits the 3 asked for.
        m_state->order().applyRedeemedLoyaltyPoints(3);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 122.0); // 121.5 away from zero
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("groupName"); // null: no group
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("reason"); // null: may redeem
        QTest::newRow("no customer") << false << 0 << QString() << 0 << "No customer attached";
        QTest::newRow("zero points") << true << 0 << QString() << 0 << "Customer has 0 points.";
        // Meeting the group's minimum of 0 is not enough: a customer without points is refused
        // anyway.
        QTest::newRow("zero points at a zero minimum") << true << 0 << "Silver" << 0 << "Customer has 0 points.";
        QTest::newRow("below the tier")
            << true << 40 << "Gold" << 100
            << "Tier (Gold) requires at least 100 points to redeem. Customer has 40 points.";
        // A balance below 0 falls short of even the General minimum, so the tier message is given
        // and not the one for 0 points.
        QTest::newRow("negative points without group")
            << true << -5 << QString() << 0
            << "Tier (General) requires at least 0 points to redeem. Customer has -5 points.";
        // The minimum is inclusive: exactly 100 points may redeem.
        QTest::newRow("at the tier") << true << 100 << "Gold" << 100 << QString();
        QTest::newRow("no group") << true << 1 << QString() << 0 << QString();
    }
    void refusals()
    {
        QFETCH(bool, attached);
        QFETCH(int, points);
        QFETCH(QString, groupName);
        QFETCH(int, minimum);
        QFETCH(QString, reason);
        fillCart({10.00});
        // The group name is tested for null, not for empty, since a null name is how a row says
        // there is no group.
        if (attached)
            m_state->order().attachCustomer(
                customer(points, groupName.isNull() ? std::nullopt : std::optional(group(groupName, 0, minimum))));
        const std::optional<QString> got = m_state->order().customerRedeemEligibilityError();
        QCOMPARE(got.has_value(), !reason.isNull());
        if (got)
            QCOMPARE(*got, reason);
        // A customer who may not redeem gets no redemption, whatever is asked.
        m_state->order().applyRedeemedLoyaltyPoints(5);
        // The 10.00 cart has room for 1000 points, so only the balance can cut the 5 asked for:
        // 100 points give 5, a balance of 1 gives 1.
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), reason.isNull() ? std::min(points, 5) : 0);
        QCOMPARE(m_state->order().maxRedeemablePoints() > 0, reason.isNull());
    }

    void attachingAppliesTheGroupDiscount_data()
    {
        QTest::addColumn<double>("groupPercentage");
        QTest::addColumn<QString>("discountType");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<double>("fixed");
        // The group's percentage takes over as the active discount type, while the fixed amount of
        // 3 stays stored beside it.
        QTest::newRow("group of 10 %") << 10.0 << "Percentage" << 10.0 << 3.0;
        // A group of 0 % leaves the discount already on the order as it was, type included.
        QTest::newRow("group of 0 %") << 0.0 << "FixedAmount" << 0.0 << 3.0;
    }
    void attachingAppliesTheGroupDiscount()
    {
        QFETCH(double, groupPercentage);
        kit::seed(m_state->order()).discountType = DiscountType::fixedAmount;
        kit::seed(m_state->order()).fixedDiscountAmount = 3;
        // A redemption left from before, 40 points worth 0.40, which attaching a customer must
        // reset even though the new one holds 50 points.
        kit::seed(m_state->order()).loyaltyPointsRedeemed = 40;
        kit::seed(m_state->order()).loyaltyDiscountAmount = 0.4;
        QSignalSpy spy(m_state.get(), &PosState::changed);
        m_state->order().attachCustomer(customer(50, group(QStringLiteral("VIP"), groupPercentage, 0)));
        QCOMPARE(spy.count(), 1);
        // QTEST compares with the data column of the given name, which is why these three columns
        // are not fetched above.
        QTEST(m_state->order().discountType().text(), "discountType");
        QTEST(m_state->order().discountPercentage(), "percentage");
        QTEST(m_state->order().fixedDiscountAmount(), "fixed");
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 0);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 0.0);
    }

    void detachingClearsTheOrderDiscount()
    {
        fillCart({10.00});
        m_state->order().attachCustomer(customer(500));
        m_state->order().applyRedeemedLoyaltyPoints(100);
        kit::seed(m_state->order()).discountType = DiscountType::fixedAmount;
        kit::seed(m_state->order()).fixedDiscountAmount = 2;
        // Both amounts are filled, although only the fixed one is active, to show that detaching
        // clears the two of them.
        kit::seed(m_state->order()).discountPercentage = 5;
        QSignalSpy spy(m_state.get(), &PosState::changed);
        m_state->order().detachCustomer();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!m_state->order().selectedCustomer());
        QCOMPARE(m_state->order().loyaltyPointsRedeemed(), 0);
        QCOMPARE(m_state->order().loyaltyDiscountAmount(), 0.0);
        QCOMPARE(m_state->order().fixedDiscountAmount(), 0.0);
        QCOMPARE(m_state->order().discountPercentage(), 0.0);
        // Only the amounts are cleared: the discount type stays as it was, now with nothing to
        // take off.
        QVERIFY(m_state->order().discountType() == DiscountType::fixedAmount);
        QCOMPARE(m_state->order().remainingLoyaltyPoints(), 0);
    }

    void pointsEarned_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<int>("perThreshold");
        QTest::addColumn<int>("earned");
        QTest::newRow("just below a threshold") << 99.99 << true << 100.0 << 1 << 0;
        // Only full thresholds count: 250 / 100 is cut to 2 before the points are multiplied.
        QTest::newRow("two and a half thresholds") << 250.0 << true << 100.0 << 1 << 2;
        // 2 full thresholds × 3 points give 6; multiplying 2.5 by 3 first would give 7.
        QTest::newRow("points per threshold") << 250.0 << true << 100.0 << 3 << 6;
        QTest::newRow("earning off") << 250.0 << false << 100.0 << 1 << 0;
        // A threshold of 0 earns nothing instead of being divided by.
        QTest::newRow("no threshold") << 250.0 << true << 0.0 << 1 << 0;
    }
    void pointsEarned()
    {
        QFETCH(double, price);
        QFETCH(bool, enabled);
        QFETCH(double, threshold);
        QFETCH(int, perThreshold);
        fillCart({price});
        QCOMPARE(m_state->order().estimatedPointsEarned(), 0); // nobody attached
        m_state->order().attachCustomer(customer(0));
        // The settings change after the cart is filled and the customer attached, so the estimate
        // has to be worked out from current settings when it is asked for.
        m_state->settings().enableLoyaltyPoints = enabled;
        m_state->settings().loyaltySpendThreshold = threshold;
        m_state->settings().loyaltyPointsEarned = perThreshold;
        QTEST(m_state->order().estimatedPointsEarned(), "earned");
    }

    void pointsEarnedOnTheTaxedTotal()
    {
        // The tax carries the sale over the 100 threshold: 95.00 alone would earn 0 points. The
        // loyalty settings stay as PosState starts them, so the expected 1 depends on those
        // values.
        m_state->settings().enableTax = true; // exclusive 10 %: 95.00 becomes 104.50
        fillCart({95.00});
        m_state->order().attachCustomer(customer(0));
        QCOMPARE(m_state->order().estimatedPointsEarned(), 1);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestLoyalty)
} // namespace test_loyalty
#include "test_loyalty.moc"
