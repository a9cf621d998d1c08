/*
 * Drives the receipt template designer from opening to closing over a real PosState. Opened puts
 * the screen over a page and keeps the pending result of open(); the tests press controls by name,
 * compare the screen's working copy, config(), with what the preview was given, previewed(), and
 * await the outcome of Save or Back through answer(). Edits stay in the working copy until Save,
 * which the tests confirm in the settings and in a fresh PreferenceStore over a temporary folder.
 * Tables pair control names with the members they edit, so one loop covers a whole group.
 */
#include "channel_names.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "messenger.h"
#include "printing/receipt_template_config.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/designer_frame.h"
#include "screens/designers/receipt_template_designer_screen.h"
#include "screens/designers/receipt_thermal_preview.h"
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
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <optional>

namespace test_receipt_designer {

// The receipt designer as a manager uses it: presets and the working copy, controls that hide and
// keep their values, the two layouts by width, Save that closes only after the write, the test
// print's busy state and the restore button.
namespace {
using Config = ReceiptTemplateConfig;
using Patch = ReceiptTemplatePatch;

// The screen over a page, opened the way the store profile and printer setup open it.
struct Opened {
    // The default size gets the two-pane layout, with options and preview side by side. The page
    // must be in the shown stack before open() is called on it, and the events are processed so
    // that the screen exists when it is looked up by name.
    explicit Opened(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        result.emplace(ReceiptTemplateDesignerScreen::open(page, state));
        QCoreApplication::processEvents();
        screen = named<ReceiptTemplateDesignerScreen>(&stack, QStringLiteral("receiptTemplateDesigner"));
    }
    // True once the designer has closed and open() has its answer.
    bool finished() const { return result->isReady(); }
    // True after a save, false after leaving by Back. The task is moved out to be awaited, so this
    // can be called once for an Opened.
    bool answer() { return awaitTask(std::move(*result)); }
    // W defaults to QWidget for checks that need no more than visibility. flip(), choose() and
    // fieldText() test the result for null to notice a control that is missing or of another type.
    template <class W = QWidget>
    W* control(const QString& name) const
    {
        return named<W>(screen, name);
    }
    // Refers to the screen's own working copy, so it changes with the next edit and ends with the
    // screen. A test that compares later takes a copy first, as those with worked and edited do.
    const Config& config() const { return screen->config(); }
    // What the preview was last given. After typing it may lag behind config() until the next
    // redraw.
    const Config& previewed() const
    {
        return control<ReceiptThermalPreview>(QStringLiteral("receiptThermalPreview"))->config();
    }
    bool presetShownAsSelected(const QString& preset) const
    {
        return control<QPushButton>(QStringLiteral("receiptPreset_") + preset)->property("selected").toBool();
    }
    // click() needs the button enabled but not visible, so switches scrolled out of view or hidden
    // can be flipped too. A failed QVERIFY2 returns from this helper and not from the test that
    // called it.
    void flip(const QString& switchName)
    {
        auto* toggle = control<QAbstractButton>(switchName);
        QVERIFY2(toggle, qPrintable(switchName));
        toggle->click();
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is emitted here by hand. This also makes it possible to pick the row that is already
    // current.
    void choose(const QString& listName, int row)
    {
        auto* list = control<QComboBox>(listName);
        QVERIFY2(list, qPrintable(listName));
        list->setCurrentIndex(row);
        emit list->activated(row);
    }

    // Declared first and so destroyed last: the task and the guarded pointer go before the widgets
    // they deal with.
    LayerStack stack;
    QWidget* page = nullptr;
    // Optional because the task can be made only in the constructor body, after the page is in the
    // stack.
    std::optional<QCoro::Task<bool>> result;
    // Turns null when the screen is deleted, which is how the tests see that it has gone.
    QPointer<ReceiptTemplateDesignerScreen> screen;
};

// The eight text fields and the record field each one edits.
struct TextField {
    const char* name;
    // A pointer to a member, so the same row can read the field from any Config:
    // Config::standard().*field.field is the standard text of that field.
    QString Config::*field;
};
// The names are the object names of the controls. The footer is a QPlainTextEdit while others are
// line edits, a difference that fieldText() hides.
const TextField textFields[] = {
    {"receiptText_dateTimeLabel", &Config::dateTimeLabel},       {"receiptText_cashierLabel", &Config::cashierLabel},
    {"receiptText_tableInfoLabel", &Config::tableInfoLabel},     {"receiptText_colItemLabel", &Config::colItemLabel},
    {"receiptText_colQtyLabel", &Config::colQtyLabel},           {"receiptText_colPriceLabel", &Config::colPriceLabel},
    {"receiptText_paymentBoxMethod", &Config::paymentBoxMethod}, {"receiptText_footerText", &Config::footerText},
};

// Reads the text from whichever kind of control has the name. If there is none, the returned
// marker makes the comparison fail with the missing name in the message.
QString fieldText(const Opened& shown, const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* line = shown.control<QLineEdit>(objectName))
        return line->text();
    if (auto* area = shown.control<QPlainTextEdit>(objectName))
        return area->toPlainText();
    return QStringLiteral("<missing %1>").arg(objectName);
}

// Every switch with a field of its own, and the field it turns.
struct Switch {
    const char* name;
    // The member of the full record, used to read the value before the flip.
    bool Config::*field;
    // The matching member of the patch. It is empty by default, and copyWith() changes just the
    // members that are set, so a patch with one member set describes one flip.
    std::optional<bool> Patch::*patch;
};
// The address switch is left out because it sets two fields at once;
// addressSwitchTurnsAddressAndPhone covers it.
const Switch switches[] = {
    {"receiptSwitch_showStoreName", &Config::showStoreName, &Patch::showStoreName},
    {"receiptSwitch_showStoreLogo", &Config::showStoreLogo, &Patch::showStoreLogo},
    {"receiptSwitch_showTicketTitle", &Config::showTicketTitle, &Patch::showTicketTitle},
    {"receiptSwitch_showDateTime", &Config::showDateTime, &Patch::showDateTime},
    {"receiptSwitch_showCashier", &Config::showCashier, &Patch::showCashier},
    {"receiptSwitch_showTableInfo", &Config::showTableInfo, &Patch::showTableInfo},
    {"receiptSwitch_showOrderNumber", &Config::showOrderNumber, &Patch::showOrderNumber},
    {"receiptSwitch_itemFontBold", &Config::itemFontBold, &Patch::itemFontBold},
    {"receiptSwitch_showItemModifiers", &Config::showItemModifiers, &Patch::showItemModifiers},
    {"receiptSwitch_showItemNotes", &Config::showItemNotes, &Patch::showItemNotes},
    {"receiptSwitch_showItemDeductUnit", &Config::showItemDeductUnit, &Patch::showItemDeductUnit},
    {"receiptSwitch_showItemDivider", &Config::showItemDivider, &Patch::showItemDivider},
    {"receiptSwitch_showSubtotal", &Config::showSubtotal, &Patch::showSubtotal},
    {"receiptSwitch_showDiscount", &Config::showDiscount, &Patch::showDiscount},
    {"receiptSwitch_showTax", &Config::showTax, &Patch::showTax},
    {"receiptSwitch_showDualCurrencyTotal", &Config::showDualCurrencyTotal, &Patch::showDualCurrencyTotal},
    {"receiptSwitch_showPaymentBox", &Config::showPaymentBox, &Patch::showPaymentBox},
    {"receiptSwitch_paymentBoxShowUsd", &Config::paymentBoxShowUsd, &Patch::paymentBoxShowUsd},
    {"receiptSwitch_autoCut", &Config::autoCut, &Patch::autoCut},
    {"receiptSwitch_showPoweredBy", &Config::showPoweredBy, &Patch::showPoweredBy},
};

// The host side of the printer channel: lists COM3 and holds every print until the test answers it.
struct HoldingHost {
    LocalMessenger messenger;
    // The replies of prints not yet answered, oldest first. Calling one ends that print.
    QList<Messenger::Reply> held;
    HoldingHost()
    {
        // The handler keeps a pointer to this object, so a HoldingHost must stay where it was made
        // and not be copied or moved.
        messenger.setHandler(QString::fromLatin1(ChannelNames::printer),
                             [this](const QByteArray& message, const Messenger::Reply& reply) {
                                 const MethodCall call = StandardCodec::decodeMethodCall(message);
                                 // A print is left unanswered on purpose, which keeps the
                                 // designer's test print running until the test calls the reply.
                                 // Other methods get an empty list at once, so nothing else waits.
                                 if (call.method.startsWith(QLatin1String("print")))
                                     held.append(reply);
                                 else
                                     reply(StandardCodec::encodeSuccessEnvelope(QVariantList{}));
                             });
        // The messenger is shared by the whole process, so the destructor takes it out again
        // before the member it points to is gone.
        HostLink::setMessenger(&messenger);
    }
    ~HoldingHost() { HostLink::setMessenger(nullptr); }
};

// The location name has to match the entry that the test puts in printerLocations.
PrinterLocationConfig cashierOnCom3()
{
    PrinterLocationConfig cashier;
    cashier.locationName = QStringLiteral("Cashier Printer");
    cashier.connectionType = PrinterKind::builtIn80mm;
    cashier.usbSerialPort = QStringLiteral("COM3");
    return cashier;
}
} // namespace

class TestReceiptDesigner : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The English locale matters for texts compared literally,
    // such as "Full Width".
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        QLocale::setDefault(QLocale(QLocale::English));
    }
    // Runs before each test and each data row. Toasts are kept by one service for the process, and
    // the tests compare the complete list of texts, so leftovers would break them.
    void init() { clearToasts(); }

    // Checks what the drawer entry declares, then opens the designer through it instead of through
    // Opened, so that the entry's own open function is exercised up to its end.
    void drawerRowOpensTheDesigner()
    {
        ReceiptTemplateDesignerScreen::registerDrawerEntry();
        const auto entry = DrawerMenu::entry(QStringLiteral("drawerReceiptDesigner"));
        QVERIFY(entry);
        QCOMPARE(entry->rank, int(DrawerMenu::receiptDesigner));
        QCOMPARE(entry->textKey, QStringLiteral("receipt_template_designer"));
        QCOMPARE(int(entry->icon), int(AppIcons::Kind::receipt));
        QCOMPARE(entry->permission, QStringLiteral("manage_settings"));
        QVERIFY(!entry->shown); // always in the drawer

        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        // The template is stored before opening, because the designer starts from the stored one;
        // photo_style is what a fresh state would show.
        state.settings().receiptTemplate = Config::standard();
        LayerStack stack;
        stack.resize(1366, 768);
        auto* page = new QWidget;
        stack.setPage(page);
        stack.show();
        // The task is kept because it finishes only after the designer is left; it is awaited
        // below, once Back has been pressed.
        QCoro::Task<void> opening = entry->open(page, state);
        QCoreApplication::processEvents();
        QPointer<ReceiptTemplateDesignerScreen> screen =
            named<ReceiptTemplateDesignerScreen>(&stack, QStringLiteral("receiptTemplateDesigner"));
        QVERIFY(screen);
        QCOMPARE(screen->config(), Config::standard());
        QVERIFY(named<QPushButton>(screen, QStringLiteral("receiptPreset_standard"))->property("selected").toBool());
        // Leaving by the back control drops the edits without asking.
        named<QAbstractButton>(screen, QStringLiteral("receiptSwitch_showTax"))->click();
        tap(screen, QStringLiteral("receiptDesignerBack"));
        awaitTask(std::move(opening));
        // The widget may be deleted a little after the task ends, so its going is waited for.
        QTRY_VERIFY(!screen);
        QCOMPARE(state.settings().receiptTemplate, Config::standard());
        QVERIFY(toastTexts().isEmpty());
    }

    // For each switch the test starts from the standard preset, flips the switch, and expects the
    // standard record with that one field inverted and the name "custom", in the working copy and
    // in the preview alike.
    void presetFillsTheFieldsAndAnyEditMakesCustom()
    {
        PosState state;
        Opened shown(state);
        // Nothing was stored here, so this also pins photo_style as the template of a fresh state.
        QVERIFY(shown.presetShownAsSelected(QStringLiteral("photo_style")));
        tap(shown.screen, QStringLiteral("receiptPreset_standard"));
        QCOMPARE(shown.config(), Config::standard());
        QCOMPARE(shown.previewed(), Config::standard());
        // Checks all four buttons, so that exactly one is marked and the earlier choice has lost
        // its mark.
        for (const char* preset : {"photo_style", "standard", "compact_58mm", "minimalist"})
            QCOMPARE(shown.presetShownAsSelected(QString::fromLatin1(preset)), QByteArray(preset) == "standard");
        for (const TextField& field : textFields)
            QCOMPARE(fieldText(shown, field.name), Config::standard().*field.field);

        for (const Switch& toggle : switches) {
            // Brings the record back to the preset after the flip of the round before, so flips do
            // not add up.
            tap(shown.screen, QStringLiteral("receiptPreset_standard")); // also when already selected
            QCOMPARE(shown.config(), Config::standard());
            shown.flip(QString::fromLatin1(toggle.name));
            Patch patch;
            // The expected value is worked out from the preset, so the table needs no change when
            // a preset's default does.
            patch.*toggle.patch = !(Config::standard().*toggle.field);
            QVERIFY2(shown.config() == Config::standard().copyWith(QStringLiteral("custom"), patch), toggle.name);
            QVERIFY2(shown.previewed() == shown.config(), toggle.name);
            for (const char* preset : {"photo_style", "standard", "compact_58mm", "minimalist"})
                QVERIFY2(!shown.presetShownAsSelected(QString::fromLatin1(preset)), toggle.name);
        }

        // Picking the entry a list already shows is an edit too.
        tap(shown.screen, QStringLiteral("receiptPreset_standard"));
        auto* layout = shown.control<QComboBox>(QStringLiteral("receiptChoice_headerLayout"));
        shown.choose(QStringLiteral("receiptChoice_headerLayout"), layout->currentIndex());
        // The record differs from the preset in its name alone, as the row picked was the one
        // already shown.
        QCOMPARE(shown.config(), Config::standard().copyWith(QStringLiteral("custom")));
        QVERIFY(!shown.presetShownAsSelected(QStringLiteral("standard")));
    }

    // Typing updates the working copy at once but redraws neither the preset buttons nor the
    // preview. Save must therefore take the typed text from the working copy, which the stored
    // record at the end confirms.
    void typedTextWaitsForTheNextRedraw()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        Opened shown(state);
        tap(shown.screen, QStringLiteral("receiptPreset_minimalist"));
        auto* footer = shown.control<QPlainTextEdit>(QStringLiteral("receiptText_footerText"));
        footer->selectAll();
        // The space at the end is deliberate: the text is stored as typed, without trimming.
        QTest::keyClicks(footer, QStringLiteral("See you "));
        QCOMPARE(shown.config().footerText, QStringLiteral("See you "));
        QCOMPARE(shown.config().presetName, QStringLiteral("custom"));
        // The button and the preview catch up only at the next redraw.
        QVERIFY(shown.presetShownAsSelected(QStringLiteral("minimalist")));
        QCOMPARE(shown.previewed(), Config::minimalist());

        // An emptied field stores an empty text.
        auto* method = shown.control<QLineEdit>(QStringLiteral("receiptText_paymentBoxMethod"));
        method->selectAll();
        QTest::keyClick(method, Qt::Key_Backspace);
        QCOMPARE(shown.config().paymentBoxMethod, QString());

        tap(shown.screen, QStringLiteral("receiptDesignerSave"));
        QVERIFY(shown.answer());
        Config expected = Config::minimalist();
        expected.presetName = QStringLiteral("custom");
        expected.footerText = QStringLiteral("See you ");
        expected.paymentBoxMethod.clear();
        QCOMPARE(state.settings().receiptTemplate, expected);
        // A new PreferenceStore over the same folder reads what was written to disk, not what the
        // running state remembers.
        QCOMPARE(PreferenceStore(dir.path()).getText(QStringLiteral("receipt_template")), expected.toJsonString());

        // A switch is a redraw: the preview shows what was typed, no preset is selected.
        Opened again(state);
        auto* cashier = again.control<QLineEdit>(QStringLiteral("receiptText_cashierLabel"));
        // Nothing is selected first, so the keys add to the label that is there.
        QTest::keyClicks(cashier, QStringLiteral("By: "));
        QCOMPARE(again.previewed().cashierLabel, expected.cashierLabel);
        again.flip(QStringLiteral("receiptSwitch_showTax"));
        QCOMPARE(again.previewed().cashierLabel, expected.cashierLabel + QStringLiteral("By: "));
        QCOMPARE(again.previewed().footerText, QStringLiteral("See you "));
    }

    // The four rows cover the ways the two stored flags can be combined, including those the
    // single switch cannot produce itself.
    void addressSwitchTurnsAddressAndPhone_data()
    {
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("phone");
        QTest::newRow("phone alone") << false << true;
        QTest::newRow("address alone") << true << false;
        QTest::newRow("neither") << false << false;
        QTest::newRow("both") << true << true;
    }
    // The switch shows the address flag, and a click writes its new position to both flags. With
    // "phone alone" it starts off, and the first click turns both on; with "address alone" it
    // starts on, and the first click turns both off.
    void addressSwitchTurnsAddressAndPhone()
    {
        QFETCH(bool, address);
        QFETCH(bool, phone);
        PosState state;
        Patch stored;
        stored.showStoreAddress = address;
        stored.showStorePhone = phone;
        // Stored under the name "standard", so the "custom" found at the end can only come from
        // the clicks.
        state.settings().receiptTemplate = Config::standard().copyWith(QStringLiteral("standard"), stored);
        Opened shown(state);
        auto* toggle = shown.control<QAbstractButton>(QStringLiteral("receiptSwitch_showStoreAddress"));
        QCOMPARE(toggle->isChecked(), address);
        // Three clicks, since the first one starts from flags that may differ and the next two
        // from flags that agree.
        for (const bool on : {!address, address, !address}) {
            toggle->click();
            QCOMPARE(toggle->isChecked(), on);
            QCOMPARE(shown.config().showStoreAddress, on);
            QCOMPARE(shown.config().showStorePhone, on);
        }
        QCOMPARE(shown.config().presetName, QStringLiteral("custom"));
    }

    // A control that has nothing to act on is hidden, but its value stays in the record and is
    // back in the control when it is shown again. The values stored here differ from one another,
    // so a mix-up would show.
    void hiddenControlsKeepTheirValues()
    {
        PosState state;
        Patch stored;
        stored.dateTimeLabel = QStringLiteral("Date: ");
        stored.dateTimeFormat = QStringLiteral("hh:mma");
        stored.paymentBoxMethod = QStringLiteral("ABA");
        stored.paymentBoxAlignment = PaymentBoxAlignment::fullWidth;
        state.settings().receiptTemplate = Config::photoStyle().copyWith(QStringLiteral("photo_style"), stored);
        Opened shown(state);
        auto* dateRow = shown.control(QStringLiteral("receiptDateRow"));
        auto* format = shown.control<QComboBox>(QStringLiteral("receiptChoice_dateTimeFormat"));
        QVERIFY(dateRow->isVisible());
        // The list shows an example time and not the pattern: "hh:mma" appears as "10:03AM".
        QCOMPARE(format->currentText(), QStringLiteral("10:03AM"));

        shown.flip(QStringLiteral("receiptSwitch_showDateTime"));
        QVERIFY(!dateRow->isVisible());
        QCOMPARE(shown.config().dateTimeLabel, QStringLiteral("Date: "));
        QCOMPARE(shown.config().dateTimeFormat, QStringLiteral("hh:mma"));
        shown.flip(QStringLiteral("receiptSwitch_showDateTime"));
        QVERIFY(dateRow->isVisible());
        QCOMPARE(fieldText(shown, "receiptText_dateTimeLabel"), QStringLiteral("Date: "));
        QCOMPARE(format->currentText(), QStringLiteral("10:03AM"));

        const QStringList boxControls{
            QStringLiteral("receiptChoice_paymentBoxStyle"), QStringLiteral("receiptText_paymentBoxMethod"),
            QStringLiteral("receiptSwitch_paymentBoxShowUsd"), QStringLiteral("receiptChoice_paymentBoxAlignment")};
        // The photo style starts with the payment box on, so this first flip turns it off and
        // hides the four controls that describe it.
        shown.flip(QStringLiteral("receiptSwitch_showPaymentBox"));
        for (const QString& name : boxControls)
            QVERIFY2(!shown.control(name)->isVisible(), qPrintable(name));
        // Read from the working copy while the controls are hidden, to show that hiding them did
        // not clear the fields.
        QCOMPARE(shown.config().paymentBoxMethod, QStringLiteral("ABA"));
        QVERIFY(shown.config().paymentBoxAlignment == PaymentBoxAlignment::fullWidth);
        shown.flip(QStringLiteral("receiptSwitch_showPaymentBox"));
        for (const QString& name : boxControls)
            QVERIFY2(shown.control(name)->isVisible(), qPrintable(name));
        QCOMPARE(fieldText(shown, "receiptText_paymentBoxMethod"), QStringLiteral("ABA"));
        QCOMPARE(shown.control<QComboBox>(QStringLiteral("receiptChoice_paymentBoxAlignment"))->currentText(),
                 QStringLiteral("Full Width"));

        // Hidden cashier and table labels too.
        for (const auto& [switchName, fieldName] :
             {std::pair{"receiptSwitch_showCashier", "receiptText_cashierLabel"},
              std::pair{"receiptSwitch_showTableInfo", "receiptText_tableInfoLabel"}}) {
            shown.flip(QString::fromLatin1(switchName));
            QVERIFY2(!shown.control(QString::fromLatin1(fieldName))->isVisible(), fieldName);
            shown.flip(QString::fromLatin1(switchName));
            QVERIFY2(shown.control(QString::fromLatin1(fieldName))->isVisible(), fieldName);
        }
    }

    // The first column does double duty: it is the key in the template's JSON and, after
    // "receiptChoice_", the name of the combo box.
    void storedValueAListLacksShowsNoEntry_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("value");
        QTest::newRow("date format the list leaves out")
            << QStringLiteral("dateTimeFormat") << QStringLiteral("dd-MM-yyyy HH:mm");
        QTest::newRow("header bar") << QStringLiteral("headerBarStyle") << QStringLiteral("double");
        QTest::newRow("paper width") << QStringLiteral("paperWidth") << QStringLiteral("80mm");
        QTest::newRow("currency") << QStringLiteral("primaryCurrency") << QStringLiteral("EUR");
        QTest::newRow("payment box") << QStringLiteral("paymentBoxStyle") << QStringLiteral("dashed");
    }
    // A stored value without a row of its own shows as an empty choice and is kept as it is until
    // the user picks something, so opening the designer and changing another option does not
    // rewrite it.
    void storedValueAListLacksShowsNoEntry()
    {
        QFETCH(QString, list);
        QFETCH(QString, value);
        PosState state;
        // Built through JSON, because a text outside the list can be put in there under its key.
        nlohmann::ordered_json json = Config::standard().toJson();
        json[list.toStdString()] = value.toStdString();
        state.settings().receiptTemplate = Config::fromJson(json);
        Opened shown(state);
        auto* box = shown.control<QComboBox>(QStringLiteral("receiptChoice_") + list);
        QVERIFY(box);
        // An index of -1 is how QComboBox says that no entry is current.
        QCOMPARE(box->currentIndex(), -1);
        shown.flip(QStringLiteral("receiptSwitch_showTax")); // a redraw keeps it
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(QString::fromStdString(shown.config().toJson()[list.toStdString()].get<std::string>()), value);
        shown.choose(box->objectName(), 1);
        QCOMPARE(box->currentIndex(), 1);
        // The item data holds the value that is stored, apart from the text the user sees.
        QCOMPARE(QString::fromStdString(shown.config().toJson()[list.toStdString()].get<std::string>()),
                 box->itemData(1).toString());
    }

    void sliderShowsWholePoints()
    {
        PosState state;
        Patch stored;
        // Beyond the slider's maximum of 32, so the slider cannot stand at this value while the
        // label still has to tell it.
        stored.itemFontSize = 40.0;
        state.settings().receiptTemplate = Config::photoStyle().copyWith(QStringLiteral("photo_style"), stored);
        Opened shown(state);
        auto* slider = shown.control<QSlider>(QStringLiteral("receiptItemFontSize"));
        auto* text = shown.control<QLabel>(QStringLiteral("receiptItemFontSizeText"));
        QCOMPARE(slider->minimum(), 20);
        QCOMPARE(slider->maximum(), 32);
        QCOMPARE(text->text(), QStringLiteral("40 pt")); // kept until the slider moves
        // Forces a redraw, which must not write the slider's limited position back to the record.
        shown.flip(QStringLiteral("receiptSwitch_showTax"));
        QCOMPARE(shown.config().itemFontSize, 40.0);
        QCOMPARE(text->text(), QStringLiteral("40 pt"));

        // Home goes to the minimum, so 40 becomes 20 with one key; from there Right adds one
        // point.
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(shown.config().itemFontSize, 20.0);
        QCOMPARE(text->text(), QStringLiteral("20 pt"));
        QCOMPARE(slider->toolTip(), QStringLiteral("20 pt"));
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(shown.config().itemFontSize, 21.0);
        // Unlike typing, moving the slider brings the preview up to date straight away.
        QCOMPARE(shown.previewed().itemFontSize, 21.0);
        QCOMPARE(text->text(), QStringLiteral("21 pt"));
        QCOMPARE(shown.config().presetName, QStringLiteral("custom"));

        Patch fractional;
        // The label cuts the fraction off and does not round: 26.7 shows as "26 pt", not "27 pt".
        fractional.itemFontSize = 26.7;
        state.settings().receiptTemplate = Config::photoStyle().copyWith(QStringLiteral("photo_style"), fractional);
        Opened other(state);
        QCOMPARE(other.control<QLabel>(QStringLiteral("receiptItemFontSizeText"))->text(), QStringLiteral("26 pt"));
    }

    // A wheel turned over the slider while the page scrolls neither takes the focus nor moves the
    // size (the layout stays the preset); once the slider has the focus, the wheel moves it.
    void sliderTakesTheWheelOnlyWithFocus()
    {
        PosState state;
        Opened shown(state);
        auto* slider = shown.control<QSlider>(QStringLiteral("receiptItemFontSize"));
        QVERIFY(slider);
        const Config before = shown.config();
        // As the platform delivers it: a spontaneous event gives the focus to a widget that takes
        // it by wheel.
        const auto wheel = [&](int steps) {
            // An angle of 120 is one notch of an ordinary wheel. The event needs the position both
            // in the slider and on the screen.
            const QPoint at = slider->rect().center();
            QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // An event made in code is not spontaneous, and Qt gives focus by wheel only for
            // spontaneous ones. Without this line the focus check would pass whatever the slider's
            // focus policy was.
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::sendEvent(slider, &event);
            QCoreApplication::processEvents();
        };
        // Both directions are tried, as a slider at one end of its range would stay put in one of
        // them anyway.
        for (const int steps : {1, -1}) {
            wheel(steps);
            QCOMPARE(slider->value(), int(before.itemFontSize));
            QCOMPARE(shown.config(), before);
            QVERIFY(!slider->hasFocus());
        }

        slider->setFocus();
        QTRY_VERIFY(slider->hasFocus());
        wheel(1);
        // One notch is worth one point.
        QCOMPARE(shown.config().itemFontSize, before.itemFontSize + 1);
        QCOMPARE(shown.config().presetName, QStringLiteral("custom"));
    }

    // The limit lies between 839 and 840 px, so the test steps over it both ways. An edit and the
    // chosen tab must survive each change of layout.
    void widthChoosesTabsOrPanesAndKeepsTheWork()
    {
        PosState state;
        Opened shown(state, {839, 768});
        auto* frame = shown.control<DesignerFrame>(QStringLiteral("receiptDesignerFrame"));
        QVERIFY(!frame->isTwoPane());
        QVERIFY(shown.control(QStringLiteral("receiptDesignerTabs"))->isVisible());
        QCOMPARE(frame->currentTab(), 0);

        shown.flip(QStringLiteral("receiptSwitch_showTax"));
        QTest::keyClicks(shown.control<QLineEdit>(QStringLiteral("receiptText_colItemLabel")), QStringLiteral(" X"));
        // A copy to compare with after each resize, as config() itself refers to the live record.
        const Config worked = shown.config();
        tap(shown.screen, QStringLiteral("receiptDesignerTabPreview"));
        QCOMPARE(frame->currentTab(), 1);

        shown.stack.resize(840, 768);
        QCoreApplication::processEvents();
        QVERIFY(frame->isTwoPane());
        QVERIFY(!shown.control(QStringLiteral("receiptDesignerTabs"))->isVisible());
        // Side by side, options and preview are both visible, although the preview tab was the
        // last one chosen.
        QVERIFY(shown.control(QStringLiteral("receiptItemFontSize"))->isVisible());
        QVERIFY(shown.control(QStringLiteral("receiptThermalPreview"))->isVisible());
        QCOMPARE(shown.config(), worked);
        QCOMPARE(fieldText(shown, "receiptText_colItemLabel"),
                 Config::photoStyle().colItemLabel + QStringLiteral(" X"));
        // The photo style has tax off, so the one flip above leaves the switch on.
        QVERIFY(shown.control<QAbstractButton>(QStringLiteral("receiptSwitch_showTax"))->isChecked());

        shown.stack.resize(839, 768);
        QCoreApplication::processEvents();
        QVERIFY(!frame->isTwoPane());
        QCOMPARE(frame->currentTab(), 1); // the chosen tab survives
        QCOMPARE(shown.config(), worked);
        QCOMPARE(fieldText(shown, "receiptText_colItemLabel"),
                 Config::photoStyle().colItemLabel + QStringLiteral(" X"));
    }

    // Changing language or theme rebuilds the option controls. The unsaved record and the texts
    // typed so far have to appear in the new ones.
    void languageAndThemeChangesKeepTheWork()
    {
        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        Opened shown(state);
        shown.flip(QStringLiteral("receiptSwitch_showTax"));
        QTest::keyClicks(shown.control<QLineEdit>(QStringLiteral("receiptText_colQtyLabel")), QStringLiteral("#"));
        shown.control<QPlainTextEdit>(QStringLiteral("receiptText_footerText"))->setPlainText(QStringLiteral("Bye"));
        const Config worked = shown.config();
        QCOMPARE(worked.footerText, QStringLiteral("Bye"));

        // The root view sets the interface language from the store before screens redraw.
        QLocale::setDefault(QLocale(QLocale::Khmer));
        state.settings().setLanguage(QStringLiteral("kh"));
        state.settings().isDarkMode = true;
        state.notify();
        QCoreApplication::processEvents();
        QCOMPARE(shown.config(), worked);
        // The leading :: is needed: inside a QObject class a plain tr() would be QObject::tr().
        QCOMPARE(shown.control<QPushButton>(QStringLiteral("receiptPreset_standard"))->text(),
                 ::tr(QStringLiteral("preset_receipt_standard")));
        // Makes sure the comparison above was with a translated text, not with English on both
        // sides.
        QVERIFY(::tr(QStringLiteral("preset_receipt_standard")) != QStringLiteral("Standard Retail / Restaurant"));
        QVERIFY(shown.control<QAbstractButton>(QStringLiteral("receiptSwitch_showTax"))->isChecked());
        QCOMPARE(fieldText(shown, "receiptText_colQtyLabel"), Config::photoStyle().colQtyLabel + QStringLiteral("#"));
        QCOMPARE(fieldText(shown, "receiptText_footerText"), QStringLiteral("Bye"));
        // A rebuild that left the former controls behind would give two sliders here.
        QCOMPARE(shown.screen->findChildren<QSlider*>().size(), 1); // the old column is gone
        // The default locale belongs to the process and initTestCase sets it once, so English is
        // put back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // Edits one switch and one list, saves, and then looks for the same record in four places: the
    // settings, the file under its literal key, the file under the key the settings use, and the
    // answer and toast that report success.
    void saveStoresAndClosesWithTrue()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        state.settings().setLanguage(QStringLiteral("en"));
        Opened shown(state);
        shown.flip(QStringLiteral("receiptSwitch_showStoreLogo"));
        shown.choose(QStringLiteral("receiptChoice_paperWidth"), 1);
        // Copied before saving, because the record ends with the screen.
        const Config edited = shown.config();
        QVERIFY(edited.paperWidth == PaperWidth::mm58);
        tap(shown.screen, QStringLiteral("receiptDesignerSave"));
        QVERIFY(shown.answer());
        QTRY_VERIFY(!shown.screen);
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("receipt_template_saved_success"))});
        QCOMPARE(state.settings().receiptTemplate, edited);
        const PreferenceStore written(dir.path());
        QCOMPARE(written.getText(QStringLiteral("receipt_template")), edited.toJsonString());
        // Asks the settings for the key, so that their key and the literal one above cannot drift
        // apart unnoticed.
        QCOMPARE(written.getText(state.settings().storedKey(TerminalSettings::Pref::receiptTemplate)),
                 edited.toJsonString());
    }

    void failedSaveSaysSoAndStays()
    {
        // A preference folder that cannot be made: the write fails.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path runs through a plain file, so no folder can be created there.
        PosState state(PosState::Options::quiet(blocker.fileName() + QStringLiteral("/prefs")));
        state.settings().setLanguage(QStringLiteral("en"));
        Opened shown(state);
        shown.flip(QStringLiteral("receiptSwitch_showStoreLogo"));
        const Config edited = shown.config();
        tap(shown.screen, QStringLiteral("receiptDesignerSave"));
        QCoreApplication::processEvents();
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("template_save_failed"))});
        // The guarded pointer is tested first, as the screen would be gone if the save had closed
        // it.
        QVERIFY(shown.screen && shown.screen->isVisible());
        // The caller of open() is still waiting: a failed write gives neither true nor false.
        QVERIFY(!shown.finished());
        QCOMPARE(shown.config(), edited); // the work is still there for another try
    }

    void failedTestPrintSaysSo()
    {
        // No printer anywhere: the print fails, the screen stays and the button comes back.
        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        Opened shown(state);
        const Config before = state.settings().receiptTemplate;
        shown.flip(QStringLiteral("receiptSwitch_showTax"));
        tap(shown.screen, QStringLiteral("receiptDesignerTestPrint"));
        // The print fails some time after the press, so the toast is waited for.
        QTRY_COMPARE(toastTexts(), QStringList{::tr(QStringLiteral("test_print_failed"))});
        auto* frame = shown.control<DesignerFrame>(QStringLiteral("receiptDesignerFrame"));
        QVERIFY(!frame->isTestPrintBusy());
        QVERIFY(shown.control(QStringLiteral("receiptDesignerTestPrint"))->isVisible());
        QVERIFY(shown.screen->isVisible());
        // The edit made before printing is still unsaved; a test print must not store it.
        QCOMPARE(state.settings().receiptTemplate, before);
    }

    // Follows one test print through its life: the request reaches the host, the busy control
    // takes the button's place, the host answers, and the button returns with a toast.
    void testPrintIsBusyUntilThePrinterAnswers()
    {
        // Declared before the state and the screen, so it is still there when they are destroyed.
        HoldingHost host;
        PosState state;
        state.settings().setLanguage(QStringLiteral("en"));
        // Both settings are needed, the list of locations and the configuration that ties the
        // location to COM3.
        state.settings().printerLocations = {QStringLiteral("Cashier Printer")};
        state.settings().printerLocationConfigs = {cashierOnCom3()};
        Opened shown(state);
        auto* frame = shown.control<DesignerFrame>(QStringLiteral("receiptDesignerFrame"));
        tap(shown.screen, QStringLiteral("receiptDesignerTestPrint"));
        QTRY_COMPARE(host.held.size(), 1);
        QVERIFY(frame->isTestPrintBusy());
        QVERIFY(shown.control(QStringLiteral("receiptDesignerTestPrintBusy"))->isVisible());
        QVERIFY(!shown.control(QStringLiteral("receiptDesignerTestPrint"))->isVisible());

        // A second press while it runs starts nothing; the options stay usable.
        emit frame->testPrintPressed();
        shown.flip(QStringLiteral("receiptSwitch_showTax"));
        QCoreApplication::processEvents();
        QCOMPARE(host.held.size(), 1);

        // Takes the held reply out and calls it with success, as the host would after printing.
        // Until then the busy state has no reason to end.
        host.held.takeFirst()(StandardCodec::encodeSuccessEnvelope(true));
        QTRY_VERIFY(!frame->isTestPrintBusy());
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("printing_receipt"))});
        QVERIFY(shown.control(QStringLiteral("receiptDesignerTestPrint"))->isVisible());
        QVERIFY(shown.screen->isVisible());
    }

    void restoreAppliesThePhotoStyleWithoutSaving()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        // Set in memory without a save, so the preference file does not hold the key; the checks
        // below depend on that.
        state.settings().receiptTemplate = Config::compact58mm();
        Opened shown(state);
        // An edit that Restore has to throw away together with the compact preset.
        QTest::keyClicks(shown.control<QLineEdit>(QStringLiteral("receiptText_tableInfoLabel")), QStringLiteral("T"));
        tap(shown.screen, QStringLiteral("receiptDesignerRestore"));
        QCOMPARE(shown.config(), Config::photoStyle());
        QCOMPARE(shown.previewed(), Config::photoStyle());
        QVERIFY(shown.presetShownAsSelected(QStringLiteral("photo_style")));
        QVERIFY(!shown.presetShownAsSelected(QStringLiteral("compact_58mm")));
        for (const TextField& field : textFields)
            QCOMPARE(fieldText(shown, field.name), Config::photoStyle().*field.field);
        // Restore changes the working copy alone: the settings still hold the compact template,
        // and nothing was written.
        QCOMPARE(state.settings().receiptTemplate, Config::compact58mm());
        QVERIFY(!PreferenceStore(dir.path()).contains(QStringLiteral("receipt_template")));

        tap(shown.screen, QStringLiteral("receiptDesignerBack"));
        // Back answers false, which tells the caller that nothing was saved.
        QVERIFY(!shown.answer());
        QCOMPARE(state.settings().receiptTemplate, Config::compact58mm());
        QVERIFY(!PreferenceStore(dir.path()).contains(QStringLiteral("receipt_template")));
        QVERIFY(toastTexts().isEmpty());
    }

    // Goes through all visible controls that a finger can use and asks for at least 48 px of
    // height, naming the control that falls short together with its height.
    void controlsAreFingerSized()
    {
        PosState state;
        Opened shown(state);
        QCoreApplication::processEvents();
        int checked = 0;
        for (QWidget* control : shown.screen->findChildren<QWidget*>()) {
            const bool touched = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
                || qobject_cast<QLineEdit*>(control) || qobject_cast<QSlider*>(control)
                || qobject_cast<QPlainTextEdit*>(control);
            // Controls without an object name are passed over; the screen names its own, and a
            // failure could not be told apart without one.
            if (!touched || !control->isVisible() || control->objectName().isEmpty())
                continue;
            ++checked;
            QVERIFY2(control->height() >= 48,
                     qPrintable(control->objectName() + QStringLiteral(" %1").arg(control->height())));
        }
        // Guards the loop itself: had the search found few controls or none, the test would
        // otherwise pass without having measured much.
        QVERIFY(checked > 40);
    }

    void look_data() { addLookRows(QSize(800, 900), true); }
    void look()
    {
        // True for a variable that is unset or empty, so an ordinary run skips the screenshots.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const LookRow row(language, dark, size);
        PosState state;
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        Opened shown(state, size);
        const QString base = QStringLiteral("receipt-designer-") + row.tag;
        saveScreenshot(&shown.stack, base);
        auto* options = shown.control<QScrollArea>(QStringLiteral("receiptDesignerOptions"));
        // Moves down one visible height at a time. The scroll bar limits the value to its maximum,
        // so on a short column the later pictures repeat the end.
        for (int page = 1; page <= 4; ++page) {
            options->verticalScrollBar()->setValue(page * options->viewport()->height());
            saveScreenshot(&shown.stack, base + QStringLiteral("-scrolled%1").arg(page));
        }
        // Below the two-pane width the preview is behind its tab and in none of the pictures so
        // far, so it gets one of its own.
        if (size.width() < DesignerFrame::twoPaneWidth) {
            tap(shown.screen, QStringLiteral("receiptDesignerTabPreview"));
            saveScreenshot(&shown.stack, base + QStringLiteral("-preview"));
        }
    }
};

KIRRALO_TEST_MAIN(TestReceiptDesigner)
} // namespace test_receipt_designer
#include "test_receipt_designer.moc"
