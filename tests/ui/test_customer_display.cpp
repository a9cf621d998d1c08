#include "builders.h"
#include "services/customer_display_channel.h"
#include "state/active_order.h"
#include "state/customer_display_feed.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"

#include <QUuid>
#include <QtTest>

// The customer display: the till's feed over the local channel, and the display screen that
// draws what arrives.
namespace {
using Json = nlohmann::ordered_json;

QString freshChannel() { return QStringLiteral("kirralo-test-") + QUuid::createUuid().toString(QUuid::Id128); }

// Everything a receiver was sent, decoded.
struct Inbox {
    explicit Inbox(CustomerDisplayReceiver& receiver)
    {
        QObject::connect(&receiver, &CustomerDisplayReceiver::messageReceived, &receiver,
                         [this](const QByteArray& message) { messages << Json::parse(message.toStdString()); });
    }
    QList<Json> messages;
    const Json& last() const { return messages.constLast(); }
    int lines() const { return messages.isEmpty() ? -1 : int(last()["items"].size()); }
};
} // namespace

class TestCustomerDisplay : public QObject {
    Q_OBJECT

private slots:
    void displayStartedLaterGetsTheCurrentSale()
    {
        const QString channel = freshChannel();
        PosState state;
        auto* sender = new CustomerDisplaySender(channel);
        sender->retryIntervalMs = 20;
        CustomerDisplayFeed feed(state, sender);
        sender->setParent(&feed);
        feed.start();
        // Nobody listens: the cart changes without waiting for anyone.
        state.order().items = {kit::addedLine(1, QStringLiteral("Latte"), 3, 2)};
        state.notify();
        QVERIFY(!sender->isConnected());

        CustomerDisplayReceiver receiver(channel);
        Inbox inbox(receiver);
        QVERIFY(receiver.listen());
        QTRY_COMPARE(inbox.lines(), 1);
        QCOMPARE(inbox.last()["subTotal"].get<double>(), 6.0);

        state.order().items.append(kit::addedLine(2, QStringLiteral("Tea"), 1.5, 1));
        state.notify();
        QTRY_COMPARE(inbox.lines(), 2);
        QCOMPARE(QString::fromStdString(inbox.last()["items"][1]["name"].get<std::string>()), QStringLiteral("Tea"));
    }

    void displayRestartIsPickedUpAgain()
    {
        const QString channel = freshChannel();
        PosState state;
        auto* sender = new CustomerDisplaySender(channel);
        sender->retryIntervalMs = 20;
        CustomerDisplayFeed feed(state, sender);
        sender->setParent(&feed);
        auto first = std::make_unique<CustomerDisplayReceiver>(channel);
        QVERIFY(first->listen());
        feed.start();
        QTRY_VERIFY(sender->isConnected());
        first.reset();
        QTRY_VERIFY(!sender->isConnected());

        state.settings().isDarkMode = true;
        state.notify();
        CustomerDisplayReceiver second(channel);
        Inbox inbox(second);
        QVERIFY(second.listen());
        QTRY_VERIFY(!inbox.messages.isEmpty());
        QVERIFY(inbox.last()["isDarkMode"].get<bool>());
    }

    void paidSaleShowsUntilTheNextLineOrTheTimeOut()
    {
        const QString channel = freshChannel();
        PosState state;
        auto* sender = new CustomerDisplaySender(channel);
        CustomerDisplayFeed feed(state, sender);
        sender->setParent(&feed);
        CustomerDisplayReceiver receiver(channel);
        Inbox inbox(receiver);
        QVERIFY(receiver.listen());
        feed.start();
        QTRY_VERIFY(sender->isConnected());

        emit state.order().salePaid(8.25, QStringLiteral("Card"));
        QTRY_VERIFY(!inbox.messages.isEmpty() && inbox.last()["isPaymentSuccess"].get<bool>());
        QCOMPARE(inbox.last()["totalAmount"].get<double>(), 8.25);
        QCOMPARE(QString::fromStdString(inbox.last()["paymentMethod"].get<std::string>()), QStringLiteral("Card"));

        // The cart emptied by the sale keeps the thank-you; the next customer's first line ends it.
        state.order().items.clear();
        state.notify();
        QVERIFY(feed.paidSale().isPaymentSuccess);
        state.order().items = {kit::addedLine(1, QStringLiteral("Latte"), 3, 1)};
        state.notify();
        QVERIFY(!feed.paidSale().isPaymentSuccess);
        QTRY_VERIFY(!inbox.last()["isPaymentSuccess"].get<bool>());

        // A call that names only the tender keeps the paid amount of before.
        feed.update(std::nullopt, QStringLiteral("QR"));
        QCOMPARE(feed.paidSale().paidAmount, 8.25);
        QCOMPARE(feed.paidSale().paidPaymentMethod, QStringLiteral("QR"));

        feed.thankYouMs = 30;
        state.order().items.clear();
        feed.paymentSucceeded(4, QStringLiteral("Cash"), QStringLiteral("USD"));
        QVERIFY(feed.paidSale().isPaymentSuccess);
        QTRY_VERIFY(!feed.paidSale().isPaymentSuccess);
        QTRY_VERIFY(!inbox.last()["isPaymentSuccess"].get<bool>());
    }
};

QTEST_MAIN(TestCustomerDisplay)
#include "test_customer_display.moc"
