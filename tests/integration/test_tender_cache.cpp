#include "integration_fixture.h"
#include "services/api_service.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QFile>
#include <QtTest>

namespace test_tender_cache {

namespace {
using Json = nlohmann::ordered_json;

QStringList names(const QList<PaymentMethod>& methods)
{
    QStringList out;
    for (const PaymentMethod& method : methods)
        out << method.name;
    return out;
}

// A file that cannot be opened gives empty bytes, so comparing two calls also catches a file that
// was created with content in between.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The branch's tenders when the back office cannot be read: the list it gave last time, kept in
// the preferences, stands in; the built-in tenders only when there is none, and they never take
// the cached list's place on disk.
class TestTenderCache : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Refers to a part of m_env, so it has to stay declared after it: members are set up in the
    // order of declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    void init() { QVERIFY(m_env.prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    void refreshKeepsTheBranchTenders_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<Json>("reply");   // the tender read's scripted answer; null: the stand-in's own
        QTest::addColumn<QString>("used"); // "cache", "built-in" or "answer"
        const auto tenders = [](Json answer) {
            answer["method"] = "GET";
            answer["path"] = "/api/paymentmethods";
            return answer;
        };
        QTest::newRow("refused, cache held") << true << tenders({{"status", 500}}) << "cache";
        // Every read is reset, not just one: Qt repeats a GET when a reused connection dies, and
        // the repeat would get the real list.
        QTest::newRow("connection reset, cache held")
            << true << tenders({{"fault", "reset"}, {"times", -1}}) << "cache";
        QTest::newRow("a page, cache held")
            << true << tenders({{"status", 200}, {"contentType", "text/html"}, {"body", "<html></html>"}}) << "cache";
        QTest::newRow("refused, no cache") << false << tenders({{"status", 500}}) << "built-in";
        // An empty list is an answer, not a failure: it leads to the built-in tenders although a
        // cache is held, and the cache stays on disk.
        QTest::newRow("none offered, cache held") << true << tenders({{"status", 200}, {"body", "[]"}}) << "built-in";
        QTest::newRow("answered") << true << Json() << "answer";
    }
    void refreshKeepsTheBranchTenders()
    {
        QFETCH(bool, cached);
        QFETCH(Json, reply);
        QFETCH(QString, used);
        const QString dir = m_env.storeDir();
        QList<PaymentMethod> branchList;
        for (const Json& tender : {Json{{"id", 41}, {"name", "Wing"}, {"type", "Custom"}},
                                   Json{{"id", 42}, {"name", "Cash"}, {"type", "Cash"}, {"openCashDrawer", true}}})
            branchList << PaymentMethod::fromJson(tender);
        if (cached) {
            Json cache = Json::array();
            for (const PaymentMethod& method : branchList)
                cache.push_back(method.toJson());
            PreferenceStore(dir).apply(
                {{QStringLiteral("pos_payment_methods_cache"), PreferenceValue(QString::fromStdString(cache.dump()))}});
        }
        PosState state(PosState::Options::quiet(dir));
        m_backoffice.aim(state.api());
        const QList<PaymentMethod> offered = awaitTask(state.api().fetchPaymentMethods(1));
        const QString file = PreferenceStore(dir).filePath();
        // Taken after the state is built, so that anything written while starting up is not put
        // down to the refresh.
        const QByteArray before = fileBytes(file);
        if (!reply.is_null())
            QVERIFY(m_backoffice.script(reply));

        QSignalSpy changes(&state.catalogue(), &Catalogue::changed);
        awaitTask(state.catalogue().refreshPaymentMethods()); // raises nothing
        QCOMPARE(changes.count(), 1);

        const QStringList shown = names(state.catalogue().paymentMethods);
        if (used == QLatin1String("answer")) {
            QCOMPARE(shown, names(offered));
            const std::optional<QString> stored =
                PreferenceStore(dir).getText(QStringLiteral("pos_payment_methods_cache"));
            QVERIFY(stored);
            QList<PaymentMethod> storedList;
            for (const Json& tender : Json::parse(stored->toStdString()))
                storedList << PaymentMethod::fromJson(tender);
            QCOMPARE(names(storedList), names(offered));
            // Leaves before the byte comparison below, since a good answer is meant to replace the
            // seeded list in the file.
            return;
        }
        QCOMPARE(shown,
                 used == QLatin1String("cache") ? names(branchList) : names(ApiService::defaultPaymentMethods()));
        // Index 1 is the tender with id 42, seeded with openCashDrawer. The flag has to survive
        // toJson, the file and fromJson, which comparing names would not show.
        if (used == QLatin1String("cache"))
            QVERIFY(state.catalogue().paymentMethods.at(1).openCashDrawer);
        // Read, never written: the list the back office gave last time is still there for the
        // next start without it.
        QCOMPARE(fileBytes(file), before);
    }
};

KIRRALO_TEST_MAIN(TestTenderCache)
} // namespace test_tender_cache
#include "test_tender_cache.moc"
