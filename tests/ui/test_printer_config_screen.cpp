/*
 * Drives the printer routing screen through its real widgets and checks what it shows, what it
 * writes to settings and disk, and what it sends to the printer host. A test usually puts a
 * FakeHost behind HostLink, fills a PosState with fillStore, then builds an Opened, which opens
 * the screen from its drawer entry; that order matters because the screen asks the host for ports
 * as it opens. Controls are found by object name with the card index at the end, and are looked up
 * again after a change of kind because the cards are redrawn. Edits live in the screen until Save,
 * so tests compare three places: the widgets, state.settings() and a second PreferenceStore on the
 * same folder. Toasts, the log and the messenger link are shared by the whole process and are
 * reset between tests.
 */
#include "channel_names.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "messenger.h"
#include "printing/receipt_template_config.h"
#include "printing/sales_history_report_template_config.h"
#include "screens/common/drawer_menu.h"
#include "screens/devices/printer_config_screen.h"
#include "shell/host_link.h"
#include "shell/log_service.h"
#include "standard_codec.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>
#include <memory>
#include <optional>

// Lets a list of port entries be a test data column, as deviceChoices_data needs for addColumn and
// QFETCH. The macro specialises a Qt template, so it has to stand at global scope, before the test
// namespace opens.
Q_DECLARE_METATYPE(QList<PrinterPortEntry>)

namespace test_printer_config_screen {

// The printer routing screen as a manager uses it: the location cards and what each kind shows,
// the form's refusals, Save that says "saved" only after the writes, test prints, the waiting
// number and the log viewer.
namespace {
// Builds a config from the kind's stored word, the same text the settings keep, so a test also
// passes through the parsing of that word. Address, port and the other fields stay at their
// defaults until the caller sets them.
PrinterLocationConfig location(const QString& name, const QString& kind)
{
    PrinterLocationConfig config;
    config.locationName = name;
    config.connectionType = StoredWord<PrinterKind>::fromStored(kind);
    return config;
}

// The host: answers the port list, has no Bluetooth, records the print calls and answers true.
struct FakeHost {
    // The handler set on this messenger captures the FakeHost by address, so the object must stay
    // where it was built for as long as the link points to it.
    LocalMessenger messenger;
    // Holds what was asked of the printer channel apart from the two device list queries, so a
    // test can count prints without subtracting the lookups made when the screen opens.
    QList<MethodCall> calls;
    // One serial port. Its name is the text a person reads and its value is what gets stored and
    // sent; tests expect the value COM3 both in the edited entry and in the print call.
    QVariantList ports{QVariantMap{{QStringLiteral("name"), QStringLiteral("[Serial] COM3")},
                                   {QStringLiteral("value"), QStringLiteral("COM3")}}};
    FakeHost()
    {
        messenger.setHandler(QString::fromLatin1(ChannelNames::printer),
                             [this](const QByteArray& message, const Messenger::Reply& reply) {
                                 const MethodCall call = StandardCodec::decodeMethodCall(message);
                                 // The two list queries are answered before the recording branch
                                 // and leave no trace in calls. The Bluetooth query gets an empty
                                 // reply instead of a success envelope, and the screen is expected
                                 // to show that as no paired devices.
                                 if (call.method == QLatin1String("getUsbSerialPorts"))
                                     reply(StandardCodec::encodeSuccessEnvelope(ports));
                                 else if (call.method == QLatin1String("getBluetoothDevices"))
                                     reply({});
                                 else {
                                     calls.append(call);
                                     reply(StandardCodec::encodeSuccessEnvelope(true));
                                 }
                             });
        // The link is process-wide and holds a plain pointer. Tests declare the host before the
        // state and the screen, so destruction runs the other way round: the screen goes first and
        // the link is cleared last.
        HostLink::setMessenger(&messenger);
    }
    ~FakeHost() { HostLink::setMessenger(nullptr); }
};

// A store whose back office lists a kitchen and the cashier, with the kitchen on the network.
void fillStore(PosState& state, const QString& language = QStringLiteral("en"))
{
    state.settings().setLanguage(language);
    // The location names and the configs are two separate lists. The names decide which cards the
    // back office asks for, and the configs carry the kind and address. Neither list mentions the
    // label printer, yet the screen adds a card for it.
    state.settings().printerLocations = {QStringLiteral("Kitchen"), QStringLiteral("Cashier Printer")};
    PrinterLocationConfig kitchen = location(QStringLiteral("Kitchen"), QStringLiteral("Network POS 80mm"));
    kitchen.ipAddress = QStringLiteral("192.168.1.60");
    kitchen.port = 9101;
    // In the settings the kitchen is at index 0 and the cashier at index 1. On the screen the
    // label printer's card comes between them, so the cashier's controls end in 2. Keep the two
    // numberings apart when adding a check.
    state.settings().printerLocationConfigs = {
        kitchen, location(QStringLiteral("Cashier Printer"), QStringLiteral("Built-In POS 58mm"))};
}

// The screen opened from its drawer row, over a page in a window of `size`.
struct Opened {
    // The state must already be filled and the host linked, since the constructor opens the screen
    // at once. It goes through the drawer entry's own open call instead of building the widget, so
    // the registration is exercised as well.
    explicit Opened(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        PrinterConfigScreen::registerDrawerEntry();
        // The task is kept in the fixture so that it lives as long as the stack the screen is
        // shown on. Events are then run once before the screen is looked up by name.
        task.emplace(DrawerMenu::entry(QStringLiteral("drawerPrinterRouting"))->open(page, state));
        QCoreApplication::processEvents();
        screen = named<PrinterConfigScreen>(&stack, QStringLiteral("printerConfigScreen"));
    }
    LayerStack stack;
    QWidget* page = nullptr;
    std::optional<QCoro::Task<void>> task;
    // Becomes null when the screen is deleted. That is how tests see that it closed:
    // QTRY_VERIFY(!shown.screen) waits for the deletion, while a plain QVERIFY(shown.screen)
    // proves that a refused Save left it open.
    QPointer<PrinterConfigScreen> screen;
};

// Walks locationCard0, locationCard1 and so on until a number is missing, so cards must be
// numbered from 0 without gaps or the list ends early. The title has to be the first label that
// findChild meets inside the card.
QStringList cardTitles(QWidget* screen)
{
    QStringList titles;
    for (int i = 0;; ++i) {
        auto* card = named<QWidget>(screen, QStringLiteral("locationCard%1").arg(i));
        if (!card)
            return titles;
        titles << card->findChild<QLabel*>()->text();
    }
}

// Picks a row by its stored value, not by the translated text, so the same call works in any
// language. Widget pointers fetched before this call may be gone afterwards, because a change of
// kind rebuilds the fields.
void choose(QWidget* root, const QString& name, const QString& value)
{
    auto* list = named<QComboBox>(root, name);
    QVERIFY2(list, qPrintable(name));
    const int row = list->findData(value);
    QVERIFY2(row >= 0, qPrintable(value));
    list->setCurrentIndex(row);
    // QComboBox emits activated only when a person picks a row; setCurrentIndex alone does not.
    // Emitting it by hand makes the choice count as the user's.
    emit list->activated(row);
    QCoreApplication::processEvents(); // the redraw's old controls go
}

void tapInView(QWidget* screen, const QString& name)
{
    ::tapInView(screen, QStringLiteral("printerConfigScroll"), name);
}

// Replaces the field's text with real key presses, so the field's own input handling runs as it
// does for a person. An empty text sends no keys and leaves the old value in place, so a field is
// blanked by typing spaces instead.
void type(QWidget* root, const QString& name, const QString& text)
{
    auto* field = named<QLineEdit>(root, name);
    QVERIFY2(field && field->isVisible(), qPrintable(name));
    field->selectAll();
    QTest::keyClicks(field, text);
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named like a test with
// _data added supplies the rows for that test, so both must be renamed together, and the names in
// QFETCH must match the column names.
class TestPrinterConfigScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. It sets the locale that default-constructed QLocale objects use,
    // so number texts made with them do not depend on the machine's regional settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    // Runs before each test and again before each data row. Tests compare the complete list of
    // toasts, and the log viewer test expects to start with an empty log, so leftovers from an
    // earlier row would fail them.
    void init()
    {
        clearToasts();
        LogService::clear();
    }

    void drawerRowAsksForTheSettingsRight()
    {
        // Opened registers the entry too, so this call is repeated many times in one process and
        // must stay harmless when the entry already exists.
        PrinterConfigScreen::registerDrawerEntry();
        const auto entry = DrawerMenu::entry(QStringLiteral("drawerPrinterRouting"));
        QVERIFY(entry);
        QCOMPARE(entry->rank, int(DrawerMenu::printerRouting));
        QCOMPARE(entry->permission, QStringLiteral("manage_settings"));
        QCOMPARE(entry->textKey, QStringLiteral("printer_routing"));
    }

    void cardsFollowTheLocationsAndKinds()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        Opened shown(state);
        QVERIFY(shown.screen);
        QCOMPARE(cardTitles(shown.screen),
                 (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Label Printer"),
                              QStringLiteral("Cashier Printer")}));
        // The port list arrives after the screen is shown. The later check that the label printer
        // takes COM3 depends on that reply, so the test waits here first.
        QTRY_VERIFY(!shown.screen->isFetching());
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("printerConfigBusy"))->isVisible());

        // The kitchen: network block; the label printer at "None": no test button, no label settings;
        // the cashier: its options whatever the kind.
        QVERIFY(named<QLineEdit>(shown.screen, QStringLiteral("ipAddress0"))->isVisible());
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("port0"))->text(), QStringLiteral("9101"));
        // Tests for absence, not for a hidden widget: at kind None these controls are not created
        // at all. The busy sign above is the other case, a widget that exists and is hidden.
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("testPrint1")));
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("labelWidth")));
        QVERIFY(named<QWidget>(shown.screen, QStringLiteral("cashier_open_cash_paid"))->isVisible());
        // The label printer has a shorter list of its own, with values such as NETWORK and
        // USB/SERIAL, where the other cards offer kinds with a paper width.
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("connectionType1"))->count(), 3);

        // The label printer on its serial kind takes the first reported port and shows the label
        // settings as stored.
        choose(shown.screen, QStringLiteral("connectionType1"), QStringLiteral("USB/SERIAL"));
        // entries() is the screen's edited copy in card order, so index 1 is the label printer.
        // Nothing has been saved at this point.
        QCOMPARE(shown.screen->entries()[1].usbSerialPort, QStringLiteral("COM3"));
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("labelWidth"))->text(), QStringLiteral("50.0"));
        QVERIFY(named<QComboBox>(shown.screen, QStringLiteral("usbSerialPort1"))->isVisible());

        // Away from the network kind and back: the address and port are kept.
        choose(shown.screen, QStringLiteral("connectionType0"), QStringLiteral("Bluetooth Printer 58mm"));
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("ipAddress0")));
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("bluetoothDevice0"))->currentText(),
                 ::tr(QStringLiteral("no_paired_bt_devices")));
        // The address field was gone while Bluetooth was chosen, so the values that come back can
        // only have been kept in the entry, not in a widget.
        choose(shown.screen, QStringLiteral("connectionType0"), QStringLiteral("Network POS 80mm"));
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("ipAddress0"))->text(), QStringLiteral("192.168.1.60"));
        QCOMPARE(shown.screen->entries()[0].port, 9101);
    }

    // The label settings are the screen's until Save, like every other setting on it: leaving
    // without Save stores nothing; Save stores what was typed and chosen.
    void labelFieldsWaitForSave_data()
    {
        // One body serves both ways out. The rows share the edits and the checks before leaving,
        // and differ only in the button tapped and in what must be stored afterwards.
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("left") << false;
    }
    void labelFieldsWaitForSave()
    {
        QFETCH(bool, save);
        QTemporaryDir dir;
        FakeHost host;
        // The folder is declared before the state, so it outlives it. Fresh PreferenceStore
        // objects on the same path then show what really reached the disk, apart from what the
        // state holds in memory.
        PosState state(PosState::Options::quiet(dir.path()));
        fillStore(state);
        PrinterLocationConfig label = location(QStringLiteral("Label Printer"), QStringLiteral("Network POS 80mm"));
        // Appended last, at settings index 2, yet it must appear on card 1. The screen therefore
        // has to match configs to cards by location name and not by position.
        state.settings().printerLocationConfigs.append(label);
        Opened shown(state);
        // The stored word is Network POS 80mm, but the label card offers its own list, so the kind
        // is shown there as NETWORK.
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("connectionType1"))->currentData().toString(),
                 QStringLiteral("NETWORK"));
        type(shown.screen, QStringLiteral("labelWidth"), QStringLiteral("58"));
        type(shown.screen, QStringLiteral("labelHeight"), QStringLiteral("0")); // not above 0: not taken
        type(shown.screen, QStringLiteral("labelShift"), QStringLiteral("-12.5"));
        choose(shown.screen, QStringLiteral("labelLanguage"), QStringLiteral("ZPL"));
        // A redraw (another kind elsewhere) keeps what was typed.
        choose(shown.screen, QStringLiteral("connectionType0"), QStringLiteral("Bluetooth Printer 58mm"));
        // The typed 58 comes back as 58.0: the redraw writes the field from the number that was
        // taken over, with one decimal.
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("labelWidth"))->text(), QStringLiteral("58.0"));
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("labelLanguage"))->currentData().toString(),
                 QStringLiteral("ZPL"));
        // Until Save the settings still hold their starting values, 50.0 wide, TSPL and no shift,
        // and the language key has not been written to disk.
        QCOMPARE(state.settings().labelPrinterWidth, 50.0);
        QVERIFY(state.settings().labelPrinterLanguage == LabelLanguage::tspl);
        QCOMPARE(state.settings().labelPrinterShiftX, 0.0);
        QVERIFY(!PreferenceStore(dir.path()).contains(QStringLiteral("label_printer_language")));

        tap(shown.screen, save ? QStringLiteral("printerConfigSave") : QStringLiteral("printerConfigBack"));
        // Closing is not immediate, so the test waits for the screen to be deleted before it reads
        // the settings and opens the store.
        QTRY_VERIFY(!shown.screen);
        PreferenceStore stored(dir.path());
        if (save) {
            QCOMPARE(state.settings().labelPrinterWidth, 58.0);
            // The typed 0 was not accepted, so the height saved is the earlier 30.0, while the
            // valid width and the negative shift typed beside it are stored. One bad label field
            // does not block Save.
            QCOMPARE(state.settings().labelPrinterHeight, 30.0);
            QCOMPARE(state.settings().labelPrinterShiftX, -12.5);
            QVERIFY(state.settings().labelPrinterLanguage == LabelLanguage::zpl);
            QCOMPARE(stored.getText(QStringLiteral("label_printer_language")), std::optional(QStringLiteral("ZPL")));
        } else {
            QCOMPARE(state.settings().labelPrinterWidth, 50.0);
            QVERIFY(state.settings().labelPrinterLanguage == LabelLanguage::tspl);
            QVERIFY(!stored.contains(QStringLiteral("label_printer_language")));
            QVERIFY(!stored.contains(QStringLiteral("label_printer_width")));
        }
    }

    // A wheel turned over a drop-down while the page scrolls neither takes the focus nor steps the
    // choice (it is left to the page); once the drop-down has the focus, the wheel steps it.
    void wheelScrollsThePageNotTheChoice()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        Opened shown(state, {1024, 768});
        auto* scroll = named<QAbstractScrollArea>(shown.screen, QStringLiteral("printerConfigScroll"));
        auto* kinds = named<QComboBox>(shown.screen, QStringLiteral("connectionType1"));
        QVERIFY(scroll && kinds);
        const QString before = kinds->currentData().toString();
        // As the platform delivers it (a spontaneous event, which gives the focus to a widget that
        // takes it by wheel), over the box once it is in view.
        const auto wheel = [&](int steps) {
            const QPoint at = kinds->rect().center();
            // Qt counts 120 units for one wheel notch, and a positive y turns away from the user.
            // So wheel(1) gives -120, one notch down, and wheel(-1) gives +120, one notch up.
            QWheelEvent event(at, kinds->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::sendEvent(kinds, &event);
            QCoreApplication::processEvents();
        };
        named<QScrollArea>(shown.screen, QStringLiteral("printerConfigScroll"))->ensureWidgetVisible(kinds);
        // Both directions are needed. If the current choice stood at an end of the list, a turn
        // towards that end could not change it, and the check would pass without proving anything.
        for (const int steps : {-1, 1}) { // up, then down
            wheel(steps);
            QCOMPARE(kinds->currentData().toString(), before);
            QVERIFY(!kinds->hasFocus());
        }

        kinds->setFocus();
        // Focus depends on the window being active, which the platform may grant a little later,
        // so it is waited for before the wheel is turned.
        QTRY_VERIFY(kinds->hasFocus());
        // A turn down moves a combo box to the next row, so this needs a row below the starting
        // choice. The label printer has no config in fillStore and starts at None.
        wheel(1);
        // Another kind draws the printer's fields again, this drop-down among them: read the one
        // shown now, never the one that may have gone.
        const auto shownKind = [&] {
            auto* box = named<QComboBox>(shown.screen, QStringLiteral("connectionType1"));
            return box ? box->currentData().toString() : QString();
        };
        // An empty text means the drop-down was missing at that moment, in the middle of a redraw.
        // Without the first condition that gap would count as a changed choice.
        QTRY_VERIFY(!shownKind().isEmpty() && shownKind() != before);
    }

    // Each row gives a value that must be refused and one at the edge of the range that must be
    // accepted. Ports pass from 1 to 65535, so 0 and 65536 fail; chunk size and delay may be 0 but
    // not negative.
    void formRefusesOutOfRange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("mended");
        QTest::addColumn<QString>("reasonKey");
        QTest::newRow("port 0") << "Network POS 80mm"
                                << "port0"
                                << "0"
                                << "1"
                                << "printer_port_range";
        QTest::newRow("port above 65535") << "Network POS 80mm"
                                          << "port0"
                                          << "65536"
                                          << "65535"
                                          << "printer_port_range";
        QTest::newRow("negative chunk size") << "Bluetooth Printer 80mm"
                                             << "chunkSize0"
                                             << "-1"
                                             << "0"
                                             << "printer_value_not_negative";
        QTest::newRow("negative chunk delay") << "Bluetooth Printer 58mm"
                                              << "chunkDelay0"
                                              << "-20"
                                              << "0"
                                              << "printer_value_not_negative";
    }

    void formRefusesOutOfRange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, refused);
        QFETCH(QString, mended);
        QFETCH(QString, reasonKey);
        QTemporaryDir dir;
        FakeHost host;
        PosState state(PosState::Options::quiet(dir.path()));
        fillStore(state);
        // Index 0 is the kitchen both in the settings and on the screen. The kind is set before
        // the screen opens because it decides whether the port or the chunk fields are drawn.
        state.settings().printerLocationConfigs[0].connectionType = StoredWord<PrinterKind>::fromStored(kind);
        // Copied after the kind was changed, so the later comparison finds only what the screen
        // itself wrote.
        const QList<PrinterLocationConfig> before = state.settings().printerLocationConfigs;
        Opened shown(state);

        type(shown.screen, field, refused);
        // The reason label is named after the field with the index moved to the end: port0 loses
        // its last character, giving port, and becomes portRefused0. This works for a one-digit
        // card index.
        auto* reason = named<QLabel>(shown.screen, field.chopped(1) + QStringLiteral("Refused0"));
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), ::tr(reasonKey));
        tap(shown.screen, QStringLiteral("printerConfigSave"));
        // The whole toast list is compared, so exactly one message may appear, and it must name
        // the location at fault. Neither the settings nor the disk may change on a refused Save.
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Kitchen: ") + ::tr(reasonKey)});
        QVERIFY(shown.screen); // stays open
        QCOMPARE(state.settings().printerLocationConfigs, before);
        QVERIFY(!PreferenceStore(dir.path()).contains(QStringLiteral("printer_location_configs")));

        // A redraw keeps what was typed and the reason.
        choose(shown.screen, QStringLiteral("connectionType2"), QStringLiteral("Built-In POS 80mm"));
        // The field must still show the raw refused text, such as 65536. Falling back to the last
        // valid port here would hide the error from the user and let the next Save pass.
        QCOMPARE(named<QLineEdit>(shown.screen, field)->text(), refused);

        type(shown.screen, field, mended);
        QVERIFY(!named<QLabel>(shown.screen, field.chopped(1) + QStringLiteral("Refused0"))->isVisible());
        // Drops the refusal toast so that the comparison after the second Save sees only the
        // success message.
        clearToasts();
        tap(shown.screen, QStringLiteral("printerConfigSave"));
        QTRY_VERIFY(!shown.screen);
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("printer_config_saved_success"))});
        // fillStore gave two configs. Save writes one for each card, so the label printer, which
        // had none before, now has its own and the count is 3.
        QCOMPARE(state.settings().printerLocationConfigs.size(), 3);
        const auto stored = PreferenceStore(dir.path()).getText(QStringLiteral("printer_location_configs"));
        QVERIFY(stored && stored->contains(QStringLiteral("\"Cashier Printer\"")));
    }

    void savedOnlyAfterTheWrites()
    {
        // A preference folder that cannot be made: the writes fail.
        QTemporaryDir dir;
        // An ordinary file stands where the parent folder should be. No folder can be created
        // below a file, so every write under blocker/prefs fails, whatever rights the user has.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeHost host;
        PosState state(PosState::Options::quiet(blocker.fileName() + QStringLiteral("/prefs")));
        fillStore(state);
        Opened shown(state);
        named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintWaitingNumber"))->click();
        tap(shown.screen, QStringLiteral("printerConfigSave"));
        QCoreApplication::processEvents();
        // The failure message must be the only toast: had the success text been shown before the
        // writes finished, it would be in this list too. The screen stays open so that the edits
        // are not lost.
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("printer_config_save_failed"))});
        QVERIFY(shown.screen);
        QVERIFY(shown.screen->isVisible());
    }

    void ticketSwitchesAreTheScreensUntilSave()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        state.settings().printOrderWaitingNumber = true;
        state.settings().orderTicketPrintLogo = false;
        Opened shown(state);
        QVERIFY(named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));
        // No number has been given out yet, and the box then shows 001. Once numbers have been
        // issued it shows the last one, as waitingNumberReset checks.
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("waitingNumberText"))->text(),
                 QStringLiteral("Waiting Number: 001"));
        named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintWaitingNumber"))->click();
        QCoreApplication::processEvents();
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));
        named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintLogo"))->click();
        QVERIFY(state.settings().printOrderWaitingNumber); // nothing written before Save
        QVERIFY(!state.settings().orderTicketPrintLogo);

        tap(shown.screen, QStringLiteral("printerConfigSave"));
        QTRY_VERIFY(!shown.screen);
        QVERIFY(!state.settings().printOrderWaitingNumber);
        QVERIFY(state.settings().orderTicketPrintLogo);
        // The logo switch is kept twice, as the ticket flag and inside the kitchen template. Save
        // must set both, or the ticket and its designer would disagree.
        QVERIFY(state.settings().kitchenOrderTemplate.showStoreLogo);
    }

    // The layout cards: what each layout is now, and the door to its designer.
    void layoutCardsSummarise_data()
    {
        QTest::addColumn<QString>("receiptPreset");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("historyPreset");
        QTest::addColumn<bool>("invoices");
        QTest::addColumn<QString>("receiptLine");
        QTest::addColumn<QString>("historyLine");
        QTest::newRow("presets") << "photo_style"
                                 << "inverted_bar"
                                 << "default" << false << "Preset: PHOTO_STYLE \u2022 Bar: inverted_bar"
                                 << "Preset: DEFAULT \u2022 Items: ON \u2022 Invoices: OFF";
        // Here the history starts from the summary preset and the invoice list is then switched
        // on. The card must call it CUSTOM, no longer SUMMARY, with items still off and invoices
        // on.
        QTest::newRow("edited") << "custom"
                                << "solid_line"
                                << "summary" << true << "Preset: CUSTOM \u2022 Bar: solid_line"
                                << "Preset: CUSTOM \u2022 Items: OFF \u2022 Invoices: ON";
    }

    void layoutCardsSummarise()
    {
        QFETCH(QString, receiptPreset);
        QFETCH(QString, bar);
        QFETCH(QString, historyPreset);
        QFETCH(bool, invoices);
        QFETCH(QString, receiptLine);
        QFETCH(QString, historyLine);
        FakeHost host;
        PosState state;
        fillStore(state);
        ReceiptTemplateConfig receipt = ReceiptTemplateConfig::photoStyle();
        receipt.presetName = receiptPreset;
        receipt.headerBarStyle = StoredWord<HeaderBarStyle>::fromStored(bar);
        state.settings().receiptTemplate = receipt;
        // The preset lookup is dereferenced without a check, so a new data row may use only a
        // preset name that exists.
        SalesHistoryReportTemplateConfig history = *SalesHistoryReportTemplateConfig::preset(historyPreset);
        if (invoices) {
            SalesHistoryReportTemplatePatch patch;
            patch.showInvoiceList = true;
            history = history.copyWith(patch);
        }
        state.settings().salesHistoryTemplate = history;
        Opened shown(state);
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("receiptLayoutSummary"))->text(), receiptLine);
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("salesHistoryLayoutSummary"))->text(), historyLine);
        // The receipt card stands first, the sales-history card after the ticket card.
        auto* body = named<QWidget>(shown.screen, QStringLiteral("printerConfigBody"));
        // Every position is mapped into the same body widget. A widget's own y is relative to its
        // parent, so values from different parents could not be compared.
        const QPoint receiptAt =
            named<QWidget>(shown.screen, QStringLiteral("receiptLayoutCard"))->mapTo(body, QPoint());
        const QPoint ticketAt = named<QWidget>(shown.screen, QStringLiteral("orderTicketCard"))->mapTo(body, QPoint());
        const QPoint historyAt =
            named<QWidget>(shown.screen, QStringLiteral("salesHistoryLayoutCard"))->mapTo(body, QPoint());
        const QPoint firstLocationAt =
            named<QWidget>(shown.screen, QStringLiteral("locationCard0"))->mapTo(body, QPoint());
        QVERIFY(receiptAt.y() < ticketAt.y() && ticketAt.y() < historyAt.y() && historyAt.y() < firstLocationAt.y());
        // The kitchen designer's door stands in the ticket card, above its switches.
        auto* kitchenBox = named<QWidget>(shown.screen, QStringLiteral("kitchenLayoutBox"));
        QVERIFY(named<QWidget>(shown.screen, QStringLiteral("orderTicketCard"))->isAncestorOf(kitchenBox));
        QVERIFY(kitchenBox->mapTo(body, QPoint()).y()
                < named<QWidget>(shown.screen, QStringLiteral("ticketPrintLogo"))->mapTo(body, QPoint()).y());
    }

    void layoutEditOpensItsDesigner_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("designer");
        QTest::addColumn<QString>("back");
        QTest::newRow("receipt") << "editReceiptLayout"
                                 << "receiptTemplateDesigner"
                                 << "receiptDesignerBack";
        QTest::newRow("kitchen") << "editKitchenLayout"
                                 << "kitchenTemplateDesigner"
                                 << "kitchenDesignerBack";
        QTest::newRow("sales history") << "editSalesHistoryLayout"
                                       << "salesHistoryTemplateDesigner"
                                       << "salesHistoryDesignerBack";
    }

    void layoutEditOpensItsDesigner()
    {
        QFETCH(QString, button);
        QFETCH(QString, designer);
        QFETCH(QString, back);
        FakeHost host;
        PosState state;
        fillStore(state);
        Opened shown(state);
        named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintLogo"))->click(); // an unsaved edit
        // Read after the click, so it holds the edited state, whatever the default was. The last
        // line of the test expects the same value again.
        const bool logo = named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintLogo"))->isChecked();
        tapInView(shown.screen, button);
        QCoreApplication::processEvents();
        QCOMPARE(shown.stack.topModal()->objectName(), designer);
        // Left without a save: the setup screen stays as it was, its edits kept.
        tap(shown.stack.topModal(), back);
        // The designer is a modal above the screen, so the screen being on top again means the
        // designer has closed. The cast is there because the comparison macro needs both sides to
        // have the same type.
        QTRY_COMPARE(shown.stack.topModal(), static_cast<ModalDialog*>(shown.screen.data()));
        QCOMPARE(named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintLogo"))->isChecked(), logo);
    }

    // A designer that answers true has saved: the receipt card shows the new layout, the ticket
    // switches follow the flags the kitchen designer's save set.
    void designerSaveRedrawsTheScreen()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        state.settings().orderTicketPrintLogo = true;
        state.settings().printOrderWaitingNumber = false;
        Opened shown(state);
        QVERIFY(named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintLogo"))->isChecked());
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));

        tapInView(shown.screen, QStringLiteral("editKitchenLayout"));
        QCoreApplication::processEvents();
        // The test plays the designer's part: it changes the settings as a save would and then
        // closes the dialog with true. The screen must reload on that answer, because it keeps its
        // own copy of the switches.
        state.settings().orderTicketPrintLogo = false;
        state.settings().printOrderWaitingNumber = true;
        shown.stack.topModal()->done(true);
        QTRY_VERIFY(named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));
        QVERIFY(!named<QAbstractButton>(shown.screen, QStringLiteral("ticketPrintLogo"))->isChecked());

        // The lookup starts afresh because the first answer has already redrawn the screen. The
        // same steps are then repeated for the receipt, whose result is seen in the summary line.
        tapInView(shown.screen, QStringLiteral("editReceiptLayout"));
        QCoreApplication::processEvents();
        ReceiptTemplateConfig receipt = ReceiptTemplateConfig::standard();
        state.settings().receiptTemplate = receipt;
        shown.stack.topModal()->done(true);
        QTRY_COMPARE(named<QLabel>(shown.screen, QStringLiteral("receiptLayoutSummary"))->text(),
                     QStringLiteral("Preset: ") + receipt.presetName.toUpper() + QStringLiteral(" \u2022 Bar: ")
                         + receipt.headerBarStyle.text());
    }

    void savedSalesHistoryLayoutRedrawsItsCard()
    {
        FakeHost host;
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        fillStore(state);
        Opened shown(state);
        tapInView(shown.screen, QStringLiteral("editSalesHistoryLayout"));
        QCoreApplication::processEvents();
        QWidget* designer = shown.stack.topModal();
        QCOMPARE(designer->objectName(), QStringLiteral("salesHistoryTemplateDesigner"));
        // Unlike the test above, this one uses the real designer from end to end: the preset
        // button, its own Save, and the answer that makes the screen redraw its card.
        named<QAbstractButton>(designer, QStringLiteral("salesHistoryPreset_full"))->click();
        tap(designer, QStringLiteral("salesHistoryDesignerSave"));
        QTRY_COMPARE(shown.stack.topModal(), static_cast<ModalDialog*>(shown.screen.data()));
        QTRY_COMPARE(named<QLabel>(shown.screen, QStringLiteral("salesHistoryLayoutSummary"))->text(),
                     QStringLiteral("Preset: FULL \u2022 Items: ON \u2022 Invoices: ON"));
        QCOMPARE(state.settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::full());
    }

    void backDropsTheEdits()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        const QList<PrinterLocationConfig> before = state.settings().printerLocationConfigs;
        Opened shown(state);
        // None is the strongest edit to the kitchen, as it would take away its network kind. After
        // Back the settings must equal the copy taken before, and no toast may appear.
        choose(shown.screen, QStringLiteral("connectionType0"), QStringLiteral("None"));
        tap(shown.screen, QStringLiteral("printerConfigBack"));
        QTRY_VERIFY(!shown.screen);
        QCOMPARE(state.settings().printerLocationConfigs, before);
        QVERIFY(toastTexts().isEmpty());
    }

    void testPrintOnTheEditedLocation()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        Opened shown(state);

        // An empty address: the notice, and nothing is sent.
        type(shown.screen, QStringLiteral("ipAddress0"), QStringLiteral("  "));
        tapInView(shown.screen, QStringLiteral("testPrint0"));
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("ip_address_required"))});
        QVERIFY(host.calls.isEmpty());

        // The cashier's built-in printer, unsaved kind included.
        clearToasts();
        choose(shown.screen, QStringLiteral("connectionType2"), QStringLiteral("Built-In POS 80mm"));
        tapInView(shown.screen, QStringLiteral("testPrint2"));
        // The print finishes later, so the toast is waited for. It names the location, because
        // several cards have the same button.
        QTRY_COMPARE(
            toastTexts(),
            QStringList{::tr(QStringLiteral("test_print_sent_success")) + QStringLiteral(" (Cashier Printer)")});
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(host.calls[0].method, QStringLiteral("printUsbSerial"));
        // fillStore sets no port for the cashier; COM3 is the one port that FakeHost reports.
        QCOMPARE(host.calls[0].arguments.toMap().value(QStringLiteral("port")).toString(), QStringLiteral("COM3"));
        QVERIFY(named<QAbstractButton>(shown.screen, QStringLiteral("testPrint2"))->isEnabled());
        // The cashier is card 2 on the screen but index 1 in the settings. Its stored kind is
        // still the 58 mm one, although the test print went out with the unsaved 80 mm choice.
        QVERIFY(state.settings().printerLocationConfigs[1].connectionType == PrinterKind::builtIn58mm);
    }

    void waitingNumberReset()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        state.settings().printOrderWaitingNumber = true;
        // Two numbers are drawn before the screen opens, so the box has to read the counter's
        // current value, 002. It shows the last number given out, not the next one.
        QCOMPARE(awaitTask(state.tables().getNextWaitingNumber()), QStringLiteral("001"));
        QCOMPARE(awaitTask(state.tables().getNextWaitingNumber()), QStringLiteral("002"));
        Opened shown(state);
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("waitingNumberText"))->text(),
                 QStringLiteral("Waiting Number: 002"));
        tapInView(shown.screen, QStringLiteral("resetWaitingNumber"));
        // The reset runs asynchronously and the text changes when it is done: the box goes back to
        // 001, the same text as when no number was ever issued.
        QTRY_COMPARE(named<QLabel>(shown.screen, QStringLiteral("waitingNumberText"))->text(),
                     QStringLiteral("Waiting Number: 001"));
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("waiting_number_reset_success"))});
    }

    void logViewerFollowsTheLog()
    {
        FakeHost host;
        PosState state;
        fillStore(state);
        Opened shown(state);
        tap(shown.screen, QStringLiteral("printerConfigLogs"));
        // Searched from the stack and not from the screen, because the dialog is a layer of its
        // own above it.
        auto* dialog = named<QWidget>(&shown.stack, QStringLiteral("printerLogDialog"));
        QVERIFY(dialog);
        QVERIFY(named<QLabel>(dialog, QStringLiteral("printerLogsEmpty")));

        // Both entries are written while the dialog is already open, so it has to follow the log
        // live. The newest comes first: the error, written second, becomes entry 0.
        LogService::info(QStringLiteral("first"));
        LogService::error(QStringLiteral("Printer unreachable"), QStringLiteral("connection refused"));
        QCoreApplication::processEvents();
        auto* newest = named<QWidget>(dialog, QStringLiteral("printerLogEntry0"));
        QVERIFY(newest);
        // Details are created only when an entry is clicked, so the label must be missing here and
        // present after the click.
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("printerLogDetails0")));
        QTest::mouseClick(newest, Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* details = named<QLabel>(dialog, QStringLiteral("printerLogDetails0"));
        QVERIFY(details && details->text() == QStringLiteral("connection refused"));

        tap(dialog, QStringLiteral("printerLogsClear"));
        QCoreApplication::processEvents();
        QVERIFY(named<QLabel>(dialog, QStringLiteral("printerLogsEmpty")));
        tap(dialog, QStringLiteral("printerLogsClose"));
        QTRY_VERIFY(!named<QWidget>(&shown.stack, QStringLiteral("printerLogDialog")));
        QVERIFY(shown.screen);
    }

    // The rows show the rule for a stored device. If the host lists it, nothing is added; if not,
    // as with COM9, it goes at the end under its own value, so the setting is not lost. With
    // nothing listed and nothing stored, a single notice with an empty value remains.
    void deviceChoices_data()
    {
        QTest::addColumn<QList<PrinterPortEntry>>("listed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("values");
        const QList<PrinterPortEntry> two{{QStringLiteral("[Printer] Bar"), QStringLiteral("Bar")},
                                          {QStringLiteral("[Serial] COM3"), QStringLiteral("COM3")}};
        QTest::newRow("stored is listed")
            << two << "COM3" << QStringList{"[Printer] Bar", "[Serial] COM3"} << QStringList{"Bar", "COM3"};
        QTest::newRow("stored no longer reported")
            << two << "COM9" << QStringList{"[Printer] Bar", "[Serial] COM3", "COM9"}
            << QStringList{"Bar", "COM3", "COM9"};
        QTest::newRow("nothing at all") << QList<PrinterPortEntry>{} << ""
                                        << QStringList{::tr(QStringLiteral("no_devices_detected"))} << QStringList{""};
        QTest::newRow("only the stored one")
            << QList<PrinterPortEntry>{} << "COM2" << QStringList{"COM2"} << QStringList{"COM2"};
    }

    void deviceChoices()
    {
        QFETCH(QList<PrinterPortEntry>, listed);
        QFETCH(QString, stored);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, values);
        QStringList shownTexts, shownValues;
        // A static call, so neither a screen nor a host is needed. The last argument is a text
        // key; its translation is what the user sees when there is no device at all.
        for (const auto& choice :
             PrinterConfigScreen::deviceChoices(listed, stored, QStringLiteral("no_devices_detected"))) {
            shownTexts << choice.text;
            shownValues << choice.value;
        }
        QCOMPARE(shownTexts, texts);
        QCOMPARE(shownValues, values);
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder).
    void look_data() { addLookRows(QSize(600, 960)); }

    void look()
    {
        // Without the folder variable the row is skipped, not failed, so ordinary test runs make
        // no pictures.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // Kept as a named variable, so it lives until the end of the test; its tag ends each
        // picture's file name and keeps the rows apart.
        const LookRow row(language, dark, size);
        FakeHost host;
        PosState state;
        fillStore(state, language);
        state.settings().isDarkMode = dark;
        state.settings().printOrderWaitingNumber = true;
        PrinterLocationConfig label = location(QStringLiteral("Label Printer"), QStringLiteral("USB/SERIAL"));
        label.usbSerialPort = QStringLiteral("COM3");
        state.settings().printerLocationConfigs.append(label);
        // A new location needs an entry in both lists: the name brings the card, the config gives
        // it its kind.
        state.settings().printerLocations << QStringLiteral("Bar");
        PrinterLocationConfig bar = location(QStringLiteral("Bar"), QStringLiteral("Bluetooth Printer 58mm"));
        state.settings().printerLocationConfigs.append(bar);
        Opened shown(state, size);
        // 70000 is above the highest port, 65535, so the first picture also shows the refusal text
        // under the field.
        type(shown.screen, QStringLiteral("port0"), QStringLiteral("70000"));
        saveScreenshot(&shown.stack, QStringLiteral("printer-routing-top-") + row.tag);
        named<QScrollArea>(shown.screen, QStringLiteral("printerConfigScroll"))
            ->ensureWidgetVisible(named<QWidget>(shown.screen, QStringLiteral("salesHistoryLayoutCard")));
        saveScreenshot(&shown.stack, QStringLiteral("printer-routing-layouts-") + row.tag);
        auto* scroll = named<QAbstractScrollArea>(shown.screen, QStringLiteral("printerConfigScroll"));
        // Half of the scroll bar's maximum, so the picture shows the middle of the page however
        // long the translated texts make it.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        saveScreenshot(&shown.stack, QStringLiteral("printer-routing-middle-") + row.tag);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saveScreenshot(&shown.stack, QStringLiteral("printer-routing-end-") + row.tag);

        LogService::info(QStringLiteral("Connecting to Network Printer: 192.168.1.60:9101"));
        LogService::warn(QStringLiteral("Test print failed: Unknown connection type 'None'"));
        // Logged last, so it is entry 0 in the viewer. It is also the one entry given details,
        // which the click below opens before the picture is taken.
        LogService::error(QStringLiteral("Network print failed"),
                          QStringLiteral("Connection refused (192.168.1.60:9101)"));
        tap(shown.screen, QStringLiteral("printerConfigLogs"));
        auto* dialog = named<QWidget>(&shown.stack, QStringLiteral("printerLogDialog"));
        QTest::mouseClick(named<QWidget>(dialog, QStringLiteral("printerLogEntry0")), Qt::LeftButton);
        saveScreenshot(&shown.stack, QStringLiteral("printer-logs-") + row.tag);
    }
};

KIRRALO_TEST_MAIN(TestPrinterConfigScreen)
} // namespace test_printer_config_screen
#include "test_printer_config_screen.moc"
