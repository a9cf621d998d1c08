/*
 * Follows the till's state on its way to a second screen: the feed turns PosState into a JSON
 * snapshot, the sender writes it to a local socket, the receiver emits it as a message, and the
 * display screen parses that and picks a view. The first four tests run both socket ends in one
 * process, so what arrives is awaited with the QTRY macros, which turn the event loop. The later
 * ones leave out the socket: they hand a built snapshot straight to the screen, or parse JSON into
 * a CustomerDisplayReading, and check the result right after the call.
 */
#include "builders.h"
#include "checkout_seed.h"
#include "look_cases.h"
#include "models/currency_code.h"
#include "models/customer_display_reading.h"
#include "models/payment_kind.h"
#include "order_seed.h"
#include "screens/devices/secondary_display_screen.h"
#include "services/customer_display_channel.h"
#include "shell/app_fonts.h"
#include "shell/installation_settings.h"
#include "shell/log_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/checkout/customer_display_feed.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "widget_taps.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace test_customer_display {

// The customer display: the till's feed over the local channel, and the display screen that
// draws what arrives.
namespace {
using Json = nlohmann::ordered_json;

// A random name per call keeps one test's sender from reaching a receiver of another test, or of
// another run on the same machine.
QString freshChannel() { return QStringLiteral("kirralo-test-") + QUuid::createUuid().toString(QUuid::Id128); }

// Everything a receiver was sent, decoded.
struct Inbox {
    // Build the Inbox before listen(), so that the first message is not missed. The lambda holds
    // `this`, so an Inbox has to stay where it was built while the receiver can emit. Json::parse
    // throws on text that is no JSON, so this suits channels that carry valid messages.
    explicit Inbox(CustomerDisplayReceiver& receiver)
    {
        QObject::connect(&receiver, &CustomerDisplayReceiver::messageReceived, &receiver,
                         [this](const QByteArray& message) { messages << Json::parse(message.toStdString()); });
    }
    // In order of arrival, so the last one is the newest state the display knows.
    QList<Json> messages;
    // Needs at least one message; a condition that may run earlier has to test isEmpty() first, as
    // paidSaleFollowsTheTill does.
    const Json& last() const { return messages.constLast(); }
    // -1 means that nothing has arrived yet, which keeps it apart from a snapshot with an empty
    // cart (0). This lets QTRY_COMPARE poll it from the start. The message must have an "items"
    // member, as the const operator[] does not create a missing one.
    int lines() const { return messages.isEmpty() ? -1 : int(last()["items"].size()); }
};
using View = SecondaryDisplayScreen::View;

// dump() writes UTF-8, so texts such as "Café" or the riel sign reach the screen as the same bytes
// a real message would hold.
QByteArray message(const Json& snapshot) { return QByteArray::fromStdString(snapshot.dump()); }

// A snapshot with the members the views read; `items` lines of 2 × 3.00.
Json snapshot(int items, bool checkout = false, bool paid = false)
{
    Json s = Json::object();
    s["selectedLanguage"] = "en";
    s["storeName"] = "Kirralo Café";
    s["storePhone"] = "012 345 678";
    s["items"] = Json::array();
    for (int i = 0; i < items; ++i)
        s["items"].push_back(Json{{"name", "Latte"},
                                  {"qty", 2},
                                  {"price", 3.0},
                                  {"total", 6.0},
                                  {"modifiers", Json::array({"Milk - Oat (+$0.50)"})},
                                  {"comment", ""},
                                  {"itemDeductUnit", "cup"}});
    // 7.00 a line and not 6.00: 2 × 3.00 plus the 0.50 option on both pieces. Tests rely on it,
    // for example 2 lines give the $14.00 in cartShowsLinesAndSums.
    s["subTotal"] = 7.0 * items;
    s["totalAmount"] = 7.0 * items;
    // The two flags are independent, so a row can set both and find out which one the screen
    // prefers.
    s["isCheckoutActive"] = checkout;
    s["isPaymentSuccess"] = paid;
    return s;
}

// Encodes a small picture in memory, without a file. PNG is lossless, so two decodings of this
// text can be compared pixel for pixel.
QString pngBase64()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QString textOf(QWidget* root, const QString& name)
{
    auto* label = named<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Compares only the start, since the rest of an entry may hold details that vary with the payload.
// It searches the whole log, so clear the log before the step under test, or an older entry will
// satisfy it.
bool logged(const QString& start)
{
    for (const LogEntry& entry : LogService::logs())
        if (entry.message.startsWith(start))
            return true;
    return false;
}
} // namespace

// Qt Test runs the private slots; a slot ending in _data fills a table, and the slot without that
// ending runs once per row. The tests build their own state and screen, so none depends on what
// another one left.
class TestCustomerDisplay : public QObject {
    Q_OBJECT

private slots:
    // The cart changes while there is no receiver, and the display that starts afterwards still
    // gets the sale as it stands. The second half checks that later changes follow over the
    // connection then open.
    void displayStartedLaterGetsTheCurrentSale()
    {
        const QString channel = freshChannel();
        PosState state;
        auto* sender = new CustomerDisplaySender(channel);
        // A short retry keeps the wait for the late receiver well within the time QTRY_COMPARE
        // allows.
        sender->retryIntervalMs = 20;
        CustomerDisplayFeed feed(state, sender);
        // Makes the feed the sender's QObject parent, so the sender is deleted with it. That is
        // why the sender is created with new and never deleted here.
        sender->setParent(&feed);
        feed.start();
        // Nobody listens: the cart changes without waiting for anyone.
        kit::seed(state.order()).items = {kit::addedLine(1, QStringLiteral("Latte"), 3, 2)};
        // Seeding only writes the fields; notify() is what tells the listeners, the feed among
        // them, that something changed.
        state.notify();
        QVERIFY(!sender->isConnected());

        CustomerDisplayReceiver receiver(channel);
        Inbox inbox(receiver);
        QVERIFY(receiver.listen());
        QTRY_COMPARE(inbox.lines(), 1);
        // 2 × 3 = 6.0, the line seeded before anyone listened.
        QCOMPARE(inbox.last()["subTotal"].get<double>(), 6.0);

        kit::seed(state.order()).items.append(kit::addedLine(2, QStringLiteral("Tea"), 1.5, 1));
        state.notify();
        QTRY_COMPARE(inbox.lines(), 2);
        QCOMPARE(QString::fromStdString(inbox.last()["items"][1]["name"].get<std::string>()), QStringLiteral("Tea"));
    }

    // Destroys the receiver in the middle of the test and starts another on the same channel. The
    // sender has to notice the loss, keep trying, and then deliver the state as changed in
    // between.
    void displayRestartIsPickedUpAgain()
    {
        const QString channel = freshChannel();
        PosState state;
        auto* sender = new CustomerDisplaySender(channel);
        sender->retryIntervalMs = 20;
        CustomerDisplayFeed feed(state, sender);
        sender->setParent(&feed);
        // Held by pointer so that reset() can end this display while the rest of the test goes on.
        auto first = std::make_unique<CustomerDisplayReceiver>(channel);
        QVERIFY(first->listen());
        feed.start();
        QTRY_VERIFY(sender->isConnected());
        first.reset();
        // Wait for the loss to be noticed before changing anything; otherwise the change could be
        // written to the dying connection and the test would not show that a new display receives
        // it.
        QTRY_VERIFY(!sender->isConnected());

        state.settings().isDarkMode = true;
        state.notify();
        CustomerDisplayReceiver second(channel);
        Inbox inbox(second);
        QVERIFY(second.listen());
        QTRY_VERIFY(!inbox.messages.isEmpty());
        QVERIFY(inbox.last()["isDarkMode"].get<bool>());
    }

    // Without a runtime folder the channel lives in the terminal's data folder, which listening
    // closes to other accounts; the socket is the user's alone, and a line beyond the bound ends
    // its connection instead of growing without end.
    void channelStaysPrivateAndBounded()
    {
        QTemporaryDir data;
        // QTemporaryDir creates its folder for the owner alone, so without this step the
        // permission check below would pass even if listen() closed nothing.
        QVERIFY(QFile::setPermissions(data.path(), QFile::Permissions(0x7777))); // open to everyone
        InstallationSettings::setForTesting({{QStringLiteral("dataDir"), data.path()}});
        // name() is asked while the variable is unset and the data folder is the temporary one.
        // Both are put back before the first check, because a failing QCOMPARE leaves the method
        // at once and would otherwise carry these values into the tests that follow.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString channel = CustomerDisplayChannel::name();
        qputenv("XDG_RUNTIME_DIR", runtime);
        InstallationSettings::reload();
        // The channel name is a file path here, and its parent has to be the data folder itself,
        // since that is the folder whose permissions are checked next.
        QCOMPARE(QFileInfo(channel).absolutePath(), QDir(data.path()).absolutePath());

        CustomerDisplayReceiver receiver(channel);
        Inbox inbox(receiver);
        QVERIFY(receiver.listen());
        // The group and other bits together; masking with them and comparing with an empty set
        // ignores what the owner may do.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(data.path()) & others, QFile::Permissions());
        QVERIFY(QFileInfo::exists(channel));
        QCOMPARE(QFile::permissions(channel) & others, QFile::Permissions());

        // A bound small enough to exceed cheaply: the long line is 14 + 60 + 2 = 76 bytes, while
        // the good message at the end is 19 and fits.
        receiver.maxLineBytes = 64;
        // Built without a raw string: moc misreads one that ends in a quote and skips the class.
        const QByteArray longLine = QByteArray("{\"storeName\":\"") + QByteArray(60, 'x') + QByteArray("\"}");
        // The bound has to hold in two cases: a complete line that is too long, and one whose end
        // never comes. A check made only at the line break would miss the second and keep
        // buffering.
        for (const QByteArray& flood : {longLine + '\n', longLine}) {
            QLocalSocket socket;
            socket.connectToServer(channel);
            QVERIFY(socket.waitForConnected(5000));
            socket.write(flood);
            // The test never closes the socket itself, so reaching this state means that the
            // receiver ended the connection.
            QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        }
        QVERIFY(inbox.messages.isEmpty());
        // After two dropped connections the receiver still accepts a new one. Exactly one message
        // then shows that nothing of the floods was kept and delivered later.
        CustomerDisplaySender sender(channel);
        sender.start();
        QTRY_VERIFY(sender.isConnected());
        sender.send(R"({"storeName":"Tea"})");
        QTRY_COMPARE(inbox.messages.size(), 1);
    }

    // The display's thank-you follows the till's paid state: it starts and ends with it, and the
    // next customer's first line ends both.
    void paidSaleFollowsTheTill()
    {
        const QString channel = freshChannel();
        PosState state;
        auto* sender = new CustomerDisplaySender(channel);
        CustomerDisplayFeed feed(state, sender);
        sender->setParent(&feed);
        CustomerDisplayReceiver receiver(channel);
        Inbox inbox(receiver);
        // The receiver listens before the feed starts, so there is no need to shorten the retry
        // interval here.
        QVERIFY(receiver.listen());
        feed.start();
        QTRY_VERIFY(sender->isConnected());
        Checkout& checkout = state.checkout();

        kit::seed(checkout).paidSale = Checkout::PaidSale{8.25, PaymentKind::card, CurrencyCode::usd};
        checkout.notify();
        // isEmpty() is tested first because the condition is polled before the first message
        // arrives, when last() has nothing to return.
        QTRY_VERIFY(!inbox.messages.isEmpty() && inbox.last()["isPaymentSuccess"].get<bool>());
        // The cart was never filled in this test, so 8.25 can only come from the paid sale: while
        // it is shown, the snapshot's total is the amount paid.
        QCOMPARE(inbox.last()["totalAmount"].get<double>(), 8.25);
        QCOMPARE(QString::fromStdString(inbox.last()["paymentMethod"].get<std::string>()), QStringLiteral("Card"));

        // The till's paid state ends (its dialog closed, its time ran out): so does the thank-you.
        kit::seed(checkout).paidSale.reset();
        checkout.notify();
        // The feed has changed by the time notify() returns, so it is checked directly; the
        // display's side needs the event loop and is awaited on the next line.
        QVERIFY(!feed.paidSale().isPaymentSuccess);
        QTRY_VERIFY(!inbox.last()["isPaymentSuccess"].get<bool>());

        // The cart emptied by the sale keeps both; the next customer's first line ends both.
        kit::seed(checkout).paidSale = Checkout::PaidSale{4, PaymentKind::cash, CurrencyCode::usd};
        kit::seed(state.order()).items.clear();
        // Only the overall state is notified, not the checkout, and the feed still has to take up
        // the new paid sale. An empty cart must not end it, as a sale empties its own cart.
        state.notify();
        QVERIFY(feed.paidSale().isPaymentSuccess);
        QCOMPARE(feed.paidSale().paidAmount, 4.0);
        kit::seed(state.order()).items = {kit::addedLine(1, QStringLiteral("Latte"), 3, 1)};
        state.notify();
        // The new line ends the paid state in the checkout as well, not just in what the feed
        // reports.
        QVERIFY(!checkout.isPaymentSuccess());
        QVERIFY(!feed.paidSale().isPaymentSuccess);
        QTRY_VERIFY(!inbox.last()["isPaymentSuccess"].get<bool>());

        // A call that names only the tender keeps the paid amount of before.
        feed.update(std::nullopt, PaymentKind::qr);
        // The 4.0 belongs to the cash sale that has already ended: its end lowers the success flag
        // but leaves the amount in place.
        QCOMPARE(feed.paidSale().paidAmount, 4.0);
        QVERIFY(feed.paidSale().paidPaymentMethod == PaymentKind::qr);
    }

    // Fails at three depths: text that does not parse, JSON that is no object, and an object with
    // a member that cannot be used. Unlike the members in wrongKindsReadAsDefaults, a number as
    // the picture rejects the whole message.
    void unreadableMessageKeepsTheSplash_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("no JSON") << QByteArray("hello display");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("picture of another type") << QByteArray(R"({"items": [], "abaQrImage": 5})");
    }
    void unreadableMessageKeepsTheSplash()
    {
        QFETCH(QByteArray, payload);
        // Each row looks for the same log text, so an entry left by the row before would hide a
        // missing one.
        LogService::clear();
        // The braces matter: with round brackets, screen(QString()) would declare a function
        // instead of an object.
        SecondaryDisplayScreen screen{QString()};
        screen.handleMessage(payload);
        QCOMPARE(screen.view(), View::splash);
        QVERIFY(named(&screen, QStringLiteral("displaySplash")));
        QVERIFY(logged(QStringLiteral("Error parsing message on secondary display: ")));

        // A good message after it is drawn, and a bad one then keeps what is shown.
        screen.handleMessage(message(snapshot(1)));
        QCOMPARE(screen.view(), View::cart);
        screen.handleMessage(payload);
        QCOMPARE(screen.view(), View::cart);
    }

    // The rows fix the order of precedence: paid comes before checkout, checkout before the cart's
    // lines, and welcome is left for an empty cart with neither flag. The view is stored as an
    // int, so the enum needs no registration as a Qt metatype.
    void viewFollowsTheSnapshot_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("checkout");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty cart") << 0 << false << false << int(View::welcome);
        QTest::newRow("lines") << 2 << false << false << int(View::cart);
        QTest::newRow("checkout without lines") << 0 << true << false << int(View::checkout);
        QTest::newRow("paid wins over checkout") << 1 << true << true << int(View::thankYou);
    }
    void viewFollowsTheSnapshot()
    {
        QFETCH(int, items);
        QFETCH(bool, checkout);
        QFETCH(bool, paid);
        QFETCH(int, expected);
        SecondaryDisplayScreen screen{QString()};
        screen.handleMessage(message(snapshot(items, checkout, paid)));
        QCOMPARE(int(screen.view()), expected);
    }

    // A line with long options on a display of 1024 px keeps its amount on the screen.
    void longOptionsKeepTheAmountInView()
    {
        SecondaryDisplayScreen screen{QString()};
        screen.resize(1024, 768);
        // The checks need a real layout: isVisible() is false for the labels of a window that was
        // never shown, and their geometry would not be settled.
        screen.show();
        Json s = snapshot(1);
        s["selectedLanguage"] = "km";
        s["items"][0]["name"] = "Khmer Iced Coffee កាហ្វេទឹកដោះគោទឹកកក";
        s["items"][0]["modifiers"] =
            Json::array({"Extra Shot បន្ថែមកាហ្វេ - Extra Shot (+$0.50) Double Shot បន្ថែមកាហ្វេពីរដង"});
        screen.handleMessage(message(s));
        QCoreApplication::processEvents();
        auto* total = screen.findChild<QLabel*>(QStringLiteral("displayLineTotal"));
        QVERIFY(total && total->isVisible());
        // The label sits inside nested widgets, so its own position means nothing here; mapTo
        // turns it into the coordinates of the screen widget, which can be compared with its
        // rect().
        const QRect onScreen(total->mapTo(&screen, QPoint(0, 0)), total->size());
        QVERIFY2(screen.rect().contains(onScreen),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(onScreen.x())
                                .arg(onScreen.y())
                                .arg(onScreen.width())
                                .arg(onScreen.height())));
        // Lying within the screen is not enough: a label squeezed by the long option would pass
        // that check with its amount cut off. Its width has to hold the full text.
        QVERIFY(total->width() >= total->fontMetrics().horizontalAdvance(total->text()));
    }

    void cartShowsLinesAndSums()
    {
        SecondaryDisplayScreen screen{QString()};
        Json s = snapshot(2);
        // Discount and tax are added without touching totalAmount, so the total expected below is
        // the one sent, not one worked out by the display.
        s["loyaltyPointsDiscountAmount"] = 1.0;
        s["loyaltyPointsRedeemed"] = 0;
        s["taxAmount"] = 1.05;
        s["taxPercentage"] = 7.5;
        s["taxType"] = "Inclusive";
        screen.handleMessage(message(s));
        // Counts lines, not pieces: two lines of quantity 2 are "2 Items", not 4.
        QCOMPARE(textOf(&screen, QStringLiteral("displayItemCount")), QStringLiteral("2 Items"));
        QCOMPARE(textOf(&screen, QStringLiteral("displayTotal")), QStringLiteral("$14.00"));
        auto* redeem = named(&screen, QStringLiteral("displayRedeem"));
        QVERIFY(redeem);
        // With 0 points redeemed the label is the bare word, although the discount amount is
        // enough to show the row.
        QVERIFY(redeem->findChild<QLabel*>()->text() == QStringLiteral("Redeem"));
        auto* tax = named(&screen, QStringLiteral("displayTax"));
        QVERIFY(tax);
        QCOMPARE(tax->findChild<QLabel*>()->text(), QStringLiteral("Tax (7.5% Incl)"));
        QVERIFY(named(&screen, QStringLiteral("displayContact")));
        // The price text joins quantity, itemDeductUnit and unit price. It is searched among all
        // labels, as both lines show the same one and either will do.
        bool lineShown = false;
        for (QLabel* label : screen.findChildren<QLabel*>())
            lineShown = lineShown || label->text() == QStringLiteral("2 cup x $3.00");
        QVERIFY(lineShown);

        // An empty phone number removes the contact block altogether instead of leaving an empty
        // one, and does so on a screen that already showed it.
        s["storePhone"] = "";
        screen.handleMessage(message(s));
        QVERIFY(!named(&screen, QStringLiteral("displayContact")));
    }

    // The rows send no exchange rate, so the reading's default of 4000 applies: 2.5 × 4000 =
    // 10,000 riel, and 10000 / 4000 = 2.50 dollars. `large` is the main amount due, `small` the
    // same sum in the other currency.
    void checkoutAmountsInTheQrCurrency_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("qrCurrency");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("large");
        QTest::addColumn<QString>("small");
        QTest::newRow("QR in riel on a dollar base") << "USD"
                                                     << "QR"
                                                     << "KHR" << 2.5 << "10,000 ៛"
                                                     << "$2.50";
        QTest::newRow("QR in dollars") << "USD"
                                       << "QR"
                                       << "USD" << 2.5 << "$2.50"
                                       << "10,000 ៛";
        QTest::newRow("cash ignores the QR currency") << "USD"
                                                      << "Cash"
                                                      << "KHR" << 2.5 << "$2.50"
                                                      << "10,000 ៛";
        QTest::newRow("QR in riel on a riel base") << "KHR"
                                                   << "QR"
                                                   << "KHR" << 10000.0 << "$2.50"
                                                   << "10,000 ៛";
    }
    void checkoutAmountsInTheQrCurrency()
    {
        QFETCH(QString, base);
        QFETCH(QString, tender);
        QFETCH(QString, qrCurrency);
        QFETCH(double, total);
        QFETCH(QString, large);
        QFETCH(QString, small);
        Json s = snapshot(1, true);
        s["totalAmount"] = total;
        s["baseCurrency"] = base.toStdString();
        // The base currency does not bring its own format. Without these members the defaults
        // would apply and 10000 would read "$10,000.00".
        if (base == QLatin1String("KHR")) {
            s["currencySymbol"] = "៛";
            s["currencyPosition"] = "Suffix";
            s["currencyDecimalPlaces"] = 0;
        }
        s["paymentMethod"] = tender.toStdString();
        s["selectedQrCurrency"] = qrCurrency.toStdString();
        SecondaryDisplayScreen screen{QString()};
        screen.handleMessage(message(s));
        QCOMPARE(textOf(&screen, QStringLiteral("displayDue")), large);
        QCOMPARE(textOf(&screen, QStringLiteral("displayDueOther")), small);
    }

    // The screen keeps the decoded picture for as long as the text stays the same, since each
    // change at the till sends the whole snapshot again, picture included. The counter makes
    // visible whether a message caused a decoding.
    void qrPictureDecodedOncePerText()
    {
        SecondaryDisplayScreen screen{QString()};
        Json s = snapshot(1, true);
        s["paymentMethod"] = "QR";
        const QString plain = pngBase64();
        s["abaQrImage"] = ("data:image/png;base64," + plain).toStdString();
        screen.handleMessage(message(s));
        QVERIFY(screen.qrImage());
        // A copy, because the pointer refers to the screen's own picture, which later messages
        // replace or remove.
        const QImage withHeader = *screen.qrImage();
        s["cashReceived"] = 1.0; // any other change repeats the same picture text
        screen.handleMessage(message(s));
        QCOMPARE(screen.qrImageDecodes(), 1);
        QVERIFY(named(&screen, QStringLiteral("displayQrImage")));

        s["abaQrImage"] = plain.toStdString();
        screen.handleMessage(message(s));
        // The same picture without its header counts as a new text: the comparison is made on the
        // text as sent, so it is decoded again, with equal pixels as the result.
        QCOMPARE(screen.qrImageDecodes(), 2);
        QCOMPARE(*screen.qrImage(), withHeader);

        // A null ends the kept picture; without this, the next customer could be shown the code of
        // the sale before.
        s["abaQrImage"] = nullptr;
        screen.handleMessage(message(s));
        QVERIFY(!screen.qrImage());
        QCOMPARE(textOf(&screen, QStringLiteral("displayQr")), QStringLiteral("<none>"));
    }

    // The counterpart for codes the display draws itself from abaQrString, again counted so that
    // repeated snapshots do not redraw.
    void qrCodeDrawnOncePerText()
    {
        SecondaryDisplayScreen screen{QString()};
        Json s = snapshot(1, true);
        s["paymentMethod"] = "QR";
        // Text that cannot be decoded is no reason to reject the message: the picture stays empty
        // and the code drawn from abaQrString takes its place.
        s["abaQrImage"] = "not base64 at all!";
        s["abaQrString"] = "00020101021229180014khqr@test";
        screen.handleMessage(message(s));
        QVERIFY(!screen.qrImage());
        auto* code = named<QLabel>(&screen, QStringLiteral("displayQrCode"));
        QVERIFY(code);
        QVERIFY(!code->pixmap().isNull());
        screen.handleMessage(message(s));
        s["cashReceived"] = 2.0;
        screen.handleMessage(message(s));
        // Three messages so far, the third with another member changed, but the code's text was
        // the same in all of them, hence one drawing.
        QCOMPARE(screen.qrCodeDraws(), 1);
        s["abaQrString"] = "00020101021229180014khqr@other";
        screen.handleMessage(message(s));
        QCOMPARE(screen.qrCodeDraws(), 2);

        s["abaQrString"] = nullptr;
        s["isLoadingAbaQr"] = false;
        screen.handleMessage(message(s));
        // No label of this name is found, yet the next lookup, which does not ask for a QLabel,
        // finds the widget that holds the waiting text.
        QCOMPARE(textOf(&screen, QStringLiteral("displayQr")), QStringLiteral("<none>"));
        bool waiting = false;
        for (QLabel* label : named(&screen, QStringLiteral("displayQr"))->findChildren<QLabel*>())
            waiting = waiting || label->text() == QStringLiteral("Waiting for QR code...");
        QVERIFY(waiting);
    }

    // The language may come as a code or as a word, and one that is not known falls back to Khmer,
    // not English. The thank-you text serves as the probe.
    void languageOfTheTill_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english") << "english"
                                 << "Payment Successful!";
        QTest::newRow("ch") << "ch"
                            << "付款成功！";
        QTest::newRow("unknown is Khmer") << "xx"
                                          << "ការបង់ប្រាក់បានជោគជ័យ!";
    }
    void languageOfTheTill()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // Paid and without lines, which selects the thank-you view where the expected text stands.
        Json s = snapshot(0, false, true);
        s["selectedLanguage"] = language.toStdString();
        SecondaryDisplayScreen screen{QString()};
        screen.handleMessage(message(s));
        bool found = false;
        for (QLabel* label : screen.findChildren<QLabel*>())
            found = found || label->text() == expected;
        QVERIFY2(found, qPrintable(expected));
    }

    // `members` is a JSON object holding just what differs from the defaults, so "{}" shows the
    // defaults themselves: dollar sign in front, comma grouping, two decimals. `secondary` asks
    // for the amount converted into the other currency.
    void numberTexts_data()
    {
        QTest::addColumn<QString>("members");
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults, thousands") << "{}" << false << 2500.0 << "$2,500.00";
        QTest::newRow("defaults, small") << "{}" << false << 2.5 << "$2.50";
        QTest::newRow("no grouping") << R"({"currencyThousandSeparator":"None"})" << false << 2500.0 << "$2500.00";
        QTest::newRow("riel suffix")
            << R"({"currencySymbol":"៛","currencyPosition":"Suffix","currencyDecimalPlaces":0})" << false << 2500.0
            << "2,500 ៛";
        QTest::newRow("position in capitals") << R"({"currencyPosition":"SUFFIX"})" << false << 2.5 << "2.50 $";
        QTest::newRow("other position is prefix") << R"({"currencyPosition":"after"})" << false << 2.5 << "$2.50";
        // The sign follows the symbol, and grouping counts the digits alone.
        QTest::newRow("negative grouped") << "{}" << false << -1234.5 << "$-1,234.50";
        QTest::newRow("dollar base to riel") << R"({"exchangeRate":4000})" << true << 2.5 << "10,000 ៛";
        // The rate is riel per dollar whichever currency is the base, so a riel base divides:
        // 10000 / 4000 = 2.50.
        QTest::newRow("riel base to dollars")
            << R"({"baseCurrency":"KHR","exchangeRate":4000})" << true << 10000.0 << "$2.50";
        // 1.9 becomes 1 decimal, not 2. The amount itself is rounded: 2.25 has an exact binary
        // form, so it is a true tie, and it goes up to 2.3.
        QTest::newRow("decimals truncated") << R"({"currencyDecimalPlaces":1.9})" << false << 2.25 << "$2.3";
        // 1e300 fits no int, and converting it would be undefined in C++; the default of two
        // decimals is used instead.
        QTest::newRow("decimals beyond a whole number")
            << R"({"currencyDecimalPlaces":1e300})" << false << 2.25 << "$2.25";
    }
    void numberTexts()
    {
        QFETCH(QString, members);
        QFETCH(bool, secondary);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        const auto reading = CustomerDisplayReading::fromJson(Json::parse(members.toStdString()));
        QCOMPARE(secondary ? reading.formatSecondaryPrice(amount) : reading.formatPrice(amount), expected);
    }

    // What missing and null members read as. A line without qty counts as 1, and a line without
    // total gets qty × price: 1 × 1.5 = 1.5 and 3 × 2 = 6. A null QR currency leaves the choice to
    // currencyCode, here riel.
    void readingDefaults()
    {
        const auto reading = CustomerDisplayReading::fromJson(
            Json::parse(R"({"items":[{"name":"Tea","price":1.5},{"qty":3,"price":2,"itemDeductUnit":""}],
                            "taxPercentage":10,"selectedQrCurrency":null,"currencyCode":"KHR","storeName":null,
                            "loyaltyPointsRedeemed":-4e9})"));
        QCOMPARE(reading.items.size(), 2);
        QCOMPARE(reading.items[0].qty, 1.0);
        QCOMPARE(reading.items[0].total, 1.5);
        QCOMPARE(reading.items[1].total, 6.0);
        QCOMPARE(reading.storeName, QStringLiteral("KIRRALO"));
        // -4e9 lies below the smallest 32-bit int; it has to read as 0 and not as a wrapped
        // number.
        QCOMPARE(reading.loyaltyPointsRedeemed, 0);
        QVERIFY(reading.qrCurrencyIsRiel());
        QCOMPARE(reading.taxLabel(QStringLiteral("Tax")), QStringLiteral("Tax (10%)"));
        QCOMPARE(CustomerDisplayReading::formatQty(0.125), QStringLiteral("0.125"));
        // Quantities keep up to three decimals and drop trailing zeros: 0.125 stays whole, while
        // 1.0004 rounds to 1.000 and reads "1".
        QCOMPARE(CustomerDisplayReading::formatQty(1.0004), QStringLiteral("1"));
    }

    // A member of another kind than its own reads as the member's default, never as a guess;
    // the members beside it still read.
    void wrongKindsReadAsDefaults_data()
    {
        QTest::addColumn<QString>("snapshot");
        // The whole reading is flattened into one text, so a row shows at once that a bad member
        // fell back and that its neighbours did not. The last field stays empty when the QR
        // currency is not riel.
        QTest::addColumn<QString>("read"); // storeName|isDarkMode|exchangeRate|decimals|points|items|riel
        QTest::newRow("as sent")
            << R"({"storeName":"Cafe","isDarkMode":true,"exchangeRate":4100,"currencyDecimalPlaces":1,
                   "loyaltyPointsRedeemed":3,"items":[{"name":"Tea","qty":2}],"selectedQrCurrency":"KHR"})"
            << "Cafe|true|4100|1|3|Tea x2|riel";
        QTest::newRow("numbers and truth values sent as text")
            << R"({"storeName":"Cafe","isDarkMode":"true","exchangeRate":"4100","currencyDecimalPlaces":"1",
                   "loyaltyPointsRedeemed":"3","items":[{"name":"Tea","qty":"2"}]})"
            << "Cafe|false|4000|2|0|Tea x1|";
        // The name falls back to an empty text but the line itself stays, hence " x1". A number as
        // selectedQrCurrency counts as absent, so currencyCode decides.
        QTest::newRow("texts sent as numbers and lists")
            << R"({"storeName":42,"items":[{"name":["Tea"],"price":1}],"selectedQrCurrency":5,"currencyCode":"KHR"})"
            << "KIRRALO|false|4000|2|0| x1|riel";
        // JSON keeps numbers and truth values apart, and so does the reading: 1 is not true, and
        // true is not a rate of 1.
        QTest::newRow("truth value as a number, numbers as truth values")
            << R"({"isDarkMode":1,"exchangeRate":true,"currencyDecimalPlaces":false,"loyaltyPointsRedeemed":null})"
            << "KIRRALO|false|4000|2|0||";
        QTest::newRow("lists of the wrong shape") << R"({"items":{"name":"Tea"},"storeName":"Cafe"})"
                                                  << "Cafe|false|4000|2|0||";
        // "hot" is a text where a list is expected, so the line has no modifiers; had it been
        // taken as one, the line would read "Soup x1hot".
        QTest::newRow("lines that are no objects are skipped")
            << R"({"items":[1,"Tea",null,{"name":"Soup","modifiers":"hot"}]})"
            << "KIRRALO|false|4000|2|0|Soup x1|";
    }
    void wrongKindsReadAsDefaults()
    {
        QFETCH(QString, snapshot);
        const auto r = CustomerDisplayReading::fromJson(Json::parse(snapshot.toStdString()));
        QStringList lines;
        // Modifiers are appended directly after the quantity, so any that slipped through would
        // change the text.
        for (const CustomerDisplayReading::Line& line : r.items)
            lines << line.name + QStringLiteral(" x") + QString::number(line.qty) + line.modifiers.join(u',');
        const QStringList read{r.storeName,
                               r.isDarkMode ? QStringLiteral("true") : QStringLiteral("false"),
                               QString::number(r.money.exchangeRate),
                               QString::number(r.money.base.decimalPlaces),
                               QString::number(r.loyaltyPointsRedeemed),
                               lines.join(u';'),
                               r.qrCurrencyIsRiel() ? QStringLiteral("riel") : QString()};
        // QTEST compares with the column of that name in the current row, so the fields must be
        // joined in the order given there.
        QTEST(read.join(u'|'), "read");
    }

    // Writes every view in Khmer and English, light and dark, when KIRRALO_SCREENSHOTS is set.
    void look_data() { addLookRowsAt({QSize(1366, 768), QSize(1024, 768)}); }
    void look()
    {
        // Skipped before anything is built, so an ordinary run writes no pictures.
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("set KIRRALO_SCREENSHOTS to a folder to see the views");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        AppFonts::registerBundledFonts();
        // The row's tag goes into each file name; without it the languages, themes and sizes would
        // overwrite one another.
        const QString suffix = QLatin1Char('_') + row.tag;
        SecondaryDisplayScreen screen{QString()};
        screen.resize(size);
        screen.show();
        // Taken before any message, as the screen leaves its splash with the first snapshot it can
        // read.
        saveScreenshot(&screen, QStringLiteral("display_splash") + suffix);
        // Takes the snapshot by value, so the language and theme of the row are set on a copy and
        // the caller's stays as it was built.
        auto shot = [&](Json s, const QString& name) {
            s["selectedLanguage"] = language.toStdString();
            s["isDarkMode"] = dark;
            screen.handleMessage(message(s));
            saveScreenshot(&screen, name + suffix);
        };
        shot(snapshot(0), QStringLiteral("display_welcome"));
        Json cart = snapshot(3);
        cart["items"][1]["comment"] = "less sugar";
        cart["discountAmount"] = 1.0;
        cart["taxAmount"] = 2.1;
        // Worked out by hand, since the display does not add up: 3 × 7.00 = 21.00, less 1.00
        // discount, plus 2.10 tax, is 22.10. Change one of these and this has to follow.
        cart["totalAmount"] = 22.1;
        shot(cart, QStringLiteral("display_cart"));
        Json cash = snapshot(1, true);
        cash["cashReceived"] = 10.0;
        // One line comes to 7.00, so 10.00 received gives 3.00 back.
        cash["changeReturn"] = 3.0;
        shot(cash, QStringLiteral("display_checkout_cash"));
        Json qr = snapshot(1, true);
        qr["paymentMethod"] = "QR";
        qr["selectedQrCurrency"] = "KHR";
        qr["abaQrString"] =
            "00020101021229180014khqr@kirralo5204599953031165802KH5913KIRRALO CAFE6010PHNOM PENH6304ABCD";
        shot(qr, QStringLiteral("display_checkout_qr"));
        Json card = snapshot(1, true);
        card["paymentMethod"] = "Card";
        shot(card, QStringLiteral("display_checkout_card"));
        Json member = snapshot(1, true);
        member["paymentMethod"] = "MembershipCard";
        shot(member, QStringLiteral("display_checkout_member"));
        Json paid = snapshot(0, false, true);
        paid["totalAmount"] = 22.1;
        shot(paid, QStringLiteral("display_thank_you"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, at the end; without that include its meta-object would be missing at link time.
KIRRALO_TEST_MAIN(TestCustomerDisplay)
} // namespace test_customer_display
#include "test_customer_display.moc"
