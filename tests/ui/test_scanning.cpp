/*
 * Feeds simulated scanner bursts, hand typing and host calls into RfidNfcService, the sale screen
 * and the two scanner dialogs, then checks which codes, order lines, clicks and toasts come out.
 * Typed input runs from type() through key() to the native window, and from there to whatever is
 * listening or holds the focus; results are read from signal spies or from the PosState. The tests
 * share one clock and one service singleton, so init() resets the service and moves the clock on
 * before each run. Pauses on that clock cost no real time, while the QTRY checks wait in real time
 * and leave the clock alone. Where nothing must happen, a later code that does land serves as
 * proof, since an absence can't be waited for.
 */
#include "builders.h"
#include "channel_names.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "look_cases.h"
#include "messenger.h"
#include "models/scale_label.h"
#include "models/shift.h"
#include "screens/devices/item_barcode_reader_dialog.h"
#include "screens/devices/scale_label_scan_dialog.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/sale_app_bar.h"
#include "services/api_service.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "shell/toast_service.h"
#include "standard_codec.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

namespace test_scanning {

// Keyboard-wedge scanners and card readers: the input service's rules, the sale screen's own
// reader, scanned customers and products, scale labels and the two scanner dialogs. Keys go to
// the window as the platform sends them; time is the test's clock.
namespace {
using Json = nlohmann::ordered_json;

using Gaps = QHash<int, int>; // the pause before a character, by its index

// Carried from test to test and only moved forward, so a moment remembered from an earlier test is
// in the past and never in the future.
QDateTime g_now = QDateTime(QDate(2026, 3, 2), QTime(3, 0), Qt::UTC);
// No event loop runs here: work already queued stays queued until a test processes events or
// waits.
void advance(int ms) { g_now = g_now.addMSecs(ms); }

// The handle is null until the top-level widget has a native window, so a widget must have been
// shown before keys are sent to it. FieldPage and Shown both show their stack in the constructor
// for this.
QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }

// One key down and up, handled `gapMs` after the previous one; `text` is what the key types.
// `stamp` is the key's own time as the platform gives it; 0 gives it none.
void key(QWidget* anyWidget, int keyCode, const QString& text, int gapMs = 20, quint64 stamp = 0)
{
    // The clock moves before the press, so the gap belongs to this key and not to the next one.
    // Press and release then share one moment.
    advance(gapMs);
    // The widget only picks the window. Qt passes a key sent to the window on to the focus widget,
    // so a test has to set the focus first when it matters who gets the key.
    QWindow* window = windowOf(anyWidget);
    QKeyEvent down(QEvent::KeyPress, keyCode, Qt::NoModifier, text);
    down.setTimestamp(stamp);
    // sendEvent() returns after the key has been handled, so a field's text or a button's click
    // count can be checked straight after. Whatever the handler queues still needs the event loop.
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, keyCode, Qt::NoModifier, text);
    up.setTimestamp(stamp);
    QCoreApplication::sendEvent(window, &up);
}

int keyFor(QChar c)
{
    // Qt's key codes for printable ASCII equal the upper-case character: 'a' gives 0x41, the same
    // as 'A'. An 'é' becomes 0xC9, outside the range, and goes out as Key_unknown with its text
    // intact.
    const QChar upper = c.toUpper();
    return upper.unicode() >= 0x20 && upper.unicode() <= 0x7E ? int(upper.unicode()) : int(Qt::Key_unknown);
}

// A scanner or a person typing `code`, then Enter; `gaps[i]` before character i (default 20).
void type(QWidget* anyWidget, const QString& code, int gapMs = 20, QHash<int, int> gaps = {}, bool enter = true)
{
    for (int i = 0; i < code.size(); ++i)
        key(anyWidget, keyFor(code.at(i)), QString(code.at(i)), gaps.value(i, gapMs));
    // This Enter takes gapMs and ignores `gaps`, even an entry at index code.size(). Tests that
    // need their own pause before Enter pass enter = false and send it through key().
    if (enter)
        key(anyWidget, Qt::Key_Return, QStringLiteral("\r"), gapMs);
}

// Category 1 is the one fill() creates, so these products belong to a category that exists.
Product withBarcode(int id, const QString& name, const QString& barcode)
{
    Product product = kit::product(id, name, 2.0);
    product.categoryId = 1;
    product.barcode = barcode;
    return product;
}

// A field to type into on a page of its own.
struct FieldPage {
    FieldPage()
    {
        stack.resize(800, 600);
        page = new QWidget;
        field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("pageField"));
        stack.setPage(page);
        // Shown before the focus is set and events are processed: key() needs the native window,
        // and the first key has to find the field focused.
        stack.show();
        field->setFocus();
        QCoreApplication::processEvents();
    }
    LayerStack stack;
    QWidget* page = nullptr;
    QLineEdit* field = nullptr;
};

// A dialog with a field of its own, opened over whatever the stack shows.
class FieldDialog : public ModalDialog {
public:
    FieldDialog()
    {
        // The dialog is the field's parent, so the field lives until the dialog is deleted, not
        // just until done() is called.
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("dialogField"));
        resize(300, 80);
    }
    QLineEdit* field;
};
} // namespace

// QtTest runs each private slot as a test, and a slot named x_data supplies the rows for x. init()
// and cleanup() run round every row, so no row starts with the previous row's listeners or toasts.
class TestScanning : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Must stay below m_env: members are initialised in declaration order, and this reference is
    // taken from it.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // A store that sells, against the stand-in back office.
    void fill(PosState& state)
    {
        m_backoffice.aim(state.api());
        state.isLoading = false;
        // The toasts and dialog errors are compared with their English wording.
        state.settings().setLanguage(QStringLiteral("en"));
        state.settings().enableScaleLabelScanner = true;
        state.shifts().activeShift = Shift{};
        state.order().presetServiceType(ServiceType::takeaway);
        Category drinks;
        drinks.id = 1;
        drinks.name = QStringLiteral("Drinks");
        state.catalogue().categories = {drinks};
        // The barcodes are chosen to collide. "001112223" is what remains of "8850001112223"
        // without its first four digits, so a code cut by a pause finds Soap instead of Rice.
        // "MB-0001" is also a customer's card number and "0123456" is part of a phone number.
        // "200161" ends in 161, while "1610" only starts with it.
        state.catalogue().products = {withBarcode(10, QStringLiteral("Rice"), QStringLiteral("8850001112223")),
                                      withBarcode(11, QStringLiteral("Soap"), QStringLiteral("001112223")),
                                      withBarcode(12, QStringLiteral("Card look-alike"), QStringLiteral("MB-0001")),
                                      withBarcode(13, QStringLiteral("Phone look-alike"), QStringLiteral("0123456")),
                                      withBarcode(14, QStringLiteral("Pork"), QStringLiteral("200161")),
                                      withBarcode(15, QStringLiteral("Beef"), QStringLiteral("1610"))};
    }

    // Declare the PosState before the Shown, as the tests do: locals are destroyed in reverse
    // order, so the state outlives the screen built on it.
    struct Shown {
        explicit Shown(PosState& state)
        {
            stack.resize(1366, 768);
            screen = new PosScreen(state);
            stack.setPage(screen);
            stack.show();
            QCoreApplication::processEvents();
        }
        LayerStack stack;
        PosScreen* screen = nullptr;
    };

    // Names in line order, without quantities: a repeat that only raised a line's quantity would
    // not show up here.
    static QStringList productNames(const PosState& state)
    {
        QStringList names;
        for (const CartItem& line : state.order().items())
            names << line.product.name;
        return names;
    }

private slots:
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        // Numbers formatted through the default locale then read the same on every machine, with a
        // point in a weight such as 0.070.
        QLocale::setDefault(QLocale(QLocale::English));
        // The lambda reads g_now at each call, so an advance() is seen at once by code that asks
        // DateHelper for the time.
        DateHelper::setClock([] { return g_now; });
    }
    void cleanupTestCase() { DateHelper::resetClock(); }
    void init()
    {
        // A failed check here ends init(), and QtTest then skips the test function instead of
        // running it on a half-prepared environment.
        QVERIFY(m_env.prepare());
        clearToasts();
        // The service is a singleton and outlives the test: a listener left by a test that failed
        // halfway would otherwise go on taking the next test's keys.
        RfidNfcService::instance()->resetForTesting();
        // Ten seconds is longer than the pauses these tests rely on, the longest of which splits
        // codes after 1.5 s, so the first key can't join an earlier test's last one.
        advance(10000);
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // ---- The label format and the masking -----------------------------------------------

    void scaleLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("itemCode");
        QTest::addColumn<double>("weight");
        // The blanks go first, leaving 200161000705: item code 200161, weight 00070 in grams, then
        // a last character that is not part of either. 70 g is 0.07 kg.
        QTest::newRow("blanks anywhere") << " 200161 00070 5" << true << "200161" << 0.07;
        QTest::newRow("plain") << "200161003505" << true << "200161" << 0.35;
        // The weight is five decimal digits: what a scale prints, and what the sale can add.
        QTest::newRow("signed weight") << "123456+05009" << false << "" << 0.0;
        // Cut by position, the weight is "-0070". A plain number conversion would accept that, so
        // this row holds the parser to digits alone.
        QTest::newRow("negative weight") << "123456-00709" << false << "" << 0.0;
        // The five weight characters are "0x1f0", which a conversion that guesses the base would
        // read as a number.
        QTest::newRow("hexadecimal weight") << "1234560x1f09" << false << "" << 0.0;
        // Five zeros are well-formed digits, but a label that weighs nothing is refused all the
        // same.
        QTest::newRow("no weight") << "123456000009" << false << "" << 0.0;
        // 99999 g is the most five digits can hold, which gives 99.999 kg.
        QTest::newRow("heaviest") << "123456999999" << true << "123456" << 99.999;
        // Only the weight has to be digits. The item code is taken as the six characters "AB-123",
        // and the final X is neither checked nor returned.
        QTest::newRow("any item code") << "AB-12300070X" << true << "AB-123" << 0.07;
        QTest::newRow("11 characters") << "20016100070" << false << "" << 0.0;
        QTest::newRow("13 characters") << "2001610007051" << false << "" << 0.0;
        QTest::newRow("letter in the weight") << "20016112a455" << false << "" << 0.0;
        // Twelve characters as written, but only eight once the blanks are dropped.
        QTest::newRow("sign alone") << "200161+    9" << false << "" << 0.0;
        QTest::newRow("empty") << "" << false << "" << 0.0;
    }
    void scaleLabel()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<ScaleLabel> label = ScaleLabel::parse(text);
        QCOMPARE(label.has_value(), valid);
        // An invalid row stops here, because reading through an empty optional is undefined
        // behaviour.
        if (!valid)
            return;
        QFETCH(QString, itemCode);
        QFETCH(double, weight);
        QCOMPARE(label->itemCode, itemCode);
        // QCOMPARE compares doubles with a small relative tolerance, so a weight worked out from
        // grams need not match the literal bit for bit.
        QCOMPARE(label->weightKg, weight);
    }

    void maskSerial_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("four") << "1234"
                              << "1234";
        // Only the last four characters show and each one before them becomes a star, so the
        // length is kept: five characters give one star, eight give four. A serial of four has
        // nothing left to hide.
        QTest::newRow("five") << "12345"
                              << "*2345";
        QTest::newRow("eight") << "12345678"
                               << "****5678";
    }
    void maskSerial()
    {
        QFETCH(QString, serial);
        QFETCH(QString, shown);
        QCOMPARE(RfidNfcService::maskSerial(serial), shown);
    }

    // ---- The input service ----------------------------------------------------------------

    void serviceCollectsCodesAfterTheMuteWindow()
    {
        FieldPage page;
        RfidNfcService* service = RfidNfcService::instance();
        QSignalSpy codes(service, &RfidNfcService::cardScanned);

        // Idle: keys pass through untouched.
        type(page.field, QStringLiteral("ab"), 20, {}, false);
        // With no listener registered the service leaves the keys alone, so both reach the field.
        QCOMPARE(page.field->text(), QStringLiteral("ab"));
        page.field->clear();

        // The mute window is measured from this registration on the test's clock.
        service->registerModalListener(page.page);
        QVERIFY(service->isModalScanning());
        // Within 600 ms: the keys are taken, the code dropped, the buffer emptied.
        type(page.field, QStringLiteral("A1b2C"), 50);
        // Codes are delivered through the event loop, so without this the count below would be 0
        // even if one had been published. The five keys and Enter took 6 x 50 = 300 ms, well
        // within the window.
        QCoreApplication::processEvents();
        QCOMPARE(codes.size(), 0);
        QCOMPARE(page.field->text(), QString());

        // 300 ms of typing plus these 700 put the next key more than a second after registration,
        // past the mute.
        advance(700);
        type(page.field, QStringLiteral("A1b2C"));
        QVERIFY(codes.isEmpty()); // delivered after the key press, not inside it
        QTRY_COMPARE(codes.size(), 1);
        // The lower-case b survives, so the code comes from the keys' text: the key codes sent by
        // keyFor() are upper case.
        QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("A1b2C"));
        QCOMPARE(page.field->text(), QString());

        // A pause of more than 1.5 s starts a new code.
        type(page.field, QStringLiteral("123"), 20, {}, false);
        // The pause falls before the 4. At 1600 ms it drops the "123" already collected; otherwise
        // the Enter would publish "12345".
        type(page.field, QStringLiteral("45"), 20, {{0, 1600}});
        QTRY_COMPARE(codes.size(), 2);
        QCOMPARE(codes.at(1).at(0).toString(), QStringLiteral("45"));

        // Characters outside printable ASCII are neither collected nor taken.
        key(page.field, Qt::Key_unknown, QStringLiteral("é"));
        // The field gets the character although a listener is registered, because the service
        // takes only what it could collect.
        QCOMPARE(page.field->text(), QStringLiteral("é"));

        service->unregisterModalListener(page.page);
        QVERIFY(!service->isModalScanning());
        service->unregisterModalListener(page.page); // never below 0
        QCOMPARE(service->listenerCount(), 0);
    }

    void emptyEnterTakesOnlyTheFocusedPlainField_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("waitMs");
        // An empty string means that nothing may be published and the field must keep its text.
        QTest::addColumn<QString>("published");
        QTest::newRow("plain field") << false << 2000 << "CODE9";
        // 300 ms is inside the 600 ms mute, so the Enter publishes nothing and the field isn't
        // cleared either.
        QTest::newRow("just opened") << false << 300 << "";
        QTest::newRow("password field") << true << 2000 << "";
    }
    void emptyEnterTakesOnlyTheFocusedPlainField()
    {
        QFETCH(bool, password);
        QFETCH(int, waitMs);
        QFETCH(QString, published);
        FieldPage page;
        auto* other = new QLineEdit(QStringLiteral("OTHER"), page.page);
        other->show();
        // setText() bypasses the keyboard, so the service has collected nothing when Enter arrives
        // and has only the field to fall back on. The blanks round the text show that the
        // published code is trimmed.
        page.field->setText(QStringLiteral("  CODE9 "));
        if (password)
            page.field->setEchoMode(QLineEdit::Password);
        RfidNfcService* service = RfidNfcService::instance();
        QSignalSpy codes(service, &RfidNfcService::cardScanned);
        service->registerModalListener(page.page);
        advance(waitMs);
        // A gap of 0 keeps waitMs as the exact time between registration and Enter.
        key(page.field, Qt::Key_Return, QStringLiteral("\r"), 0);
        // Gives a queued code the chance to arrive, so that the rows expecting none really test
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(codes.size(), published.isEmpty() ? 0 : 1);
        if (!published.isEmpty()) {
            QCOMPARE(codes.at(0).at(0).toString(), published);
            // A published text is taken out of the field; left there, a second empty Enter could
            // publish it again.
            QCOMPARE(page.field->text(), QString());
        } else {
            QCOMPARE(page.field->text(), QStringLiteral("  CODE9 "));
        }
        QCOMPARE(other->text(), QStringLiteral("OTHER")); // only the focused field is read
        service->unregisterModalListener(page.page);
    }

    void serviceStandsAsideForWhatIsInFront()
    {
        FieldPage page;
        RfidNfcService* service = RfidNfcService::instance();
        QSignalSpy codes(service, &RfidNfcService::cardScanned);
        service->registerModalListener(page.page);
        service->registerModalListener(page.page); // nested
        // Registrations are counted, even for the same widget: two less one leaves one, and
        // scanning stays on.
        service->unregisterModalListener(page.page);
        QVERIFY(service->isModalScanning());
        // Past the mute window, so the silence below is due to the dialog in front and not to a
        // recent registration.
        advance(700);

        // A dialog opened over the waiting page gets its keys.
        auto* dialog = new FieldDialog;
        page.stack.openModal(dialog);
        dialog->field->setFocus();
        type(dialog->field, QStringLiteral("4455"));
        QCOMPARE(dialog->field->text(), QStringLiteral("4455"));
        QCOMPARE(codes.size(), 0);

        dialog->done();
        // The dialog leaves the stack some time after done(). Until it has gone it is still in
        // front of the page, and the next keys would not be the service's.
        QTRY_COMPARE(page.stack.modalCount(), 0);
        page.field->setFocus();
        type(page.field, QStringLiteral("7788"));
        // Exactly one code: had the 4455 typed into the dialog been collected too, the count would
        // go to two.
        QTRY_COMPARE(codes.size(), 1);
        QCOMPARE(page.field->text(), QString());
        service->unregisterModalListener(page.page);
    }

    // Where a code came from decides whether it may move a card's money: a native tap and keys
    // as fast as a reader types are the card at the reader; keys at a hand's pace, a pause
    // before Enter, and text that reached a field are typed.
    void codeSource_data()
    {
        using Source = RfidNfcService::CodeSource;
        QTest::addColumn<QString>("input");
        QTest::addColumn<Gaps>("gaps"); // by character index; the last index is Enter
        QTest::addColumn<int>("source");
        QTest::newRow("host tap") << "tap" << Gaps{} << int(Source::reader);
        QTest::newRow("reader keys") << "keys" << Gaps{} << int(Source::scan);
        // The limit itself still counts as a reader, and the next row shows that one millisecond
        // more on a single key makes the whole code typed.
        QTest::newRow("reader at the limit") << "keys" << Gaps{{3, RfidNfcService::scanKeyGapMs}} << int(Source::scan);
        QTest::newRow("one slow key") << "keys" << Gaps{{3, RfidNfcService::scanKeyGapMs + 1}} << int(Source::typed);
        // The 300 ms pauses are too slow for a reader but far below the 1.5 s that starts a new
        // code, so the eight characters still arrive as one.
        QTest::newRow("hand pace") << "keys"
                                   << Gaps{{1, 300}, {2, 300}, {3, 300}, {4, 300}, {5, 300}, {6, 300}, {7, 300}}
                                   << int(Source::typed);
        // The code has characters 0 to 7, so index 8 is the Enter: its pause counts even when the
        // characters came at reader speed.
        QTest::newRow("slow Enter") << "keys" << Gaps{{8, 400}} << int(Source::typed);
        // The pause before the first character says nothing about the speed within the code, so it
        // is left out of the judgement.
        QTest::newRow("slow first key only") << "keys" << Gaps{{0, 1000}} << int(Source::scan);
        QTest::newRow("reader without Enter") << "quiet" << Gaps{} << int(Source::scan);
        QTest::newRow("hand without Enter") << "quiet" << Gaps{{4, 250}} << int(Source::typed);
        QTest::newRow("entry field") << "field" << Gaps{} << int(Source::typed);
        QTest::newRow("focused field on an empty Enter") << "fallback" << Gaps{} << int(Source::typed);
    }
    void codeSource()
    {
        QFETCH(QString, input);
        // The alias is needed in the macro: a bare QHash<int, int> would be split at its comma
        // into two arguments.
        QFETCH(Gaps, gaps);
        QFETCH(int, source);
        const QString code = QStringLiteral("04A1B2C3");
        FieldPage page;
        RfidNfcService* service = RfidNfcService::instance();
        QSignalSpy codes(service, &RfidNfcService::cardScanned);
        service->registerModalListener(page.page);
        // Twice the mute time, so that each kind of input is published and only its source is in
        // question.
        advance(2 * RfidNfcService::muteMs);
        if (input == QLatin1String("tap")) {
            service->handleHostCall(StandardCodec::encodeMethodCall({QStringLiteral("onNfcScanned"), code}));
        } else if (input == QLatin1String("keys")) {
            type(page.field, code, 20, gaps, false);
            // Enter goes out separately so that it can have its own pause, stored under the index
            // after the last character.
            key(page.field, Qt::Key_Return, QStringLiteral("\r"), gaps.value(code.size(), 20));
        } else if (input == QLatin1String("quiet")) {
            type(page.field, code, 20, gaps, false);
            // Publishes what has been collected so far, in place of the Enter that this input
            // lacks.
            service->emitPendingCode();
        } else if (input == QLatin1String("field")) {
            service->emitCardCode(code);
        } else {
            page.field->setText(code);
            key(page.field, Qt::Key_Return, QStringLiteral("\r"), 0);
        }
        QTRY_COMPARE(codes.size(), 1);
        QCOMPARE(codes.at(0).at(0).toString(), code);
        QCOMPARE(codes.at(0).at(1).value<RfidNfcService::CodeSource>(), RfidNfcService::CodeSource(source));
        service->unregisterModalListener(page.page);
    }

    void hostCalls()
    {
        RfidNfcService* service = RfidNfcService::instance();
        QSignalSpy codes(service, &RfidNfcService::cardScanned);
        QSignalSpy volume(service, &RfidNfcService::volumeUp);
        auto call = [&](const QString& method, const QVariant& argument) {
            // The host gets its answer as an encoded envelope, so decoding it here checks what the
            // other side of the channel would see.
            return StandardCodec::decodeEnvelope(
                service->handleHostCall(StandardCodec::encodeMethodCall({method, argument})));
        };
        QVERIFY(call(QStringLiteral("onNfcScanned"), QStringLiteral(" 04A1B2C3 ")).isSuccess()); // nobody waits
        QVERIFY(call(QStringLiteral("onVolumeUp"), QVariant()).isSuccess());
        QVERIFY(call(QStringLiteral("anythingElse"), QVariant()).isSuccess());
        // The code must be a string: a number is answered with an error envelope. An unknown
        // method, one call earlier, still counts as a success.
        QCOMPARE(call(QStringLiteral("onNfcScanned"), 5).kind, MethodReply::Kind::error);
        service->registerModalListener();
        advance(700);
        QVERIFY(call(QStringLiteral("onNfcScanned"), QStringLiteral(" 04A1B2C3 ")).isSuccess());
        // The volume key needs no listener: this signal comes from the call made before one was
        // registered.
        QTRY_COMPARE(volume.size(), 1);
        // One code from two taps: the tap made before the registration was dropped, not kept for
        // the next listener.
        QTRY_COMPARE(codes.size(), 1);
        QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("04A1B2C3"));
        service->unregisterModalListener();
    }

    void failedMinimiseLeavesTheWindowAndLogs()
    {
        LocalMessenger host;
        // Answers each call on the channel with an error envelope, as a host without a window to
        // minimise would.
        host.setHandler(
            QString::fromLatin1(ChannelNames::printer), [](const QByteArray&, const Messenger::Reply& reply) {
                reply(StandardCodec::encodeErrorEnvelope(QStringLiteral("NO_WINDOW"), QStringLiteral("HWND is null")));
            });
        QWidget window;
        window.show();
        // A failed minimise must not turn into leaving the app, so the test watches for a quit as
        // well as for a hidden window.
        QSignalSpy quit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        // Emptied first, so the message found below can only come from this call.
        LogService::clear();
        awaitTask(SaleAppBar::minimizeApp(&host));
        QVERIFY(window.isVisible());
        QCOMPARE(quit.size(), 0);
        QStringList messages;
        for (const LogEntry& entry : LogService::logs())
            messages << entry.message;
        QVERIFY2(messages.join(QLatin1Char('\n')).contains(QStringLiteral("[SaleAppBar] minimizeApp failed: ")),
                 qPrintable(messages.join(QLatin1Char('\n'))));
    }

    // ---- The sale screen's reader -----------------------------------------------------------

    void scannerSpeedAddsTheProduct_data()
    {
        QTest::addColumn<Gaps>("gaps");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("20 ms between keys") << Gaps() << QStringList{"Rice"};
        // The pause before index 4 throws away "8850", and the nine digits that follow are Soap's
        // whole barcode.
        QTest::newRow("150 ms after the fourth digit") << Gaps{{4, 150}} << QStringList{"Soap"};
        // 100 ms is the longest pause that keeps a code together on the sale screen. It is far
        // stricter than the service's 1.5 s, because here ordinary typing has to be told from a
        // scan.
        QTest::newRow("100 ms still one code") << Gaps{{4, 100}} << QStringList{"Rice"};
    }
    void scannerSpeedAddsTheProduct()
    {
        QFETCH(Gaps, gaps);
        QFETCH(QStringList, added);
        PosState state;
        fill(state);
        Shown shown(state);
        type(shown.screen, QStringLiteral("8850001112223"), 20, gaps);
        // The product is added only after the customer look-up for the code has been answered, so
        // the order has to be waited for.
        QTRY_COMPARE(productNames(state), added);
        QVERIFY(!state.order().selectedCustomer());
    }

    void typingIsNotAScan()
    {
        PosState state;
        fill(state);
        Shown shown(state);
        // A person on the screen types no code, not even its last key with the Enter (which goes
        // to the screen itself here, where it presses nothing).
        shown.screen->setFocus();
        type(shown.screen, QStringLiteral("8850001112223"), 300);

        // A field of the screen holds the focus: the keys are its own.
        auto* field = new QLineEdit(shown.screen);
        // A child added to a parent that is already visible stays hidden until shown, and a hidden
        // field can't take the focus.
        field->show();
        field->setFocus();
        type(field, QStringLiteral("8850001112223"));
        QCOMPARE(field->text(), QStringLiteral("8850001112223"));

        // The search dialog's field, at scanner speed too.
        tap(shown.screen, QStringLiteral("productSearchField"));
        QTRY_VERIFY(named<QLineEdit>(&shown.stack, QStringLiteral("searchInput")));
        auto* input = named<QLineEdit>(&shown.stack, QStringLiteral("searchInput"));
        input->setFocus();
        type(input, QStringLiteral("001112223"), 20, {}, false);
        QCOMPARE(input->text(), QStringLiteral("001112223"));

        // Barrier: a scan made after all that is the only one that lands.
        tap(&shown.stack, QStringLiteral("searchCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        // Removes the field that would otherwise keep the keys from the screen's reader.
        delete field;
        shown.screen->setFocus();
        type(shown.screen, QStringLiteral("0123456"));
        QTRY_COMPARE(productNames(state), QStringList{"Phone look-alike"});
        QCOMPARE(productNames(state), QStringList{"Phone look-alike"});
        // A stray code matching nothing would leave the order unchanged but raise an "Item or Card
        // not found" toast, so the toasts are checked as well.
        QCOMPARE(toastTexts(), QStringList());
    }

    // A cashier on the keyboard presses the focused button with Space or Enter, and may type a
    // letter on the sale screen: none of it is a code, and the next Enter, however soon after,
    // is the button's. Only a reader's burst ends in an Enter the button never sees.
    void handKeysLeaveEnterToTheButton_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Gaps>("gaps"); // by key index; the last index is Enter
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("notices");
        const QStringList none;
        // The blank alone is no code. Space clicks once and the Enter 20 ms later clicks again,
        // which makes two.
        QTest::newRow("Space, then Enter at once") << " " << Gaps{} << 2 << none << none;
        QTest::newRow("a letter long ago") << "a" << Gaps{{1, 5000}} << 1 << none << none;
        QTest::newRow("a code at a hand's pace")
            << "0123456" << Gaps{{1, 300}, {2, 300}, {3, 300}, {4, 300}, {5, 300}, {6, 300}, {7, 300}} << 1 << none
            << none;
        // One millisecond over the 100 ms limit: the seven characters are dropped as a code and
        // the Enter goes to the button.
        QTest::newRow("a reader's pause before Enter") << "0123456" << Gaps{{7, 101}} << 1 << none << none;
        // The Enter belongs to the code and is kept from the button, hence no click; otherwise
        // each scan would also press whatever button has the focus.
        QTest::newRow("a reader's code") << "0123456" << Gaps{} << 0 << QStringList{"Phone look-alike"} << none;
        // Space gives the one click. The second that follows separates it from the burst, so the
        // code read is "0123456" without a leading blank.
        QTest::newRow("Space, then a reader's code")
            << " 0123456" << Gaps{{1, 1000}} << 1 << QStringList{"Phone look-alike"} << none;
        // The blank stays in the code; like every key but the code's Enter, it reaches the button.
        QTest::newRow("a code holding a blank")
            << "AB 12" << Gaps{} << 1 << none << QStringList{"Item or Card not found: AB 12"};
    }
    void handKeysLeaveEnterToTheButton()
    {
        QFETCH(QString, keys);
        QFETCH(Gaps, gaps);
        QFETCH(int, clicks);
        QFETCH(QStringList, added);
        QFETCH(QStringList, notices);
        PosState state;
        fill(state);
        Shown shown(state);
        auto* button = new QPushButton(QStringLiteral("Pay"), shown.screen);
        button->setAutoDefault(true); // Enter presses it, as the kit's buttons do
        button->show();
        button->setFocus();
        QSignalSpy clicked(button, &QPushButton::clicked);

        type(button, keys, 20, gaps, false);
        key(button, Qt::Key_Return, QStringLiteral("\r"), gaps.value(keys.size(), 20));
        // Checked before any waiting, since clicks happen inside sendEvent().
        QCOMPARE(clicked.size(), clicks);
        // Barrier: a reader's code read after the keys, its Enter kept from the button.
        advance(1000);
        type(button, QStringLiteral("001112223"));
        // Codes are taken in the order read, so a product from the row's own keys would stand
        // before Soap. That is how the rows with nothing added are proved.
        QTRY_COMPARE(productNames(state), added + QStringList{"Soap"});
        QCOMPARE(clicked.size(), clicks);
        QTRY_COMPARE(toastTexts(), notices);
    }

    // The pause between keys is the one the keyboard stamped on them, not the one the screen
    // saw: under load a key may be handled long after it was typed.
    void readerTimesKeysByTheirStamps_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<quint64>("firstStamp");
        QTest::addColumn<Gaps>("handled"); // by key index; the last index is Enter
        QTest::addColumn<Gaps>("stamped");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("added");
        const QString code = QStringLiteral("8850001112223");
        const Gaps none;
        // Index 4 is handled 400 ms late but stamped 20 ms after its neighbour. Timed by the
        // clock, the code would be cut there and give Soap.
        QTest::newRow("one key handled late")
            << code << quint64(500000) << Gaps{{4, 400}} << none << 0 << QStringList{"Rice"};
        QTest::newRow("Enter handled late")
            << code << quint64(500000) << Gaps{{13, 400}} << none << 0 << QStringList{"Rice"};
        // Key i is stamped with the start plus 20 x (i + 1). Index 3 gets 0xFFFFFFFF - 10, and
        // index 4 passes the top and gets 9. Subtracted in 32 bits that is still 20 ms, so the
        // code holds together. The same key is handled 400 ms late, so falling back on the clock
        // would break the row.
        QTest::newRow("the stamps wrap") << code << quint64(0xFFFFFFFFu - 90) << Gaps{{4, 400}} << none << 0
                                         << QStringList{"Rice"};
        // The reverse case: handled evenly but stamped 150 ms apart at index 4, so the first four
        // digits are dropped and Soap remains.
        QTest::newRow("a pause in the stamps")
            << code << quint64(500000) << none << Gaps{{4, 150}} << 0 << QStringList{"Soap"};
        QTest::newRow("a hand's keys handled at once")
            << QStringLiteral("0123456") << quint64(500000) << none
            << Gaps{{1, 300}, {2, 300}, {3, 300}, {4, 300}, {5, 300}, {6, 300}, {7, 300}} << 1 << QStringList();
        // Index 7 is the Enter. Its stamp lies 400 ms after the last digit, so it is the button's,
        // although it was handled after 20.
        QTest::newRow("a hand's Enter handled at once")
            << QStringLiteral("0123456") << quint64(500000) << none << Gaps{{7, 400}} << 1 << QStringList();
    }
    void readerTimesKeysByTheirStamps()
    {
        QFETCH(QString, keys);
        QFETCH(quint64, firstStamp);
        QFETCH(Gaps, handled);
        QFETCH(Gaps, stamped);
        QFETCH(int, clicks);
        QFETCH(QStringList, added);
        PosState state;
        fill(state);
        Shown shown(state);
        auto* button = new QPushButton(QStringLiteral("Pay"), shown.screen);
        button->setAutoDefault(true);
        button->show();
        button->setFocus();
        QSignalSpy clicked(button, &QPushButton::clicked);

        // Unsigned arithmetic wraps without undefined behaviour, which the wrapping row depends
        // on.
        quint32 stamp = quint32(firstStamp); // as 32-bit as the platforms' own
        // One round more than there are characters: the last one sends Enter.
        for (int i = 0; i <= keys.size(); ++i) {
            const bool enter = i == keys.size();
            stamp += quint32(stamped.value(i, 20));
            key(button, enter ? int(Qt::Key_Return) : keyFor(keys.at(i)), enter ? QStringLiteral("\r") : keys.mid(i, 1),
                handled.value(i, 20), stamp);
        }
        QCOMPARE(clicked.size(), clicks);
        // Barrier: a reader's code after the keys, its Enter kept from the button.
        advance(1000);
        // type() gives these keys no stamp, so their speed can be judged only by the test's clock.
        type(button, QStringLiteral("0123456"));
        QTRY_COMPARE(productNames(state), added + QStringList{"Phone look-alike"});
        QCOMPARE(clicked.size(), clicks);
    }

    // Two codes read in one burst are taken in the order read, though the first one's customer
    // look-up is answered after the second's.
    void codesAreTakenInTheOrderRead()
    {
        PosState state;
        fill(state);
        Shown shown(state);
        // Only the first customer look-up is held back, for 1.5 s of real time; the second is
        // answered at once and overtakes it.
        QVERIFY(
            m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/customers"}, {"times", 1}, {"delayMs", 1500}}));
        type(shown.screen, QStringLiteral("8850001112223"));
        // Separates the two codes on the test's clock only. Next to no real time passes, so the
        // second is read while the first look-up is still open.
        advance(1000);
        type(shown.screen, QStringLiteral("0123456"));
        // The parentheses keep the comma in the list from splitting the macro's arguments. The
        // limit is real time and leaves room for the delayed answer.
        QTRY_COMPARE_WITH_TIMEOUT(productNames(state), (QStringList{"Rice", "Phone look-alike"}), 10000);
    }

    void scannedCustomer_data()
    {
        QTest::addColumn<QString>("code");
        // The expected customer's id; 0 means that nobody may be attached.
        QTest::addColumn<int>("customer");
        QTest::addColumn<QStringList>("added");
        // A product carries the very same barcode, so the empty list shows that a customer match
        // wins over a product match.
        QTest::newRow("card number") << "MB-0001" << 1 << QStringList();
        QTest::newRow("card chip") << "04a1b2c3" << 1 << QStringList();
        QTest::newRow("phone") << "098765432" << 2 << QStringList();
        // A phone number has to match as a whole. A part of one attaches nobody, and the code goes
        // on to the product look-up.
        QTest::newRow("part of a phone") << "0123456" << 0 << QStringList{"Phone look-alike"};
    }
    void scannedCustomer()
    {
        QFETCH(QString, code);
        QFETCH(int, customer);
        QFETCH(QStringList, added);
        PosState state;
        fill(state);
        Shown shown(state);
        type(shown.screen, code);
        if (customer) {
            QTRY_VERIFY(state.order().selectedCustomer());
            QCOMPARE(state.order().selectedCustomer()->id, customer);
            QTRY_VERIFY(toastTexts().join(QLatin1Char('|')).contains(QStringLiteral("Customer Attached: ")));
        } else {
            QTRY_COMPARE(productNames(state), added);
            QVERIFY(!state.order().selectedCustomer());
        }
        QCOMPARE(productNames(state), added);
        // The seeded card is active and its holder too: it becomes the tender.
        QCOMPARE(state.checkout().paymentMethod().text(),
                 customer == 1 ? QStringLiteral("MembershipCard") : QStringLiteral("Cash"));
        // In the chip row the code read was 04a1b2c3, yet the card number kept for payment must be
        // MB-0001, so what was scanned is not simply copied across.
        if (customer == 1) {
            // The card pays by its own number; the bank-card suffix holds its last four only.
            QCOMPARE(state.checkout().scannedMembershipCard()->cardNumber, QStringLiteral("MB-0001"));
            QCOMPARE(state.checkout().cardSuffix(), QStringLiteral("0001"));
            QCOMPARE(state.checkout().cardName(), QStringLiteral("Sophea Lim"));
        }
    }

    void readerStandsAsideWhileADialogOrCheckoutIsOpen()
    {
        PosState state;
        fill(state);
        Shown shown(state);
        shown.screen->setFocus(); // the checkout holds the keyboard: no button of the sale has it
        // Sets the flag directly, without going through a payment, so only the reader's check of
        // it is tested.
        kit::seed(state.checkout()).isCheckoutActive = true;
        type(shown.screen, QStringLiteral("001112223"));
        kit::seed(state.checkout()).isCheckoutActive = false;

        // QPointer turns null when the dialog is deleted, which the wait further down depends on.
        QPointer<FieldDialog> dialog = new FieldDialog;
        shown.stack.openModal(dialog, true);
        type(shown.screen, QStringLiteral("001112223"));
        dialog->done();
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QTRY_VERIFY(!dialog); // gone, and its field with the keyboard
        // Had either code been read, its product would have come before this one.
        type(shown.screen, QStringLiteral("8850001112223"));
        QTRY_COMPARE(productNames(state), QStringList{"Rice"});
        QCOMPARE(productNames(state), QStringList{"Rice"});
    }

    // ---- The scanner dialogs --------------------------------------------------------------

    void barcodeDialogHandsTheCodeToTheScreen()
    {
        PosState state;
        fill(state);
        Shown shown(state);
        tap(shown.screen, QStringLiteral("scanBarcodeButton"));
        QTRY_VERIFY(named<ItemBarcodeReaderDialog>(&shown.stack, QStringLiteral("itemBarcodeReaderDialog")));
        auto* dialog = named<ItemBarcodeReaderDialog>(&shown.stack, QStringLiteral("itemBarcodeReaderDialog"));
        // The open dialog has registered itself with the service; from here on it takes the codes,
        // not the sale screen's own reader.
        QVERIFY(RfidNfcService::instance()->isModalScanning());
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("scanCamera"))->isVisible());

        // A code as the dialog opens belongs to nobody.
        type(dialog->entry(), QStringLiteral("8850001112223"), 10);
        // Lets a queued code arrive before the order is checked. The 14 keys took 140 ms, so they
        // fall inside the mute window.
        QTest::qWait(0);
        QVERIFY(state.order().items().isEmpty());
        advance(700);
        type(dialog->entry(), QStringLiteral("001112223"));
        QTRY_COMPARE(productNames(state), QStringList{"Soap"});
        QTRY_COMPARE(shown.stack.modalCount(), 0); // one read closes it
        // The registration must end with the dialog: left behind, it would keep the service taking
        // keys from the sale screen.
        QTRY_VERIFY(!RfidNfcService::instance()->isModalScanning());
    }

    void continuousModeTakesOneReadPerPause()
    {
        PosState state;
        ItemBarcodeReaderDialog dialog(state);
        dialog.setContinuous(true);
        QSignalSpy reads(&dialog, &ItemBarcodeReaderDialog::barcodeRead);
        dialog.entry()->setText(QStringLiteral("early"));
        // Goes straight to the widget. This dialog is never shown, so there is no native window
        // for key() to send to.
        QTest::keyClick(dialog.entry(), Qt::Key_Return); // by hand, still inside the opening window
        QCOMPARE(reads.size(), 0);
        advance(700);
        RfidNfcService* service = RfidNfcService::instance();
        service->emitCardCode(QStringLiteral(" A-1 "));
        // Comes while the first code is still on display and must be dropped, not queued.
        service->emitCardCode(QStringLiteral("A-2"));
        QTRY_COMPARE(reads.size(), 1);
        QCOMPARE(reads.at(0).at(0).toString(), QStringLiteral("A-1"));
        QCOMPARE(dialog.shownCode(), QStringLiteral("A-1"));
        QTRY_COMPARE(dialog.entry()->text(), QString()); // ready again after the pause
        service->emitCardCode(QStringLiteral("A-3"));
        QTRY_COMPARE(reads.size(), 2);
        // A-3 in second place proves that A-2 was dropped and not merely late.
        QCOMPARE(reads.at(1).at(0).toString(), QStringLiteral("A-3"));
        QVERIFY(!dialog.isDone());
    }

    void scaleLabelDialogAddsAWeighedLine()
    {
        PosState state;
        fill(state);
        Shown shown(state);
        tap(shown.screen, QStringLiteral("scanScaleLabelButton"));
        QTRY_VERIFY(named<ScaleLabelScanDialog>(&shown.stack, QStringLiteral("scaleLabelScanDialog")));
        auto* dialog = named<ScaleLabelScanDialog>(&shown.stack, QStringLiteral("scaleLabelScanDialog"));
        advance(700);
        // Eleven characters, one short. The refusal leaves the dialog open with its error, so the
        // next label can be typed into the same field.
        type(dialog->entry(), QStringLiteral("20016100070"));
        QTRY_VERIFY(dialog->errorText().startsWith(
            QStringLiteral("Invalid scale label (expected 12 digits): \"20016100070\"")));
        QVERIFY(state.order().items().isEmpty());
        // A weight below nothing is refused here, where the cashier sees it, not dropped later.
        type(dialog->entry(), QStringLiteral("200161-00705"));
        QTRY_VERIFY(dialog->errorText().endsWith(QStringLiteral(": \"200161-00705\"")));
        QVERIFY(state.order().items().isEmpty());
        type(dialog->entry(), QStringLiteral("200161000705"));
        QTRY_COMPARE(productNames(state), QStringList{"Pork"});
        // 200161 is Pork's barcode and 00070 is 70 g, so the line's quantity is the weight in
        // kilograms.
        QCOMPARE(state.order().items().at(0).quantity, 0.07);
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Pork — 0.070 kg")));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    void weighedItemCodeMatchesTheBarcodeEnd_data()
    {
        QTest::addColumn<QString>("itemCode");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QStringList>("added");
        // 161 is the end of Pork's barcode 200161. Beef's 1610 contains it too, but at the start,
        // and must not be found.
        QTest::newRow("end of a barcode") << "161" << 0.35 << QStringList{"Pork"};
        QTest::newRow("no weight") << "161" << 0.0 << QStringList();
        QTest::newRow("negative weight") << "161" << -0.5 << QStringList();
        QTest::newRow("unknown") << "999999" << 0.35 << QStringList();
    }
    void weighedItemCodeMatchesTheBarcodeEnd()
    {
        QFETCH(QString, itemCode);
        QFETCH(double, weight);
        QFETCH(QStringList, added);
        PosState state;
        fill(state);
        Shown shown(state);
        // Called directly, because ScaleLabel::parse() refuses zero and negative weights and
        // expects a six-character item code: such values would not get here through the dialog.
        shown.screen->handleScaleLabelResult(itemCode, weight);
        QCOMPARE(productNames(state), added);
        if (itemCode == QLatin1String("999999"))
            QCOMPARE(toastTexts(), QStringList{"Item or Card not found: 999999"});
    }

    // Nine tenths of a small window at most, the rest reached by scrolling.
    void dialogsStayInsideASmallWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("barcode") << "scanBarcodeButton"
                                 << "itemBarcodeReaderDialog";
        QTest::newRow("scale label") << "scanScaleLabelButton"
                                     << "scaleLabelScanDialog";
    }
    void dialogsStayInsideASmallWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        PosState state;
        fill(state);
        Shown shown(state);
        tap(shown.screen, button);
        QTRY_VERIFY(shown.stack.topModal());
        auto* opened = named<ScanReaderDialog>(&shown.stack, dialog);
        QVERIFY(opened);
        // The full width in a large window, so the smaller size below is the result of the resize.
        QCOMPARE(opened->width(), 440);
        shown.stack.resize(400, 420);
        // Nine tenths of 400 x 420 is 360 x 378.
        QTRY_VERIFY(opened->width() <= 360 && opened->height() <= 378);
        auto* scroll = named<QScrollArea>(opened, QStringLiteral("scanScroll"));
        QVERIFY(scroll);
        // A range above 0 means that the content is taller than its view and can be scrolled to,
        // not cut off.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        opened->done();
    }

    void look_data() { addLookRowsAt({QSize(1366, 768), QSize(600, 800)}); }
    void look()
    {
        // These rows only produce pictures for someone to look at, so an ordinary run skips them.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const LookRow row(language, dark, size);
        PosState state;
        fill(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        Shown shown(state);
        shown.stack.resize(size);
        state.notify();
        const QString& suffix = row.tag;

        tap(shown.screen, QStringLiteral("scanBarcodeButton"));
        QTRY_VERIFY(shown.stack.topModal());
        advance(700);
        RfidNfcService::instance()->emitCardCode(QStringLiteral("8850001112223"));
        auto* barcode = named<ItemBarcodeReaderDialog>(&shown.stack, QStringLiteral("itemBarcodeReaderDialog"));
        // Set before the event loop runs again: one read closes a dialog that is not continuous,
        // and it has to be open for the picture.
        barcode->setContinuous(true);
        QTRY_VERIFY(!barcode->shownCode().isEmpty());
        saveScreenshot(&shown.stack, QStringLiteral("scan-barcode-") + suffix);
        barcode->done();
        QTRY_COMPARE(shown.stack.modalCount(), 0);

        tap(shown.screen, QStringLiteral("scanScaleLabelButton"));
        QTRY_VERIFY(shown.stack.topModal());
        auto* scale = named<ScaleLabelScanDialog>(&shown.stack, QStringLiteral("scaleLabelScanDialog"));
        advance(700);
        // Ten characters, so the picture shows the refusal.
        scale->entry()->setText(QStringLiteral("2001610007"));
        QTest::keyClick(scale->entry(), Qt::Key_Return);
        saveScreenshot(&shown.stack, QStringLiteral("scan-scale-refused-") + suffix);
        // Keeps the dialog open after the valid label below, which reads as 200161 at 0.35 kg.
        scale->setContinuous(true);
        scale->entry()->setText(QStringLiteral("200161003505"));
        QTest::keyClick(scale->entry(), Qt::Key_Return);
        saveScreenshot(&shown.stack, QStringLiteral("scan-scale-") + suffix);
        scale->done();
    }
};

KIRRALO_TEST_MAIN(TestScanning)
} // namespace test_scanning
#include "test_scanning.moc"
