#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "order_seed.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "small_disk.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/local_file.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/receipt_document_builder.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_paid_sale_storage {

// The terminal's own storage failing around a paid sale, against the stand-in back office and
// virtual printers for the Cashier Printer and the kitchen. Once the back office holds the
// invoice the sale is paid whatever fails on this terminal afterwards: it ends paid, the cashier
// is told, and Proceed on the same order takes nothing again. Before the invoice, a sale this
// terminal cannot keep says what had already moved the customer's money.
namespace {
using Json = nlohmann::ordered_json;
using SaleResult = SaleCompletion::Result;
using saleRecords::text;

// A disk that fills on demand under the till's folder: a real small tmpfs where one can be
// mounted, else writes that come up short, as a full disk's do.
class FillingDisk {
public:
    explicit FillingDisk(const QString& folder) : m_tmpfs(std::in_place, 256 * 1024, folder)
    {
        if (!m_tmpfs->isMounted())
            m_tmpfs.reset();
    }
    ~FillingDisk() { LocalFile::setFreeSpaceForTesting(-1); }
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;

    bool fill()
    {
        if (m_tmpfs)
            return m_tmpfs->fill();
        LocalFile::setFreeSpaceForTesting(0);
        return true;
    }
    void free()
    {
        if (m_tmpfs)
            m_tmpfs->free();
        LocalFile::setFreeSpaceForTesting(-1);
    }

private:
    std::optional<SmallDisk> m_tmpfs;
};

// A Latte for the kitchen station.
CartItem latte() { return kit::cartLine(1, QStringLiteral("Latte"), 2.5, 1, 0, QStringLiteral("Kitchen")); }

// A receipt printer that never answers: a listening socket whose one place in the queue is
// taken, so the kernel drops every further connection's first packet and the terminal waits out
// its whole connect limit.
class SilentPrinter {
public:
    SilentPrinter()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 0) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_queued.connectToHost(QHostAddress::LocalHost, m_port);
        if (!m_queued.waitForConnected(5000))
            m_port = 0;
    }
    ~SilentPrinter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QTcpSocket m_queued;
};

// Many lines: the held sale takes more than one page of the disk.
QList<CartItem> longCart()
{
    QList<CartItem> lines;
    for (int id = 1; id <= 16; ++id)
        lines.append(kit::cartLine(id, QStringLiteral("Item %1").arg(id), 1.5, 1));
    return lines;
}
} // namespace

class TestPaidSaleStorage : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 2, .gateway = true}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_cashierPrinter = m_env.printer(0);
    VirtualPrinterFixture& m_kitchen = m_env.printer(1);
    std::unique_ptr<FillingDisk> m_disk; // mounted before the till, gone after it
    std::unique_ptr<PosState> m_state;

    void makeTill()
    {
        m_state = saleRecords::makeTill(m_backoffice,
                                        {.dataDir = m_env.storeDir(),
                                         .cashier = QStringLiteral("E001"),
                                         .cashierPrinterPort = m_cashierPrinter.port(),
                                         .takeawayNoTax = true});
        m_state->settings().printerLocationConfigs.append(
            kit::networkPrinter(QStringLiteral("Kitchen"), m_kitchen.port()));
        m_state->settings().printOrderWaitingNumber = true;
        m_state->saleCompletion().setHeldSaleRetryInterval(3600000); // resends only when a case asks
    }
    SaleCompletion& sales() { return m_state->saleCompletion(); }
    PendingWrites& pending() { return m_state->pendingWrites(); }
    QList<Json> invoices() { return saleRecords::invoices(m_backoffice); }
    int writes()
    {
        int n = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            n += text(entry["method"]) != QLatin1String("GET") ? 1 : 0;
        return n;
    }
    bool toldOnce(const char* key) { return toastTexts().count(::tr(QLatin1String(key))) == 1; }

    // Every later write of the preference file fails: a folder stands where it is replaced.
    void blockPreferences()
    {
        PreferenceStore& prefs = m_state->preferences();
        prefs.open();
        QFile::remove(prefs.filePath());
        QVERIFY(QDir().mkdir(prefs.filePath()));
    }

    // Pays the cart, running `strike` once its invoice is on the way: marked as sent on disk, its
    // answer held back by the stand-in until the strike is in. None when the strike did not come
    // or failed.
    std::optional<SaleResult> payStriking(const std::function<bool()>& strike)
    {
        const std::string path = QStringLiteral("/api/orders/%1").arg(*m_state->order().activeOrderId()).toStdString();
        if (!m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"delayMs", 400}, {"times", 1}}))
            return std::nullopt;
        std::optional<bool> struck;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QList<SaleOutbox::Entry>& held = pending().heldSales();
            if (!struck && !held.isEmpty() && held.first().saveSent)
                struck = strike();
        });
        watch.start();
        SaleResult result = awaitTask(sales().finalizePayment());
        if (!struck.value_or(false))
            return std::nullopt;
        return result;
    }

    // What the sale outbox holds once the cart's sale is first kept, as the sale completion keeps
    // it: the bytes that take the disk's room at that write.
    qint64 heldSaleBytes(const QString& tender)
    {
        ActiveOrder& order = m_state->order();
        const std::optional<PaymentMethod> record =
            Checkout::resolveTender(m_state->catalogue().paymentMethods, tender);
        SaleOutbox::Entry entry;
        entry.key = QStringLiteral("order-%1").arg(*order.activeOrderId());
        entry.orderId = order.activeOrderId();
        entry.document = ReceiptDocumentBuilder::saleOrderDocument(*m_state, record && record->openCashDrawer);
        entry.reference = PendingWrites::newReference();
        entry.baseline = order.confirmedShape();
        entry.priorStatus = order.activeOrderStatus() ? order.activeOrderStatus()->text() : QString();
        QTemporaryDir scratch;
        SaleOutbox(scratch.path()).put(entry);
        return QFileInfo(QDir(scratch.path()).filePath(SaleOutbox::fileName())).size();
    }

    // Leaves `bytes` of room on the disk of the till's folder (a tmpfs counts whole pages).
    bool leaveRoom(qint64 bytes)
    {
        QStorageInfo disk(m_env.storeDir());
        QFile filler(QDir(m_env.storeDir()).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray page(4096, 'x');
        for (qint64 left = disk.bytesAvailable() - bytes; left > 0; left -= page.size()) {
            if (filler.write(page.constData(), std::min<qint64>(left, page.size())) <= 0)
                return false;
        }
        filler.close();
        disk.refresh();
        return disk.bytesAvailable() == bytes;
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
    }

    void cleanup()
    {
        m_state.reset();
        m_disk.reset();
        m_env.verifyNothingReopened();
    }

    // The back office has saved the invoice when the preference file cannot be written, or the
    // disk fills: the waiting number, the kitchen's ticket and the receipt still go out, the
    // cashier is told the number was not kept, and the sale ends paid, once. With the kitchen
    // required before checkout, the send before it goes through the same failure.
    void aFailureAfterTheInvoiceLeavesTheSalePaid_data()
    {
        QTest::addColumn<bool>("diskFull"); // else the preference file cannot be written
        QTest::addColumn<bool>("kitchenFirst");
        for (const bool diskFull : {false, true}) {
            for (const bool kitchenFirst : {false, true})
                QTest::addRow("%s, %s", diskFull ? "disk full" : "preferences unwritable",
                              kitchenFirst ? "kitchen before checkout" : "kitchen with the sale")
                    << diskFull << kitchenFirst;
        }
    }
    void aFailureAfterTheInvoiceLeavesTheSalePaid()
    {
        QFETCH(bool, diskFull);
        QFETCH(bool, kitchenFirst);
        if (diskFull)
            m_disk = std::make_unique<FillingDisk>(m_env.storeDir());
        makeTill();
        ActiveOrder& order = m_state->order();
        m_state->settings().requireKitchenBeforeBillCheckout = kitchenFirst;
        QVERIFY(saleRecords::pushCart(*m_state, {latte()}));
        const int orderId = *order.activeOrderId();
        const QList<CartItem> lines = order.items();
        if (!diskFull)
            blockPreferences();

        int kitchenJobs = m_kitchen.jobCount();
        if (kitchenFirst) {
            // What checkout asks first: every line in the kitchen.
            QVERIFY(awaitTask(order.sendToKitchen()));
            QVERIFY(!order.hasKitchenChanges());
            QVERIFY(m_kitchen.waitForJobs(++kitchenJobs));
            QCOMPARE(toldOnce("waiting_number_not_stored"), !diskFull);
            clearToasts();
        }

        const int receipts = m_cashierPrinter.jobCount();
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        QVERIFY(m_backoffice.resetJournal());
        const std::optional<SaleResult> struck = payStriking([&] { return !diskFull || m_disk->fill(); });
        QVERIFY(struck);
        const SaleResult& paid = *struck;

        QVERIFY2(paid.completed && paid.saved, qPrintable(paid.message()));
        QVERIFY2(paid.errorKey.isEmpty(), qPrintable(paid.message()));
        QVERIFY(!text(paid.receipt["waitingNumber"]).isEmpty());
        QVERIFY(toldOnce("waiting_number_not_stored"));
        QVERIFY(order.items().isEmpty());
        QVERIFY(m_cashierPrinter.waitForJobs(receipts + 1));
        if (!kitchenFirst)
            QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        // The back office holds one invoice, written once.
        QCOMPARE(writes(), 1);
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["id"].get<int>(), orderId);
        QCOMPARE(stored.first()["paidAmount"].get<double>(), 2.5);
        QCOMPARE(text(stored.first()["orderNumber"]), text(paid.receipt["orderNumber"]));

        // The cart back on the paid order, as a screen left behind would hold it: Proceed takes
        // nothing and asks nothing.
        if (m_disk)
            m_disk->free();
        kit::seed(order).activeOrderId = orderId;
        kit::seed(order).items = lines;
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        QVERIFY(m_backoffice.resetJournal());
        const SaleResult again = awaitTask(sales().finalizePayment());
        QVERIFY(!again.saved && !again.completed);
        QCOMPARE(again.errorKey, QStringLiteral("sale_already_paid_here"));
        QCOMPARE(m_backoffice.settledJournal().size(), size_t(0));
        QCOMPARE(invoices().size(), 1);
    }

    // The disk is full when the sale is kept before anything is sent, or fills while the invoice
    // of a membership card sale is on its way. The cashier is told what had already happened to
    // the money, and doing what the message says ends the sale paid, once.
    void theRefusalNamesWhatWasPaid_data()
    {
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("key");
        QTest::newRow("cash: nothing was paid") << "Cash"
                                                << "sale_outbox_write_failed";
        QTest::newRow("KHQR paid at the gateway") << "QR"
                                                  << "sale_not_kept_khqr_paid";
        QTest::newRow("card terminal") << "Card"
                                       << "sale_not_kept_card_paid";
        QTest::newRow("membership card, invoice saved") << "MembershipCard"
                                                        << "sale_saved_card_not_charged";
    }
    void theRefusalNamesWhatWasPaid()
    {
        QFETCH(QString, tender);
        QFETCH(QString, key);
        m_disk = std::make_unique<FillingDisk>(m_env.storeDir());
        makeTill();
        ActiveOrder& order = m_state->order();
        QVERIFY(saleRecords::pushCart(*m_state, {latte()}));
        const bool byMembership = tender == QLatin1String("MembershipCard");
        if (byMembership)
            saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), 25);
        const qsizetype cardPaymentsBefore = saleRecords::cardPayments(m_backoffice).size();
        saleRecords::chooseTender(m_state->checkout(), tender);
        if (tender == QLatin1String("QR")) {
            // The customer pays the code at the gateway, and the gateway says so.
            KhqrPayment& khqr = m_state->khqr();
            TerminalSettings& settings = m_state->settings();
            settings.abaApiUrl =
                m_backoffice.rootUrl() + QStringLiteral("/payway/api/payment-gateway/v1/payments/purchase");
            settings.abaMerchantId = QStringLiteral("ec000001");
            settings.abaPublicKey = QStringLiteral("demo-payway-key-0123456789abcdef");
            const QString tranId = khqr.transactionIdFor(CurrencyCode::usd);
            awaitTask(khqr.fetchAbaQrCode(CurrencyCode::usd, tranId, khqr.amountFor(CurrencyCode::usd)));
            QVERIFY2(khqr.lastQrError.isEmpty(), qPrintable(khqr.lastQrError));
            int status = 0;
            m_backoffice.control("POST", QStringLiteral("gateway/pay"), {{"tran_id", tranId.toStdString()}}, &status);
            QCOMPARE(status, 204);
            QVERIFY(awaitTask(khqr.confirmPaid(tranId)));
            kit::seed(m_state->checkout()).qrRef = tranId;
        }

        SaleResult refused;
        if (byMembership) {
            const std::optional<SaleResult> struck = payStriking([&] { return m_disk->fill(); });
            QVERIFY(struck);
            refused = *struck;
        } else {
            QVERIFY(m_disk->fill());
            refused = awaitTask(sales().finalizePayment());
        }
        QVERIFY(!refused.completed);
        QCOMPARE(refused.errorKey, key);
        QCOMPARE(refused.message().contains(::tr(QStringLiteral("sale_outbox_write_failed"))),
                 key == QLatin1String("sale_outbox_write_failed"));
        QCOMPARE(order.items().size(), 1);
        QCOMPARE(saleRecords::cardPayments(m_backoffice).size(), cardPaymentsBefore);
        // Only the membership card's invoice was saved; nothing else reached the back office.
        QCOMPARE(invoices().size(), byMembership ? 1 : 0);
        QCOMPARE(refused.saved, byMembership);

        m_disk->free();
        if (byMembership) {
            // The card is charged once the sale can be kept.
            QVERIFY(refused.held);
            QVERIFY(awaitTask(sales().resendHeldSales()));
            QCOMPARE(saleRecords::cardPayments(m_backoffice).size(), cardPaymentsBefore + 1);
            QCOMPARE(saleRecords::cardBalance(m_backoffice, QStringLiteral("MB-0001")), 22.5);
        } else {
            // Proceed once more records the sale the customer paid for.
            const SaleResult paid = awaitTask(sales().finalizePayment());
            QVERIFY2(paid.completed, qPrintable(paid.message()));
        }
        QVERIFY(order.items().isEmpty());
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["paidAmount"].get<double>(), 2.5);
        QCOMPARE(text(stored.first()["paymentMethod"]), tender);
    }

    // The disk refuses writes partway through a cash sale: the sale went to disk, then the mark
    // that its invoice goes was refused, so nothing was sent. The cashier hears "nothing was paid"
    // only once the sale is off the disk again; when that removal is refused too, the next start
    // would send it, and the cashier hears that it is kept and sent later. The next start on the
    // same folder sends exactly what the cashier heard.
    void aRefusalSaysWhatTheNextStartSends_data()
    {
        QTest::addColumn<bool>("removalRefused");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("invoicedAtRestart");
        QTest::newRow("mark refused, the sale taken off the disk") << false << "sale_outbox_write_failed" << 0;
        QTest::newRow("mark and removal refused, the sale kept") << true << "sale_kept_sent_later" << 1;
    }
    void aRefusalSaysWhatTheNextStartSends()
    {
        QFETCH(bool, removalRefused);
        QFETCH(QString, key);
        QFETCH(int, invoicedAtRestart);
        auto disk = std::make_unique<SmallDisk>(256 * 1024, m_env.storeDir());
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->whyNot()));
        makeTill();
        ActiveOrder& order = m_state->order();
        QVERIFY(saleRecords::pushCart(*m_state, longCart()));
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        kit::seed(m_state->checkout()).cashReceived = order.total();
        // The cart's write record has left the outbox before the sale comes.
        const QString outbox = QDir(m_env.storeDir()).filePath(SaleOutbox::fileName());
        const auto outboxText = [&outbox] {
            QFile file(outbox);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY(!outboxText().contains(QStringLiteral("orderWrite")));
        if (removalRefused)
            QFile::remove(outbox); // no page of its own that a rewrite would give back
        const qint64 pages = (heldSaleBytes(QStringLiteral("Cash")) + 4095) / 4096;
        QVERIFY2(pages > 1, "the held sale should take more than one page");
        QVERIFY(leaveRoom(pages * 4096)); // room for the sale as first kept, not for its rewrite

        QVERIFY(m_backoffice.resetJournal());
        const SaleResult refused = awaitTask(sales().finalizePayment());
        QVERIFY(!refused.saved && !refused.completed);
        QCOMPARE(refused.errorKey, key);
        QCOMPARE(refused.held, removalRefused);
        QCOMPARE(sales().saleIsHeld(), removalRefused);
        QCOMPARE(order.items().size(), 16);
        QCOMPARE(writes(), 0);

        // The next start on the same folder, with room again.
        QVERIFY(QFile::remove(QDir(m_env.storeDir()).filePath(QStringLiteral("filler"))));
        m_state.reset();
        makeTill();
        awaitTask(sales().resendHeldSales());
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), invoicedAtRestart);
        if (invoicedAtRestart)
            QCOMPARE(stored.first()["paidAmount"].get<double>(), 24.0);
        m_state.reset();
    }

    // The terminal is killed for real once the back office holds its invoice, while its receipt
    // waits on a printer that never answers. The till started again on the same folder says the
    // sale was paid, with its order number and amount, once, and prints its receipt at a key; the
    // back office still holds one invoice.
    void aSalePaidBeforeAKillIsSaidAtTheRestart()
    {
        const QString program = qEnvironmentVariable("KIRRALO_POSCTL");
        QVERIFY2(!program.isEmpty(), "KIRRALO_POSCTL is not set");
        SilentPrinter silent;
        QVERIFY(silent.port() > 0);
        QTemporaryDir work;
        const QString cartFile = QDir(work.path()).filePath(QStringLiteral("cart.json"));
        const CartItem line = latte();
        const Json cart{{"enableTax", false},
                        {"items", Json::array({Json{{"product", line.product.toJson()}, {"quantity", 1}}})}};
        QFile file(cartFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(cart.dump()));
        file.close();

        QProcess till;
        till.start(program,
                   {QStringLiteral("sale"), QStringLiteral("cash"), cartFile, QStringLiteral("--data"),
                    m_env.storeDir(), QStringLiteral("--base"), m_backoffice.apiUrl(), QStringLiteral("--printer"),
                    QString::number(silent.port())});
        QVERIFY(till.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(invoices().size() == 1, 15000);
        till.kill(); // SIGKILL: nothing of the terminal runs after it
        QVERIFY(till.waitForFinished());
        QCOMPARE(till.exitStatus(), QProcess::CrashExit); // killed on its way, not ended
        const Json paid = invoices().first();
        const QString orderNumber = text(paid["orderNumber"]);
        QVERIFY(!orderNumber.isEmpty());

        makeTill();
        QVERIFY(awaitTask(sales().resendHeldSales())); // as the start-up does
        const QList<SaleCompletion::UnprintedSale> unprinted = sales().takeUnprintedSales();
        QCOMPARE(unprinted.size(), 1);
        QCOMPARE(unprinted.first().orderNumber, orderNumber);
        QCOMPARE(unprinted.first().total, 2.5);
        // In the cashier's language, with the order's number and amount.
        const QString said = sales().unprintedSaleText(unprinted.first());
        QVERIFY2(said.startsWith(orderNumber + QLatin1Char(' ')) && said.contains(QStringLiteral("$2.50"))
                     && !said.contains(QLatin1Char('{')),
                 qPrintable(said));
        QVERIFY(sales().takeUnprintedSales().isEmpty()); // said once

        const int receipts = m_cashierPrinter.jobCount();
        QVERIFY(awaitTask(sales().printUnprintedReceipt(unprinted.first())));
        QVERIFY(m_cashierPrinter.waitForJobs(receipts + 1));

        // Nothing is owed any more: a further start says nothing, and the sale was paid once.
        m_state.reset();
        makeTill();
        QVERIFY(awaitTask(sales().resendHeldSales()));
        QVERIFY(sales().takeUnprintedSales().isEmpty());
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["paidAmount"].get<double>(), 2.5);
    }
};

KIRRALO_TEST_MAIN(TestPaidSaleStorage)
} // namespace test_paid_sale_storage
#include "test_paid_sale_storage.moc"
