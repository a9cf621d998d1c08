/*
 * Lets the user set up the printer of each location, the order ticket switches and the label
 * settings, working on copies of all three until they are saved. The constructor loads the copies,
 * draws the cards and starts a fetch of each device list. Handlers change a copy and call
 * rebuild() where the cards have to look different afterwards. Refused number entries are kept
 * beside the copies and hold up both saving and test printing. Fetching, printing and saving run
 * as coroutines that hold the screen through a QPointer, because it may be closed while they wait.
 */
#include "screens/devices/printer_config_screen.h"

#include "l10n/app_localizations.h"
#include "screens/common/admin_top_bar.h"
#include "screens/common/drawer_menu.h"
#include "screens/devices/printer_log_dialog.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

QLabel* styledLabel(const QString& text, const AppTheme& theme, int size, Look::Ink ink, int weight, QWidget* parent,
                    bool wrap = false)
{
    auto* label = new QLabel(text, parent);
    Look::text(label, theme, size, ink, weight);
    label->setWordWrap(wrap);
    return label;
}

QFrame* divider(QWidget* parent, const AppTheme& theme)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    return line;
}

// Together with the two tests below, this decides which blocks buildLocationCard() adds. No kind
// passes more than one of them, so the blocks never mix.
bool isBluetooth(const StoredWord<PrinterKind>& kind)
{
    return kind == PrinterKind::bluetooth58mm || kind == PrinterKind::bluetooth80mm;
}

// The 80 mm built-in printer counts as a device with a port to choose; the 58 mm one does not, so
// its card gets no connection block at all.
bool isDeviceKind(const StoredWord<PrinterKind>& kind)
{
    return kind == PrinterKind::builtIn80mm || kind == PrinterKind::usbSerial;
}

// Covers two stored words for a network printer: kindsFor() offers one to the label printer and
// the other to the remaining locations. Both get the same address block and the same address check
// in testPrint().
bool isNetwork(const StoredWord<PrinterKind>& kind)
{
    return kind == PrinterKind::network80mm || kind == PrinterKind::network;
}

QString kindText(const StoredWord<PrinterKind>& kind)
{
    // Holds text keys and not translations: the list is built only once, while the translation has
    // to be looked up at each call to follow a change of language.
    static const QList<QPair<PrinterKind, const char*>> keys{
        {PrinterKind::none, "none_do_not_print"},           {PrinterKind::builtIn58mm, "builtin_pos_58mm"},
        {PrinterKind::builtIn80mm, "builtin_pos_80mm"},     {PrinterKind::network80mm, "network_pos_80mm"},
        {PrinterKind::bluetooth58mm, "bluetooth_pos_58mm"}, {PrinterKind::bluetooth80mm, "bluetooth_pos_80mm"}};
    for (const auto& [k, key] : keys)
        if (kind == k)
            return ::tr(QString::fromLatin1(key));
    return kind.text(); // "USB/SERIAL", "NETWORK" and kinds kept from older settings show as they are
}

// Locations are recognised by name. These two names decide who gets the label kinds and label
// settings, and who gets the cashier options.
const QString kLabelPrinter = QString::fromLatin1(PrinterLocationConfig::labelPrinterName);
const QString kCashierPrinter = QString::fromLatin1(PrinterLocationConfig::cashierPrinterName);
} // namespace

// Only the language and the theme redraw from the store (AdminPage): every edit stays on the
// screen until Save.
PrinterConfigScreen::PrinterConfigScreen(PosState& state, QWidget* parent)
    : AdminPage(state, QStringLiteral("printerConfig"), QStringLiteral("printer_routing"), parent)
{
    TerminalSettings& settings = state.settings();
    m_ticket = OrderTicketSwitches::current(settings);
    m_configs = state.devices().printerSetupEntries();
    // Filled by position: language, width, height, shift. The order has to follow the members of
    // LabelSettings.
    m_label = {settings.labelPrinterLanguage, settings.labelPrinterWidth, settings.labelPrinterHeight,
               settings.labelPrinterShiftX};

    // Leaves without saving, so the edits held in the working copies are dropped.
    connect(bar(), &AdminTopBar::backPressed, this, [this] { done(false); });
    QToolButton* logs =
        bar()->addButton(QStringLiteral("printerConfigLogs"), AppIcons::Kind::receipt, QStringLiteral("logs"));
    connect(logs, &QToolButton::clicked, this, [this] { PrinterLogDialog::show(this, m_state); });
    // The white is only a starting colour; restyled() sets the one that belongs to the theme.
    m_spinner = new BusySpinner(T::Size::icon, Qt::white, bar());
    m_spinner->setObjectName(QStringLiteral("printerConfigBusy"));
    bar()->addWidget(m_spinner);
    QToolButton* saveButton =
        bar()->addButton(QStringLiteral("printerConfigSave"), AppIcons::Kind::disk, QStringLiteral("save"));
    connect(saveButton, &QToolButton::clicked, this, [this] { save(this); });
    // Has to come after the copies are loaded and the spinner is made, because fillBody() reads
    // all of them.
    rebuild();
    // The cards are drawn before the devices are known. Each fetch redraws them when it ends, and
    // until then the lists offer the stored device or a placeholder.
    fetchDevices(this, false);
    fetchDevices(this, true);
}

// Hands over open() as a function, so no screen is built until the drawer entry is used.
void PrinterConfigScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::printerRouting,
                          QStringLiteral("drawerPrinterRouting"),
                          AppIcons::Kind::print,
                          QStringLiteral("printer_routing"),
                          false,
                          false,
                          QStringLiteral("manage_settings"),
                          {},
                          &PrinterConfigScreen::open});
}

// Completes when the modal screen is closed. If the anchor is not inside a layer stack, nothing is
// opened and no screen is created.
QCoro::Task<void> PrinterConfigScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new PrinterConfigScreen(state), false);
}

// The label printer has its own short list. A stored kind outside the list returned here is not
// lost: buildLocationCard() adds it as an extra item.
QList<PrinterKind> PrinterConfigScreen::kindsFor(const QString& locationName)
{
    if (locationName == kLabelPrinter)
        return {PrinterKind::none, PrinterKind::usbSerial, PrinterKind::network};
    return {PrinterKind::none,        PrinterKind::builtIn58mm,   PrinterKind::builtIn80mm,
            PrinterKind::network80mm, PrinterKind::bluetooth58mm, PrinterKind::bluetooth80mm};
}

// Never returns an empty list, which lets addDeviceBlock() select item 0 without a check. With
// COM3 listed and COM5 stored, it gives COM3 and COM5. With nothing listed and COM5 stored, it
// gives COM5 alone. With neither, it gives the placeholder text with an empty value.
QList<PrinterConfigScreen::Choice> PrinterConfigScreen::deviceChoices(const QList<PrinterPortEntry>& listed,
                                                                      const QString& stored, const QString& emptyKey)
{
    QList<Choice> choices;
    bool storedListed = false;
    for (const PrinterPortEntry& entry : listed) {
        choices.append({entry.name, entry.value});
        storedListed = storedListed || entry.value == stored;
    }
    if (!stored.isEmpty() && !storedListed)
        choices.append({stored, stored});
    if (choices.isEmpty())
        choices.append({::tr(emptyKey), QString()});
    return choices;
}

// The spinner sits in the top bar and is made once in the constructor, not by fillBody(), so a
// change of theme has to recolour it here.
void PrinterConfigScreen::restyled(const AppTheme& theme) { m_spinner->setColor(theme.onBrand); }

// Draws the whole body from the working copies. Each location card is tied to its position in
// m_configs, which its handlers capture. That works because entries are replaced in place and not
// moved, added or removed while the screen is open.
void PrinterConfigScreen::fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme)
{
    // Asks about both fetches, so the one that ends first does not hide the spinner while the
    // other is still running.
    m_spinner->setVisible(isFetching());
    column->setSpacing(T::Space::section);
    column->addWidget(buildLayoutCard(Designer::receipt, holder, theme));
    column->addWidget(buildTicketCard(holder, theme));
    column->addWidget(buildLayoutCard(Designer::salesHistory, holder, theme));
    for (int i = 0; i < m_configs.size(); ++i)
        column->addWidget(buildLocationCard(i, holder, theme));
    column->addStretch(1);
}

QWidget* PrinterConfigScreen::switchRow(const QString& name, const QString& titleKey, const QString& descriptionKey,
                                        bool on, std::function<void(bool)> toggled, QWidget* parent,
                                        const AppTheme& theme)
{
    // The leading :: is needed: without it the name would find this member again instead of the
    // free function. An empty description key is passed on as an empty text and not looked up.
    return ::switchRow(name, ::tr(titleKey), descriptionKey.isEmpty() ? QString() : ::tr(descriptionKey), on,
                       std::move(toggled), parent, theme);
}

QWidget* PrinterConfigScreen::buildTicketCard(QWidget* parent, const AppTheme& theme)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("orderTicketCard"));
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(T::Space::block, T::Space::block, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::md);
    column->addWidget(styledLabel(::tr(QStringLiteral("order_ticket_settings")), theme, T::Type::heading,
                                  &AppTheme::title, T::Weight::bold, card, true));
    column->addWidget(styledLabel(::tr(QStringLiteral("order_ticket_settings_desc")), theme, T::Type::label,
                                  &AppTheme::prose, T::Weight::regular, card, true));
    column->addWidget(designerBox(Designer::kitchen, card, theme));
    column->addWidget(divider(card, theme));
    // The switches are given m_ticket, the copy that save() writes. The reset of the waiting
    // number is different: it runs at once and does not wait for Save.
    OrderTicketSwitches::add(
        column, card, theme, m_state, m_ticket, [this] { rebuild(); }, [this] { resetWaitingNumber(this); });
    return card;
}

// The location's name decides the offered kinds and the label and cashier parts; the connection
// type decides the device, network and Bluetooth parts. This is why a change of kind needs a
// redraw.
QWidget* PrinterConfigScreen::buildLocationCard(int index, QWidget* parent, const AppTheme& theme)
{
    const PrinterLocationConfig& entry = m_configs[index];
    auto* card = new QFrame(parent);
    const QString cardName = QStringLiteral("locationCard%1").arg(index);
    card->setObjectName(cardName);
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::md);

    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    auto* name =
        styledLabel(entry.locationName, theme, T::Type::heading, &AppTheme::title, T::Weight::bold, card, true);
    head->addWidget(name, 1);
    // A kind() without a value is not equal to none either, so a location with such a kind still
    // gets the button.
    if (entry.kind() != PrinterKind::none) {
        // Kept by location name in a member, because the button itself is made anew at each redraw
        // and could not remember that a test is running.
        const bool running = m_testPrinting.contains(entry.locationName);
        auto* test = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("test_print"))), card);
        test->setObjectName(QStringLiteral("testPrint%1").arg(index));
        test->setCursor(Qt::PointingHandCursor);
        Look::button(test, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
        test->setEnabled(!running);
        if (running) {
            // The spinner is placed by hand and not by a layout: half of the height left over by
            // its 18 pixels goes above it. The spaces put before the text make room for it.
            auto* spinner = new BusySpinner(18, theme.accent, test);
            spinner->move(T::Space::xl, (T::Size::touch - 18) / 2);
            test->setText(QStringLiteral("      ") + test->text());
        } else {
            test->setIcon(AppIcons::pixmap(AppIcons::Kind::print, T::Size::icon, theme.title));
        }
        connect(test, &QPushButton::clicked, this, [this, index] { testPrint(this, index); });
        head->addWidget(test);
    }
    column->addLayout(head);

    column->addWidget(styledLabel(::tr(QStringLiteral("connection_type")), theme, T::Type::label,
                                  &AppTheme::textSecondary, T::Weight::semiBold, card));
    auto* kinds = new ChoiceBox(card);
    kinds->setObjectName(QStringLiteral("connectionType%1").arg(index));
    Look::dropDown(kinds, theme, T::Type::body);
    kinds->setArrowColor(theme.textSecondary);
    // Each item holds its kind's stored word, the one that is saved.
    const QList<PrinterKind> offered = kindsFor(entry.locationName);
    for (const PrinterKind kind : offered)
        kinds->addItem(kindText(kind), toText(kind));
    // An ordinary location stored as USB/SERIAL, for example, is not covered by its six offered
    // kinds and gets a seventh item. Without it the search below would find nothing and the box
    // would show no selection.
    if (!entry.kind() || !offered.contains(*entry.kind())) // kept until another is chosen
        kinds->addItem(kindText(entry.connectionType), entry.connectionType.text());
    kinds->setCurrentIndex(kinds->findData(entry.connectionType.text()));
    connect(kinds, &QComboBox::activated, this, [this, index, kinds](int row) {
        chooseKind(index, StoredWord<PrinterKind>::fromStored(kinds->itemData(row).toString()));
    });
    column->addWidget(kinds);

    if (entry.locationName == kLabelPrinter && entry.kind() != PrinterKind::none)
        addLabelSettings(column, card, theme);
    if (isDeviceKind(entry.connectionType))
        addDeviceBlock(column, index, false, card, theme);
    if (isNetwork(entry.connectionType))
        addNetworkBlock(column, index, card, theme);
    if (isBluetooth(entry.connectionType)) {
        addDeviceBlock(column, index, true, card, theme);
        addBluetoothSettings(column, index, card, theme);
    }
    if (entry.locationName == kCashierPrinter)
        addCashierOptions(column, index, card, theme);
    return card;
}

// Where no device is stored yet, takes the first one fetched. The list shows its first item in
// that case without storing it, so this makes the stored value agree with what is seen. A device
// already stored is left as it is.
void PrinterConfigScreen::chooseKind(int index, const StoredWord<PrinterKind>& kind)
{
    PrinterLocationPatch patch;
    patch.connectionType = kind;
    const PrinterLocationConfig& entry = m_configs[index];
    if (isDeviceKind(kind) && !m_usbSerialPorts.isEmpty() && entry.usbSerialPort.isEmpty())
        patch.usbSerialPort = m_usbSerialPorts.first().value;
    if (isBluetooth(kind) && !m_bluetoothDevices.isEmpty() && entry.bluetoothMacAddress.isEmpty())
        patch.bluetoothMacAddress = m_bluetoothDevices.first().value;
    // The fields of the block that goes away stay as they were stored; refusals of them lapse.
    const QString prefix = QString::number(index) + QLatin1Char('/');
    // A refusal whose field is no longer shown would block saving with nothing on screen to mend.
    // The slash in the prefix keeps location 1 from matching the keys of location 10. Both maps
    // lose the same key, and erase() gives the next position, so only the other branch steps
    // forward.
    for (auto it = m_refused.begin(); it != m_refused.end();) {
        if (it.key().startsWith(prefix)) {
            m_refusedText.remove(it.key());
            it = m_refused.erase(it);
        } else {
            ++it;
        }
    }
    edit(index, patch, true);
}

// The way by which location edits reach m_configs. Choices that change what the cards show ask for
// a redraw; typing does not, since that would replace the field in use. An index out of range is
// ignored.
void PrinterConfigScreen::edit(int index, const PrinterLocationPatch& patch, bool redraw)
{
    if (index < 0 || index >= m_configs.size())
        return;
    m_configs[index] = m_configs[index].copyWith(patch);
    if (redraw)
        rebuild();
}

// With a negative argument it looks at all locations, otherwise at the given one. From a key that
// starts with "2/" it reads index 2 and puts that location's name before the reason. An empty
// result means that nothing stands refused.
QString PrinterConfigScreen::firstRefusal(int only) const
{
    for (auto it = m_refused.cbegin(); it != m_refused.cend(); ++it) {
        const int index = it.key().section(QLatin1Char('/'), 0, 0).toInt();
        if (only < 0 || index == only)
            return m_configs.value(index).locationName + QStringLiteral(": ") + it.value();
    }
    return {};
}

QCoro::Task<void> PrinterConfigScreen::fetchDevices(QPointer<PrinterConfigScreen> self, bool bluetooth)
{
    if (!self)
        co_return;
    (bluetooth ? self->m_fetchingBluetooth : self->m_fetchingPorts) = true;
    self->m_spinner->setVisible(true);
    const QString method = bluetooth ? QStringLiteral("getBluetoothDevices") : QStringLiteral("getUsbSerialPorts");
    // Tells a failed fetch from one that found nothing: a failure leaves it empty and the earlier
    // list stays, while an empty answer replaces that list.
    std::optional<QList<PrinterPortEntry>> listed;
    // Failures are only logged. The user still sees the stored device or the placeholder and can
    // press refresh.
    try {
        listed = co_await PrinterChannel::getDeviceList(method);
    } catch (const PrinterChannelError& error) {
        if (!bluetooth && error.kind() == PrinterChannelError::Kind::notImplemented)
            qCDebug(lcPrint).noquote() << QStringLiteral("USB/Serial ports channel not implemented on this platform.");
        else
            qCDebug(lcPrint).noquote() << (bluetooth ? QStringLiteral("Error fetching Bluetooth devices: ")
                                                     : QStringLiteral("Error fetching USB/Serial ports: "))
                    + QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        qCDebug(lcPrint).noquote() << (bluetooth ? QStringLiteral("Error fetching Bluetooth devices: ")
                                                 : QStringLiteral("Error fetching USB/Serial ports: "))
                + QString::fromUtf8(error.what());
    }
    // The screen may have been closed during the wait, so its members must not be touched before
    // this check.
    if (!self)
        co_return;
    if (listed)
        (bluetooth ? self->m_bluetoothDevices : self->m_usbSerialPorts) = *listed;
    (bluetooth ? self->m_fetchingBluetooth : self->m_fetchingPorts) = false;
    // Runs after a failure too, since fillBody() is also what updates the spinner.
    self->rebuild();
}

QCoro::Task<void> PrinterConfigScreen::testPrint(QPointer<PrinterConfigScreen> self, int index)
{
    if (!self || index < 0 || index >= self->m_configs.size())
        co_return;
    // A copy of the entry as edited, saved or not, so settings can be tried before Save. It also
    // stays the same if the card is edited while the test is printing.
    const PrinterLocationConfig entry = self->m_configs[index];
    if (self->m_testPrinting.contains(entry.locationName))
        co_return;
    // Looks at this location only; a refused port elsewhere does not prevent the test here.
    if (const QString refusal = self->firstRefusal(index); !refusal.isEmpty()) {
        ToastService::error(refusal);
        co_return;
    }
    if (isNetwork(entry.connectionType) && entry.ipAddress.trimmed().isEmpty()) {
        ToastService::error(::tr(QStringLiteral("ip_address_required")));
        co_return;
    }
    // Noted before the wait, and followed by a redraw that disables the button. A second call for
    // the same location ends at the check above.
    self->m_testPrinting.insert(entry.locationName);
    self->rebuild();
    PosState& state = self->m_state;
    const ActionResult result = co_await state.devices().printTestReceiptForConfig(entry);
    if (!self)
        co_return;
    // Cleared whether or not the print succeeded; otherwise the button would stay disabled.
    self->m_testPrinting.remove(entry.locationName);
    self->rebuild();
    if (result.ok)
        ToastService::success(::tr(QStringLiteral("test_print_sent_success")) + QStringLiteral(" (")
                              + entry.locationName + QLatin1Char(')'));
    else
        ToastService::error(result.error);
}

QCoro::Task<void> PrinterConfigScreen::resetWaitingNumber(QPointer<PrinterConfigScreen> self)
{
    if (!self)
        co_return;
    // Passes the key of the message to use for a failure. The redraw afterwards is skipped if the
    // screen has been closed meanwhile.
    co_await OrderTicketSwitches::resetWaitingNumber(self->m_state, QStringLiteral("printer_config_save_failed"));
    if (self)
        self->rebuild();
}

QCoro::Task<void> PrinterConfigScreen::save(QPointer<PrinterConfigScreen> self)
{
    // m_saving turns away a second press while the first save is still waiting. It is set only
    // after the refusal check, so a refused save does not leave it standing.
    if (!self || self->m_saving)
        co_return;
    if (const QString refusal = self->firstRefusal(); !refusal.isEmpty()) {
        ToastService::error(refusal);
        co_return;
    }
    self->m_saving = true;
    PosState& state = self->m_state;
    // Copies, so edits made while the writes are running do not alter what is being written.
    const QList<PrinterLocationConfig> configs = self->m_configs;
    const OrderTicketSwitches::Flags ticket = self->m_ticket;
    const bool locationsSaved = co_await state.devices().savePrinterLocationConfigs(configs);
    // Written even when the locations could not be saved; the results are judged together at the
    // end.
    const bool ticketSaved = co_await state.devices().updateOrderTicketSettings(ticket.logo, ticket.locationStoreName,
                                                                                ticket.title, ticket.waitingNumber);
    // The label settings, each only when it changed here.
    const LabelSettings label = self->m_label;
    const TerminalSettings& stored = state.settings();
    bool labelSaved = true;
    // The await stands to the left of && so that it runs whatever came before. The other way
    // round, an earlier failure would skip this write.
    if (label.language != stored.labelPrinterLanguage)
        labelSaved = co_await state.devices().updateLabelPrinterLanguage(label.language) && labelSaved;
    // Width and height are written in one call, so a change to either sends both.
    if (label.width != stored.labelPrinterWidth || label.height != stored.labelPrinterHeight)
        labelSaved = co_await state.devices().updateLabelSize(label.width, label.height) && labelSaved;
    if (label.shiftX != stored.labelPrinterShiftX)
        labelSaved = co_await state.devices().updateLabelShiftX(label.shiftX) && labelSaved;
    if (!self)
        co_return;
    self->m_saving = false;
    // One message stands for any failed write. The screen stays open with its copies as they were,
    // so Save can be pressed again, and label settings that were already stored are then skipped
    // by the comparisons above.
    if (!locationsSaved || !ticketSaved || !labelSaved) {
        ToastService::error(::tr(QStringLiteral("printer_config_save_failed")));
        co_return;
    }
    ToastService::success(::tr(QStringLiteral("printer_config_saved_success")));
    self->done(true);
}
