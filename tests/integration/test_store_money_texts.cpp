#include "integration_fixture.h"
#include "models/money_format.h"
#include "services/api_service.h"
#include "state/pos_state.h"
#include "state/settings_load/settings_load.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>
#include <memory>

namespace test_store_money_texts {

// The money texts of a terminal that took its currency settings from the stand-in back office's
// own seed: the back office names a symbol's place "Prefix" or "Suffix", and the terminal reads
// "Suffix" in any case as after the amount and every other word as before it.
namespace {
using Json = nlohmann::ordered_json;
} // namespace

class TestStoreMoneyTexts : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    void init() { QVERIFY(m_env.prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    // What the seed sends, as the Parts name the places.
    void theSeedNamesThePlacesAsTheBackOfficeDoes()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        const std::optional<Json> reply = awaitTask(state.api().fetchSystemSettings());
        QVERIFY(reply && reply->is_object());
        QCOMPARE((*reply)["currencyPosition"], Json("Prefix"));
        QCOMPARE((*reply)["usdCurrencyPosition"], Json("Prefix"));
        QCOMPARE((*reply)["khrCurrencyPosition"], Json("Suffix"));
    }

    // The seed's settings applied by the terminal, as they stand and with one word changed.
    void texts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("dollars");
        QTest::addColumn<QString>("riel");
        QTest::newRow("the seed as sent") << QString() << QString() << "USD"
                                          << "$2.50"
                                          << "40,000 ៛";
        QTest::newRow("riel base from the seed") << QString() << QString() << "KHR"
                                                 << "$2.50"
                                                 << "៛40,000";
        QTest::newRow("riel after, in capitals") << "khrCurrencyPosition"
                                                 << "SUFFIX"
                                                 << "USD"
                                                 << "$2.50"
                                                 << "40,000 ៛";
        QTest::newRow("dollars after") << "currencyPosition"
                                       << "Suffix"
                                       << "USD"
                                       << "2.50 $"
                                       << "40,000 ៛";
        QTest::newRow("an unknown word is before") << "khrCurrencyPosition"
                                                   << "after"
                                                   << "USD"
                                                   << "$2.50"
                                                   << "៛40,000";
    }
    void texts()
    {
        QFETCH(QString, key);
        QFETCH(QString, word);
        QFETCH(QString, base);
        QFETCH(QString, dollars);
        QFETCH(QString, riel);
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        std::optional<Json> reply = awaitTask(state.api().fetchSystemSettings());
        QVERIFY(reply);
        if (!key.isEmpty())
            (*reply)[key.toStdString()] = word.toStdString();
        (*reply)["baseCurrency"] = base.toStdString();
        awaitTask(state.settingsLoad().applySystemSettings(reply));
        const MoneyFormat money = state.money();
        QCOMPARE(toText(money.baseCurrency), base);
        const bool dollarBase = money.baseCurrency == CurrencyCode::usd;
        QCOMPARE(money.formatPriceForCurrency(CurrencyCode::usd, dollarBase ? 2.5 : 10250), dollars);
        QCOMPARE(money.formatPriceForCurrency(CurrencyCode::khr, dollarBase ? 40000 / 4100.0 : 40000), riel);
    }
};

KIRRALO_TEST_MAIN(TestStoreMoneyTexts)
} // namespace test_store_money_texts
#include "test_store_money_texts.moc"
