/*
 * Checks the rules behind the application frame: which page opens first, what title it has, the
 * brand colour table, the language used and which routes belong to the customer display. The
 * functions under test are static and get their whole input as arguments, so the slots share no
 * state and may run in any order. Where a slot has a partner ending in _data, QtTest runs the
 * partner first and then the slot once per row.
 */
#include "shell/app_colors.h"
#include "shell/app_frame.h"
#include "test_registry.h"

#include <QtTest>

namespace test_app_frame {

class TestAppFrame : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the order of the decisions: loading comes first, then an empty client code,
    // then the sign-in. With an empty code and loggedIn true the result is still clientSetup.
    void firstPage_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("clientCode");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("page");
        QTest::newRow("loading wins over everything") << true << "CAFE01" << true << int(FirstPage::loading);
        QTest::newRow("loading without client") << true << "" << false << int(FirstPage::loading);
        QTest::newRow("signed in") << false << "CAFE01" << true << int(FirstPage::sale);
        QTest::newRow("client, nobody signed in") << false << "CAFE01" << false << int(FirstPage::signIn);
        QTest::newRow("no client, stale sign-in") << false << "" << true << int(FirstPage::clientSetup);
        QTest::newRow("fresh terminal") << false << "" << false << int(FirstPage::clientSetup);
    }
    void firstPage()
    {
        QFETCH(bool, loading);
        QFETCH(QString, clientCode);
        QFETCH(bool, loggedIn);
        QFETCH(int, page);
        QCOMPARE(int(AppFrame::chooseFirstPage(loading, clientCode, loggedIn)), page);
    }

    void titles()
    {
        QCOMPARE(AppFrame::titleFor(FirstPage::sale), QStringLiteral("KIRRALO Cashier Screen"));
        QCOMPARE(AppFrame::titleFor(FirstPage::signIn), QStringLiteral("KIRRALO Cashier Screen"));
        QCOMPARE(AppFrame::titleFor(FirstPage::clientSetup), QStringLiteral("KIRRALO Client Setup"));
        // QString equality treats null and empty alike, so either would pass here.
        QCOMPARE(AppFrame::titleFor(FirstPage::loading), QString());
    }

    void swatch()
    {
        const auto swatch = AppColors::createMaterialColor();
        const QMap<int, QRgb> expected{{50, 0xFF8C8EC3},  {100, 0xFF8283BE}, {200, 0xFF6D6FB3}, {300, 0xFF585AA8},
                                       {400, 0xFF43469D}, {500, 0xFF2E3192}, {600, 0xFF292C83}, {700, 0xFF252775},
                                       {800, 0xFF202266}, {900, 0xFF1C1D58}};
        // The keys are compared first because value() returns a default for an absent key, which
        // would hide a missing shade behind a colour mismatch.
        QCOMPARE(swatch.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(QString::number(swatch.value(it.key()).rgba(), 16), QString::number(it.value(), 16));
        QCOMPARE(swatch.value(500), AppColors::brand());
    }

    void locale_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("resolved");
        // A null string stands for no request at all; locale() turns it into std::nullopt.
        QTest::newRow("none") << QString() << "km";
        QTest::newRow("km") << "km"
                            << "km";
        QTest::newRow("store kh") << "kh"
                                  << "km";
        QTest::newRow("en") << "en"
                            << "en";
        QTest::newRow("zh") << "zh"
                            << "zh";
        QTest::newRow("store ch") << "ch"
                                  << "zh";
        // Only the language part counts, so zh_CN resolves to zh, while an unsupported language
        // falls back to km.
        QTest::newRow("region form") << "zh_CN"
                                     << "zh";
        QTest::newRow("unsupported") << "fr"
                                     << "km";
    }
    void locale()
    {
        QFETCH(QString, requested);
        QFETCH(QString, resolved);
        const std::optional<QString> arg = requested.isNull() ? std::nullopt : std::optional<QString>(requested);
        QCOMPARE(AppFrame::resolveLocale(arg), resolved);
    }

    void customerDisplayRoutes()
    {
        // The route is accepted with and without its leading slash.
        QVERIFY(AppFrame::isCustomerDisplayRoute(QStringLiteral("secondaryDisplayMain")));
        QVERIFY(AppFrame::isCustomerDisplayRoute(QStringLiteral("/secondaryDisplayMain")));
        QVERIFY(!AppFrame::isCustomerDisplayRoute(QStringLiteral("/")));
        QVERIFY(!AppFrame::isCustomerDisplayRoute(QString()));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestAppFrame)
} // namespace test_app_frame
#include "test_app_frame.moc"
