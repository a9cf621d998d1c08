/*
 * Drives the kitchen ticket designer through real widgets and checks three things after each step:
 * the working record, what the controls show, and what reaches the settings, the preference store
 * or the printer channel. A test fills a PosState first and then builds Opened, because the screen
 * takes its record from the settings as it opens. Presses and keystrokes change only the screen's
 * working copy, and Save is the step that carries it back. Print tests put HeldHost in front of
 * the printer channel, so the answer to a job comes at a moment the test picks.
 */
#include "channel_names.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "messenger.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/designer_frame.h"
#include "screens/designers/kitchen_order_template_designer_screen.h"
#include "shell/host_link.h"
#include "standard_codec.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// Lets the record travel through QTest::addColumn and QFETCH as a typed column. The macro
// specialises a Qt template, so it has to stand at global scope, before the namespace opens.
Q_DECLARE_METATYPE(KitchenOrderTemplateConfig)

namespace test_kitchen_designer {

// The kitchen ticket designer as a manager uses it: the working copy that every control edits
// (and marks "custom"), presets, what the controls show for any record, the two widths, Save that
// closes only after the store wrote, and test prints of the layout on the screen.
namespace {
using K = KitchenOrderTemplateConfig;

// The host: records the print calls and answers each one only when the test says so.
struct HeldHost {
    // Each printer message adds one entry to both lists. Answering removes the entry from pending
    // but not from calls, so after one answered and one open print there are two calls and one
    // pending reply.
    LocalMessenger messenger;
    QList<MethodCall> calls;
    QList<Messenger::Reply> pending;
    HeldHost()
    {
        // The handler captures this, so the object has to stay where it was built for as long as
        // the messenger can call it.
        messenger.setHandler(QString::fromLatin1(ChannelNames::printer),
                             [this](const QByteArray& message, const Messenger::Reply& reply) {
                                 calls.append(StandardCodec::decodeMethodCall(message));
                                 pending.append(reply);
                             });
        HostLink::setMessenger(&messenger);
    }
    // Unhooks the messenger before the member itself is destroyed, so HostLink is not left with a
    // dangling pointer. Tests declare the host ahead of PosState and Opened, which makes it the
    // last of them to go.
    ~HeldHost() { HostLink::setMessenger(nullptr); }
    // Replies to the oldest open call. Both outcomes travel in a success envelope: false means the
    // host handled the call and reports that nothing was printed, which is not the same as a
    // channel error. A reply must be pending, since takeFirst on an empty list is not allowed.
    void answer(bool printed) { pending.takeFirst()(StandardCodec::encodeSuccessEnvelope(printed)); }
    // Takes the raw job out of the arguments of the call with that index, counted from the first
    // call of the test. The index is not a position in pending, so answered calls stay readable.
    QByteArray bytes(int call) const
    {
        return calls.at(call).arguments.toMap().value(QStringLiteral("bytes")).toByteArray();
    }
};

// One kitchen station on a serial printer, reached through the host.
void printOnSerialKitchen(PosState& state)
{
    // The same name goes into the list of locations and into the configuration. With a serial port
    // set, the test print arrives at the host as printUsbSerial, which
    // testPrintUsesTheLayoutOfThePress checks.
    PrinterLocationConfig kitchen;
    kitchen.locationName = QStringLiteral("Kitchen");
    kitchen.connectionType = PrinterKind::builtIn80mm;
    kitchen.usbSerialPort = QStringLiteral("COM3");
    state.settings().printerLocations = {QStringLiteral("Kitchen")};
    state.settings().printerLocationConfigs = {kitchen};
}

// Looks at the last three bytes only, so the command counts just when it closes the job. The same
// bytes earlier in the job do not make this true.
bool cuts(const QByteArray& job) { return job.endsWith(QByteArray("\x1D\x56\x30", 3)); }

// The screen over a page in a window of `size`, opened from its drawer row or directly (to see
// its result).
struct Opened {
    // Leaves the screen open with its coroutine held in one of the two optionals. Settings have to
    // be filled in before this runs. The default size is wide enough for two panes, as the switch
    // comes at 840 px.
    explicit Opened(PosState& state, QSize size = {1366, 768}, bool fromDrawer = false)
    {
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        if (fromDrawer) {
            // The entry is registered before it is looked up, because the next line dereferences
            // the result of the lookup.
            KitchenOrderTemplateDesignerScreen::registerDrawerEntry();
            drawerTask.emplace(DrawerMenu::entry(QStringLiteral("drawerKitchenDesigner"))->open(page, state));
        } else {
            // Only this way gives a Task<bool>, whose value tells whether the record was saved.
            // The drawer row gives a Task<void>, so a test that wants the result must open
            // directly.
            task.emplace(KitchenOrderTemplateDesignerScreen::open(page, state));
        }
        // Gives queued events a chance to run before the screen is looked up by its object name.
        QCoreApplication::processEvents();
        screen = named<KitchenOrderTemplateDesignerScreen>(&stack, QStringLiteral("kitchenTemplateDesigner"));
    }
    const K& config() const { return screen->config(); }
    LayerStack stack;
    QWidget* page = nullptr;
    std::optional<QCoro::Task<bool>> task;
    std::optional<QCoro::Task<void>> drawerTask;
    // Turns null by itself when the screen is destroyed. Tests wait on that with
    // QTRY_VERIFY(!open.screen) to learn that it has closed, and must not call config()
    // afterwards.
    QPointer<KitchenOrderTemplateDesignerScreen> screen;
};

// Presses a control of the option column once it is scrolled into view (the column's kinetic
// scroller holds synthetic presses back; the click is a tap it let through).
void press(QWidget* screen, const QString& name)
{
    auto* scroll = named<QScrollArea>(screen, QStringLiteral("kitchenDesignerOptions"));
    auto* button = named<QAbstractButton>(screen, name);
    QVERIFY2(scroll && button, qPrintable(name));
    scroll->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
    button->click();
}

// A control that is not found counts as unchecked, so a negative check with this helper also
// passes for a misspelt name.
bool checked(QWidget* screen, const QString& name)
{
    auto* button = named<QAbstractButton>(screen, name);
    return button && button->isChecked();
}

const QStringList presetButtons{QStringLiteral("kitchenPreset_photo_style"), QStringLiteral("kitchenPreset_standard"),
                                QStringLiteral("kitchenPreset_compact_58mm")};

// Collects names in the order of presetButtons. Comparing with a list of one name therefore proves
// two things at once: that preset is marked, and the other two are not. An empty list is what a
// custom record gives.
QStringList markedPresets(QWidget* screen)
{
    QStringList marked;
    for (const QString& name : presetButtons)
        if (checked(screen, name))
            marked << name;
    return marked;
}

// Everything the option column shows, one line per control, to compare two moments.
QStringList shown(QWidget* screen)
{
    QStringList lines;
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(QLatin1String("kitchen")) && button->isCheckable())
            lines << button->objectName() + (button->isChecked() ? QStringLiteral(" on") : QStringLiteral(" off"))
                    + (button->isVisibleTo(screen) ? QString() : QStringLiteral(" hidden"));
    for (QLineEdit* field : screen->findChildren<QLineEdit*>())
        if (field->objectName().startsWith(QLatin1String("kitchen")))
            lines << field->objectName() + QStringLiteral(" = ") + field->text();
    lines << named<QPlainTextEdit>(screen, QStringLiteral("kitchenFooterNotes"))->toPlainText();
    lines << named<QComboBox>(screen, QStringLiteral("kitchenOrderTimeFormat"))->currentText();
    lines << named<QLabel>(screen, QStringLiteral("kitchenItemFontSizeLine"))->text();
    return lines;
}

// Takes the record by value, so the caller's copy keeps its preset name. The result is what one
// edit that changes no other field should leave behind.
K withCustom(K record)
{
    record.presetName = QStringLiteral("custom");
    return record;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it supplies the rows for the slot of the same name, which then runs once
// for each row.
class TestKitchenDesigner : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale so that results do not depend on the regional settings of the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }
    // Runs before each test function and each data row. Tests compare the whole list of toasts, so
    // one left over from an earlier test would break them.
    void init() { clearToasts(); }

    // Opens through the drawer entry, so the route a user takes is covered too. Restore is tapped
    // before any edit, where it has to leave both the controls and the record unchanged.
    void opensOnTheStoresRecordAndRestoresItsPreset()
    {
        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        state.settings().kitchenOrderTemplate = K::photoStyle();
        Opened open(state, {1366, 768}, true);
        QVERIFY(open.screen);
        QCOMPARE(markedPresets(open.screen), QStringList{QStringLiteral("kitchenPreset_photo_style")});
        QCOMPARE(open.config(), K::photoStyle());
        const QStringList before = shown(open.screen);
        QVERIFY(before.contains(QStringLiteral("kitchenQueueSize84 on")));
        tap(open.screen, QStringLiteral("kitchenDesignerRestore"));
        QCOMPARE(shown(open.screen), before);
        QCOMPARE(open.config(), K::photoStyle());

        // The drawer row asks for the settings right; the back control leaves the store as it was.
        const auto entry = DrawerMenu::entry(QStringLiteral("drawerKitchenDesigner"));
        QCOMPARE(entry->rank, int(DrawerMenu::kitchenDesigner));
        QCOMPARE(entry->textKey, QStringLiteral("kitchen_template_designer"));
        QCOMPARE(entry->permission, QStringLiteral("manage_settings"));
        // Makes an edit first, so that leaving has something to discard. Without it the comparison
        // with the stored record below would prove nothing.
        press(open.screen, QStringLiteral("kitchenShowTableInfo"));
        tap(open.screen, QStringLiteral("kitchenDesignerBack"));
        QTRY_VERIFY(!open.screen);
        QCOMPARE(state.settings().kitchenOrderTemplate, K::photoStyle());
        QVERIFY(toastTexts().isEmpty());
    }

    void everyEditMakesTheRecordCustom()
    {
        PosState state;
        // Starts from a different preset than the one pressed next, so the press on standard has a
        // visible effect.
        state.settings().kitchenOrderTemplate = K::compact58mm();
        Opened open(state);
        press(open.screen, QStringLiteral("kitchenPreset_standard"));
        QCOMPARE(open.config(), K::standard());
        QCOMPARE(markedPresets(open.screen), QStringList{QStringLiteral("kitchenPreset_standard")});

        // One press flips a switch that standard has on. The record differs from the preset in two
        // fields then: the flag itself and the preset name.
        press(open.screen, QStringLiteral("kitchenShowTableInfo"));
        K expected = withCustom(K::standard());
        expected.showTableInfo = false;
        QCOMPARE(open.config(), expected);
        QVERIFY(markedPresets(open.screen).isEmpty());
        QVERIFY(!checked(open.screen, QStringLiteral("kitchenShowTableInfo")));

        // A tap on the preset marked already applies it again; a tap on the chip chosen already is
        // an edit all the same.
        press(open.screen, QStringLiteral("kitchenPreset_standard"));
        QCOMPARE(open.config(), K::standard());
        QVERIFY(checked(open.screen, QStringLiteral("kitchenDivider_dashed")));
        // The dashed divider is already chosen, so the only field that changes is the preset name.
        // The chip must also stay checked: a second tap does not switch it off.
        press(open.screen, QStringLiteral("kitchenDivider_dashed"));
        QCOMPARE(open.config(), withCustom(K::standard()));
        QVERIFY(checked(open.screen, QStringLiteral("kitchenDivider_dashed")));
        QVERIFY(!checked(open.screen, QStringLiteral("kitchenDivider_dotted")));
        QVERIFY(markedPresets(open.screen).isEmpty());

        // The same for an option tile, and each control writes its own field.
        press(open.screen, QStringLiteral("kitchenItemFormat_name_first"));
        QVERIFY(checked(open.screen, QStringLiteral("kitchenItemFormat_name_first")));
        QCOMPARE(open.config(), withCustom(K::standard()));
        press(open.screen, QStringLiteral("kitchenItemFormat_qty_first"));
        press(open.screen, QStringLiteral("kitchenQueueAlign_right"));
        press(open.screen, QStringLiteral("kitchenItemSize32"));
        press(open.screen, QStringLiteral("kitchenPaper_58mm"));
        press(open.screen, QStringLiteral("kitchenAutoCut"));
        press(open.screen, QStringLiteral("kitchenShowCustomerInfo"));
        // Built from the preset again, with one assignment for each of the six presses above.
        // Comparing whole records also catches a control that writes to a field other than its
        // own.
        expected = withCustom(K::standard());
        expected.itemFormat = KitchenItemFormat::qtyFirst;
        expected.queueNumberAlignment = LayoutAlignment::right;
        expected.itemFontSize = 32.0;
        expected.paperWidth = PaperWidth::mm58;
        expected.autoCut = false;
        expected.showCustomerInfo = true;
        QCOMPARE(open.config(), expected);
        QVERIFY(!checked(open.screen, QStringLiteral("kitchenItemFormat_name_first")));
        QVERIFY(checked(open.screen, QStringLiteral("kitchenPaper_58mm")));
        QVERIFY(!checked(open.screen, QStringLiteral("kitchenPaper_auto")));
        // The caption follows the edit: standard starts at 26px, and the press on the 32 chip
        // makes it 32px.
        QCOMPARE(named<QLabel>(open.screen, QStringLiteral("kitchenItemFontSizeLine"))->text(),
                 QStringLiteral("Item Font Size: 32px"));
    }

    // Sizes are compared as real numbers: a size no chip offers selects none.
    void chipsFollowTheSizes_data()
    {
        QTest::addColumn<K>("record");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("line");
        QTest::newRow("photo_style") << K::photoStyle()
                                     << QStringList{QStringLiteral("kitchenQueueSize84"),
                                                    QStringLiteral("kitchenItemSize28")}
                                     << QStringLiteral("Item Font Size: 28px");
        // No queue number chip is listed here, since the size of this preset is not one the chips
        // offer. For compact_58mm it is the item size, 24, that has no chip.
        QTest::newRow("standard") << K::standard() << QStringList{QStringLiteral("kitchenItemSize26")}
                                  << QStringLiteral("Item Font Size: 26px");
        QTest::newRow("compact_58mm") << K::compact58mm() << QStringList{QStringLiteral("kitchenQueueSize60")}
                                      << QStringLiteral("Item Font Size: 24px");
        // 28.5 lies next to the 28 chip without selecting it, while the caption shows 28px with
        // the fraction gone. Designated initialisers have to follow the order in which the fields
        // are declared, so a new one cannot be added at just any place.
        K odd = K::photoStyle().copyWith({.itemFontSize = 28.5, .queueNumberFontSize = 96.0});
        QTest::newRow("28.5") << odd << QStringList{QStringLiteral("kitchenQueueSize96")}
                              << QStringLiteral("Item Font Size: 28px");
    }

    void chipsFollowTheSizes()
    {
        QFETCH(K, record);
        QFETCH(QStringList, chosen);
        QFETCH(QString, line);
        // The rows list chips in reading order and findChildren goes by the widget tree, so both
        // sides are sorted before they are compared.
        chosen.sort();
        PosState state;
        state.settings().kitchenOrderTemplate = record;
        Opened open(state);
        QStringList on;
        // Picks up the chips of both size groups by the word Size in their names. A new checkable
        // button with that word in its name would be counted as well.
        for (QAbstractButton* chip : open.screen->findChildren<QAbstractButton*>())
            if (chip->objectName().contains(QLatin1String("Size")) && chip->isChecked())
                on << chip->objectName();
        on.sort();
        QCOMPARE(on, chosen);
        QCOMPARE(named<QLabel>(open.screen, QStringLiteral("kitchenItemFontSizeLine"))->text(), line);
        // Showing a record must not round it or make it custom: with the odd row the working copy
        // still holds 28.5 although the caption says 28px.
        QCOMPARE(open.config(), record);
    }

    // A stored format outside the list leaves the box without a selection, index -1 and not 0.
    // Falling back to the first entry would show the manager a format that the record does not
    // have.
    void unknownTimeFormatShowsNoEntry()
    {
        PosState state;
        const K stored = K::photoStyle().copyWith({.orderTimeFormat = QStringLiteral("HH:mm:ss")});
        state.settings().kitchenOrderTemplate = stored;
        Opened open(state);
        auto* list = named<QComboBox>(open.screen, QStringLiteral("kitchenOrderTimeFormat"));
        QCOMPARE(list->currentIndex(), -1);
        QVERIFY(list->currentText().isEmpty());
        QCOMPARE(list->count(), 4);
        QCOMPARE(open.config(), stored);
        // Another edit keeps the unknown format too.
        press(open.screen, QStringLiteral("kitchenShowOrderNumber"));
        QCOMPARE(open.config().orderTimeFormat, QStringLiteral("HH:mm:ss"));
        QCOMPARE(list->currentIndex(), -1);

        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user.
        // The test emits it by hand to stand in for a pick of the last of the four entries.
        list->setCurrentIndex(3);
        emit list->activated(3);
        QCOMPARE(list->currentText(), QStringLiteral("09:18AM (Time Only)"));
        QCOMPARE(open.config().orderTimeFormat, QStringLiteral("hh:mma"));
        QCOMPARE(open.config().presetName, QStringLiteral("custom"));
    }

    void everyKeystrokeIsAnEdit()
    {
        PosState state;
        state.settings().kitchenOrderTemplate = K::photoStyle();
        Opened open(state);
        auto* prefix = named<QLineEdit>(open.screen, QStringLiteral("kitchenQueuePrefix"));
        QVERIFY(prefix->isVisible());
        QCOMPARE(prefix->text(), QString());
        prefix->setFocus();
        QString typed;
        // Checks the record after each key and not just at the end: the prefix has to read "N",
        // then "No", then "No:". An edit taken over only when the field loses focus would fail on
        // the first key.
        for (const char key : {'N', 'o', ':'}) {
            QTest::keyClick(prefix, key);
            typed += QLatin1Char(key);
            QCOMPARE(open.config(),
                     K::photoStyle().copyWith({.presetName = QStringLiteral("custom"), .queueNumberPrefix = typed}));
        }
        QVERIFY(markedPresets(open.screen).isEmpty());
        // Deleting the text brings the prefix back to the empty value of the preset, yet the
        // record stays custom. The name records that an edit took place, not whether the fields
        // differ.
        prefix->selectAll();
        QTest::keyClick(prefix, Qt::Key_Backspace);
        QCOMPARE(open.config(),
                 K::photoStyle().copyWith({.presetName = QStringLiteral("custom"), .queueNumberPrefix = QString()}));

        // Texts are kept as typed, blanks included, in every field.
        auto* title = named<QLineEdit>(open.screen, QStringLiteral("kitchenOrderByLabel"));
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral(" By : "));
        QCOMPARE(open.config().orderByLabel, QStringLiteral(" By : "));
        auto* footer = named<QPlainTextEdit>(open.screen, QStringLiteral("kitchenFooterNotes"));
        footer->setFocus();
        QTest::keyClicks(footer, QStringLiteral("Check"));
        // Return puts a line break into the footer, and the record keeps it as \n.
        QTest::keyClick(footer, Qt::Key_Return);
        QTest::keyClicks(footer, QStringLiteral("twice"));
        QCOMPARE(open.config().customFooterText, QStringLiteral("Check\ntwice"));
        QCOMPARE(open.config().presetName, QStringLiteral("custom"));
    }

    void presetReplacesTheTypedTexts()
    {
        PosState state;
        // All fields but two are those of standard, and still no preset is marked: the mark goes
        // by the preset name and not by comparing fields.
        const K stored = K::standard().copyWith(
            {.customFooterText = QStringLiteral("Old note"), .presetName = QStringLiteral("custom")});
        state.settings().kitchenOrderTemplate = stored;
        Opened open(state);
        auto* footer = named<QPlainTextEdit>(open.screen, QStringLiteral("kitchenFooterNotes"));
        QCOMPARE(footer->toPlainText(), QStringLiteral("Old note"));
        QVERIFY(markedPresets(open.screen).isEmpty());
        footer->setFocus();
        // Moves to the end so the typed text is appended. The result must be "Old note + more",
        // with the new text after the old.
        footer->moveCursor(QTextCursor::End);
        QTest::keyClicks(footer, QStringLiteral(" + more"));
        QCOMPARE(open.config().customFooterText, QStringLiteral("Old note + more"));

        // The text fields have to be refilled along with the record. If they kept the old words,
        // the next keystroke would write those back over the preset's texts.
        press(open.screen, QStringLiteral("kitchenPreset_compact_58mm"));
        QCOMPARE(open.config(), K::compact58mm());
        QCOMPARE(footer->toPlainText(), K::compact58mm().customFooterText);
        QCOMPARE(named<QLineEdit>(open.screen, QStringLiteral("kitchenQueuePrefix"))->text(), QStringLiteral("#"));
        QCOMPARE(named<QLineEdit>(open.screen, QStringLiteral("kitchenTicketTitle"))->text(), QStringLiteral("ORDER"));
        QCOMPARE(named<QLineEdit>(open.screen, QStringLiteral("kitchenOrderTimeLabel"))->text(),
                 QStringLiteral("Time: "));
        QCOMPARE(named<QLineEdit>(open.screen, QStringLiteral("kitchenOrderByLabel"))->text(),
                 QStringLiteral("By  : "));
        QCOMPARE(named<QComboBox>(open.screen, QStringLiteral("kitchenOrderTimeFormat"))->currentText(),
                 QStringLiteral("09:18AM (Time Only)"));
        QCOMPARE(markedPresets(open.screen), QStringList{QStringLiteral("kitchenPreset_compact_58mm")});
    }

    // Each row pairs a switch with the widget it hides. Two of the switches hide a whole group,
    // the other two hide a single text field.
    void hiddenControlsKeepTheirValues_data()
    {
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("group");
        QTest::newRow("waiting number") << QStringLiteral("kitchenShowQueueNumber")
                                        << QStringLiteral("kitchenQueueOptions");
        QTest::newRow("order time") << QStringLiteral("kitchenShowOrderTime")
                                    << QStringLiteral("kitchenOrderTimeOptions");
        QTest::newRow("ticket title") << QStringLiteral("kitchenShowTicketTitle")
                                      << QStringLiteral("kitchenTicketTitle");
        QTest::newRow("order by") << QStringLiteral("kitchenShowOrderBy") << QStringLiteral("kitchenOrderByLabel");
    }

    void hiddenControlsKeepTheirValues()
    {
        QFETCH(QString, toggle);
        QFETCH(QString, group);
        PosState state;
        // Turns the ticket title on so that all four switches start on. The first press in each
        // row then hides something.
        state.settings().kitchenOrderTemplate = K::standard().copyWith({.showTicketTitle = true});
        Opened open(state);
        // These edits come before the snapshots for a reason: the record is custom by then, so
        // pressing a switch twice can bring it back to an equal record. They also give the hidden
        // controls values that differ from the preset.
        press(open.screen, QStringLiteral("kitchenQueueSize96"));
        press(open.screen, QStringLiteral("kitchenQueueAlign_left"));
        auto* prefix = named<QLineEdit>(open.screen, QStringLiteral("kitchenQueuePrefix"));
        prefix->selectAll();
        QTest::keyClicks(prefix, QStringLiteral("No."));
        const QStringList before = shown(open.screen);
        const K edited = open.config();

        press(open.screen, toggle);
        QVERIFY(!named<QWidget>(open.screen, group)->isVisibleTo(open.screen));
        K expected = edited;
        // Each flag is false only in the row whose switch was pressed. For "kitchenShowOrderBy"
        // the first three stay true and showOrderBy becomes false.
        expected.showQueueNumber = toggle != QLatin1String("kitchenShowQueueNumber");
        expected.showOrderTime = toggle != QLatin1String("kitchenShowOrderTime");
        expected.showTicketTitle = toggle != QLatin1String("kitchenShowTicketTitle");
        expected.showOrderBy = toggle != QLatin1String("kitchenShowOrderBy");
        QCOMPARE(open.config(), expected);

        press(open.screen, toggle);
        QVERIFY(named<QWidget>(open.screen, group)->isVisibleTo(open.screen));
        QCOMPARE(open.config(), edited);
        QCOMPARE(shown(open.screen), before);
        QVERIFY(checked(open.screen, QStringLiteral("kitchenQueueSize96")));
        QCOMPARE(prefix->text(), QStringLiteral("No."));
    }

    // Two panes from 840 px, tabs below; the working copy and the chosen tab stay across.
    void widthChoosesPanesOrTabs()
    {
        PosState state;
        state.settings().kitchenOrderTemplate = K::photoStyle();
        // 839 is the widest window that still has tabs and 840 the narrowest with two panes, so
        // the test crosses the limit by a single pixel each way.
        Opened open(state, {839, 768});
        auto* frame = named<DesignerFrame>(open.screen, QStringLiteral("kitchenDesignerFrame"));
        QVERIFY(!frame->isTwoPane());
        QVERIFY(named<QWidget>(open.screen, QStringLiteral("kitchenDesignerTabs"))->isVisible());
        // The cards are on the tab that opens first, so the switch can be pressed before going to
        // the preview, which is tab 1.
        press(open.screen, QStringLiteral("kitchenShowStoreLogo"));
        tap(open.screen, QStringLiteral("kitchenDesignerTabPreview"));
        QCOMPARE(frame->currentTab(), 1);
        QVERIFY(named<QWidget>(open.screen, QStringLiteral("kitchenThermalPreview"))->isVisible());
        const K edited = open.config();

        open.stack.resize(840, 768);
        QCoreApplication::processEvents();
        QVERIFY(frame->isTwoPane());
        QVERIFY(named<QWidget>(open.screen, QStringLiteral("kitchenDesignerCards"))->isVisible());
        QVERIFY(named<QWidget>(open.screen, QStringLiteral("kitchenThermalPreview"))->isVisible());
        QCOMPARE(open.config(), edited);
        QVERIFY(checked(open.screen, QStringLiteral("kitchenShowStoreLogo")));

        // Back in the narrow layout the preview tab must be current again, so the frame has to
        // remember the choice while both panes are on show.
        open.stack.resize(839, 768);
        QCoreApplication::processEvents();
        QVERIFY(!frame->isTwoPane());
        QCOMPARE(frame->currentTab(), 1);
        QCOMPARE(open.config(), edited);
    }

    // Another language or theme draws the cards again from the working copy.
    void redrawKeepsTheWorkingCopy()
    {
        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        state.settings().kitchenOrderTemplate = K::standard();
        Opened open(state);
        auto* prefix = named<QLineEdit>(open.screen, QStringLiteral("kitchenQueuePrefix"));
        prefix->selectAll();
        QTest::keyClicks(prefix, QStringLiteral("No."));
        // Leaves one typed text and one switched-off group in the working copy, so a redraw from
        // the stored record would be noticed.
        press(open.screen, QStringLiteral("kitchenShowOrderTime"));
        const K edited = open.config();
        const QStringList before = shown(open.screen);

        state.settings().setLanguage(QStringLiteral("kh"));
        state.settings().isDarkMode = true;
        // Changing the settings fields is followed by notify(), which tells the listeners of the
        // state to look again.
        state.notify();
        QCoreApplication::processEvents();
        // Exactly one set of cards may exist after the redraw. A second one would make every
        // lookup by object name ambiguous.
        QCOMPARE(open.screen->findChildren<QWidget*>(QStringLiteral("kitchenDesignerCards")).size(), 1);
        auto* header = named<QWidget>(open.screen, QStringLiteral("kitchenHeaderCard"));
        QCOMPARE(header->findChild<QLabel*>()->text(), ::tr(QStringLiteral("template_header_section")));
        QCOMPARE(shown(open.screen), before);
        QCOMPARE(open.config(), edited);
        // Presses a control of the redrawn cards to show that it is connected to the same working
        // copy. Order time goes back on, so only the prefix and the custom name still differ from
        // standard.
        press(open.screen, QStringLiteral("kitchenShowOrderTime"));
        QCOMPARE(open.config(), withCustom(K::standard().copyWith({.queueNumberPrefix = QStringLiteral("No.")})));
        // ::tr takes no PosState, so the language in force is not tied to the state of this test.
        // English is put back for the tests that follow.
        state.settings().setLanguage(QStringLiteral("en"));
    }

    void saveStoresTheRecordAndClosesWithTrue()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        // Starts the flag at false, the opposite of what the save has to produce, so the check
        // further down can tell that it was written.
        state.settings().orderTicketPrintLogo = false;
        state.settings().kitchenOrderTemplate = K::photoStyle();
        Opened open(state);
        press(open.screen, QStringLiteral("kitchenPreset_standard"));
        press(open.screen, QStringLiteral("kitchenShowStoreLogo"));
        press(open.screen, QStringLiteral("kitchenShowQueueNumber"));
        const K expected = withCustom(K::standard().copyWith({.showQueueNumber = false, .showStoreLogo = true}));
        QCOMPARE(open.config(), expected);
        tap(open.screen, QStringLiteral("kitchenDesignerSave"));
        // Waits for the screen to go before looking at the result, as saving and closing finish
        // through the event loop. The task is then moved out of the optional, so it can be awaited
        // only once per Opened.
        QTRY_VERIFY(!open.screen);
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("template_saved_success"))});
        QCOMPARE(awaitTask(std::move(*open.task)), true);

        QCOMPARE(state.settings().kitchenOrderTemplate, expected);
        // A second store on the same folder reads what was really written, independent of the
        // values held by the running state.
        PreferenceStore stored(dir.path());
        stored.open();
        // The record is saved under two keys, the plain one and the one with the branch suffix,
        // and both must hold the same JSON.
        QCOMPARE(stored.getText(QStringLiteral("kitchen_order_template")), expected.toJsonString());
        QCOMPARE(stored.getText(QStringLiteral("kitchen_order_template") + state.branchSuffix()),
                 expected.toJsonString());
        // The four order-ticket flags follow the saved switches (the kitchen save copies them).
        QCOMPARE(state.settings().orderTicketPrintLogo, true);
        QCOMPARE(state.settings().orderTicketPrintLocationStoreName, true);
        QCOMPARE(state.settings().orderTicketPrintTitle, true);
        // Follows showQueueNumber, which was switched off above. With the logo flag going from
        // false to true, the copy is seen to work in both directions.
        QCOMPARE(state.settings().printOrderWaitingNumber, false);
        QCOMPARE(stored.getBool(QStringLiteral("order_ticket_print_logo") + state.branchSuffix()),
                 std::optional<bool>(true));
        QCOMPARE(stored.getBool(QStringLiteral("print_order_waiting_number") + state.branchSuffix()),
                 std::optional<bool>(false));
    }

    void failedSaveSaysSoAndStays()
    {
        // A preference folder that cannot be made: the write fails.
        QTemporaryDir dir;
        // An ordinary file takes the place of the parent folder. No folder can be made beneath a
        // file, whatever rights the user running the test has.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PosState state(PosState::Options::quiet(blocker.fileName() + QStringLiteral("/prefs")));
        state.settings().kitchenOrderTemplate = K::photoStyle();
        Opened open(state);
        press(open.screen, QStringLiteral("kitchenShowTableInfo"));
        const K edited = open.config();
        tap(open.screen, QStringLiteral("kitchenDesignerSave"));
        QTRY_COMPARE(toastTexts(), QStringList{::tr(QStringLiteral("template_save_failed"))});
        QVERIFY(open.screen && open.screen->isVisible());
        QCOMPARE(open.config(), edited);
        // The failed save must leave the screen able to close in the normal way, and the result is
        // false because nothing was stored.
        tap(open.screen, QStringLiteral("kitchenDesignerBack"));
        QTRY_VERIFY(!open.screen);
        QCOMPARE(awaitTask(std::move(*open.task)), false);
    }

    // The print takes the layout on the screen at the press, saved or not, and one print runs at
    // a time; the notice tells what the printer path answered.
    void testPrintUsesTheLayoutOfThePress()
    {
        HeldHost host;
        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        printOnSerialKitchen(state);
        state.settings().kitchenOrderTemplate = K::photoStyle();
        // Kept for the end of the test: printing must not copy switches into the order-ticket
        // flags the way a save does.
        const bool flag = state.settings().orderTicketPrintLogo;
        Opened open(state);
        // States what the test builds on: since the preset cuts, one press turns cutting off and
        // the next turns it on again.
        QVERIFY(K::photoStyle().autoCut);
        press(open.screen, QStringLiteral("kitchenAutoCut"));
        tap(open.screen, QStringLiteral("kitchenDesignerTestPrint"));
        // The job has reached the host and its answer is being held, so the print stays under way
        // until the test calls answer().
        QTRY_COMPARE(host.pending.size(), 1);
        auto* button = named<QAbstractButton>(open.screen, QStringLiteral("kitchenDesignerTestPrint"));
        QVERIFY(!button->isEnabled());
        QVERIFY(named<QWidget>(open.screen, QStringLiteral("kitchenDesignerTestPrintBusy"))->isVisible());
        // click() on a disabled button does nothing. The single entry in host.calls, checked after
        // the answer, confirms that no second job was sent.
        button->click();
        // The cards stay usable; the print under way keeps its layout.
        press(open.screen, QStringLiteral("kitchenAutoCut"));
        QCOMPARE(open.config().autoCut, true);
        host.answer(true);
        QTRY_COMPARE(toastTexts(), QStringList{::tr(QStringLiteral("sent_to_kitchen"))});
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(host.calls[0].method, QStringLiteral("printUsbSerial"));
        // The first job carries no cut although the switch is on again by now, so the layout used
        // is that of the first press.
        QVERIFY(!cuts(host.bytes(0)));
        QVERIFY(button->isEnabled() && button->isVisible());

        clearToasts();
        tap(open.screen, QStringLiteral("kitchenDesignerTestPrint"));
        // The earlier reply has left the list, so one pending entry now means the second job. In
        // calls it has index 1, and it must end with the cut.
        QTRY_COMPARE(host.pending.size(), 1);
        host.answer(false);
        QTRY_COMPARE(toastTexts(), QStringList{::tr(QStringLiteral("kitchen_print_failed"))});
        QVERIFY(cuts(host.bytes(1)));
        QVERIFY(button->isEnabled());

        // Printing saved nothing, and leaving drops the edits.
        tap(open.screen, QStringLiteral("kitchenDesignerBack"));
        QTRY_VERIFY(!open.screen);
        QCOMPARE(state.settings().kitchenOrderTemplate, K::photoStyle());
        QCOMPARE(state.settings().orderTicketPrintLogo, flag);
    }

    // The answer arrives when the screen that asked for it is gone. The waiting code has to notice
    // this and neither touch the screen nor raise a toast elsewhere in the app.
    void testPrintAnswerAfterLeavingShowsNothing()
    {
        HeldHost host;
        PosState state;
        printOnSerialKitchen(state);
        Opened open(state);
        tap(open.screen, QStringLiteral("kitchenDesignerTestPrint"));
        QTRY_COMPARE(host.pending.size(), 1);
        tap(open.screen, QStringLiteral("kitchenDesignerBack"));
        QTRY_VERIFY(!open.screen);
        host.answer(true);
        QCoreApplication::processEvents();
        QVERIFY(toastTexts().isEmpty());
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder).
    void look_data() { addLookRows(QSize(800, 900), true); }

    // Makes no comparisons; it is skipped unless the environment variable is set. Each row gives a
    // language, a theme and a window size.
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        PosState state;
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        // The ticket title is switched on so that its text field appears in the pictures too.
        state.settings().kitchenOrderTemplate = K::standard().copyWith({.showTicketTitle = true});
        Opened open(state, size);
        saveScreenshot(&open.stack, QStringLiteral("kitchen-designer-top-") + row.tag);
        auto* scroll = named<QScrollArea>(open.screen, QStringLiteral("kitchenDesignerOptions"));
        for (const char* part : {"middle", "end"}) {
            const int max = scroll->verticalScrollBar()->maximum();
            // Comparing with a QByteArray compares the characters; two plain char pointers would
            // compare addresses. The middle is half of the scroll range, the end its maximum.
            scroll->verticalScrollBar()->setValue(part == QByteArray("middle") ? max / 2 : max);
            saveScreenshot(&open.stack, QStringLiteral("kitchen-designer-%1-").arg(QLatin1String(part)) + row.tag);
        }
        auto* frame = named<DesignerFrame>(open.screen, QStringLiteral("kitchenDesignerFrame"));
        // With two panes the preview is already in the earlier pictures. Only the tab layout needs
        // a picture of its own for it.
        if (!frame->isTwoPane()) {
            frame->setCurrentTab(1);
            saveScreenshot(&open.stack, QStringLiteral("kitchen-designer-preview-") + row.tag);
        }
    }
};

KIRRALO_TEST_MAIN(TestKitchenDesigner)
} // namespace test_kitchen_designer
#include "test_kitchen_designer.moc"
