// The blocks of a location card that follow its kind: label settings, the printer/port and
// Bluetooth lists, the network address, the Bluetooth feed settings and the cashier options.
#include "screens/devices/printer_config_screen.h"

#include "l10n/app_localizations.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

// Wraps its text, so a long translation grows downward instead of forcing the card wider.
QLabel* label(const QString& text, const AppTheme& theme, int size, Look::Ink ink, int weight, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    Look::text(l, theme, size, ink, weight);
    l->setWordWrap(true);
    return l;
}

// Builds one styled input whose object name is its handle. The text goes in before the validator,
// so a stored value that the pattern would refuse is still shown. An empty pattern, as the network
// address passes, leaves the field without a validator.
QLineEdit* entry(const QString& name, const QString& text, const QString& pattern, Qt::InputMethodHints hints,
                 QWidget* parent, const AppTheme& theme)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    Look::lineEdit(field, theme, T::Type::body, T::Size::touch);
    if (!pattern.isEmpty())
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    field->setInputMethodHints(hints);
    return field;
}

// A labelled field with a note below it, as one column.
QWidget* labelled(const QString& labelKey, QWidget* field, const QString& note, QWidget* parent, const AppTheme& theme)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::xs);
    column->addWidget(label(::tr(labelKey), theme, T::Type::label, &AppTheme::textSecondary, T::Weight::semiBold, box));
    // The field arrives as a child of the card; from here the box owns it, so both are shown,
    // hidden and deleted together.
    field->setParent(box);
    column->addWidget(field);
    if (!note.isEmpty())
        column->addWidget(label(note, theme, T::Type::small, &AppTheme::faint, T::Weight::regular, box));
    return box;
}

// The row has no parent: the caller must hand it to addLayout(), which takes ownership. Both
// halves get equal width and hang from the top, so a note or a refusal under one field does not
// push the other out of line.
QHBoxLayout* sideBySide(QWidget* left, QWidget* right)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(T::Space::xl);
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return row;
}

// Text that is no number, such as an empty field or a lone "-", gives nullopt and leaves the
// choice to the caller: the label sizes ignore it, the shift takes it as 0.
std::optional<double> realOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Writes up to ten significant digits and marks whole numbers as decimals: 80 becomes "80.0",
// while 12.5 stays "12.5". A number in exponent form, such as "1e+20", is left alone, since a ".0"
// after the exponent would spoil it.
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', 10);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

// Works on m_label rather than on a location's entry, so it needs no index and its handlers write
// straight to the member instead of going through edit(). None of them redraws, because the
// widgets already show what was entered.
void PrinterConfigScreen::addLabelSettings(QVBoxLayout* column, QWidget* card, const AppTheme& theme)
{
    // Shown as edited here (a redraw keeps the edits); Save writes them.
    const LabelSettings& settings = m_label;
    auto* languages = new ChoiceBox(card);
    languages->setObjectName(QStringLiteral("labelLanguage"));
    Look::dropDown(languages, theme, T::Type::body);
    languages->setArrowColor(theme.textSecondary);
    // Each item holds its language's stored word; one this terminal does not know is offered as
    // it was stored until another is chosen.
    const QList<QPair<LabelLanguage, QString>> offered{{LabelLanguage::tspl, QStringLiteral("TSPL (Standard Label)")},
                                                       {LabelLanguage::zpl, QStringLiteral("ZPL (Zebra)")},
                                                       {LabelLanguage::epl, QStringLiteral("EPL (Eltron)")},
                                                       {LabelLanguage::escPos, QStringLiteral("ESC/POS (Raster)")}};
    for (const auto& [value, text] : offered)
        languages->addItem(text, toText(value));
    const QString stored = settings.language.text();
    if (languages->findData(stored) < 0)
        languages->addItem(stored, stored);
    // Searched again because the line above may just have added the item; by now the stored word
    // is in the list, so the index is a real one.
    languages->setCurrentIndex(languages->findData(stored));
    // activated is emitted for the user's choice only, so filling the list does not touch m_label.
    // The choice is read back from the item's stored word, which lets a word without an enum value
    // be picked again too.
    connect(languages, &QComboBox::activated, this, [this, languages](int row) {
        m_label.language = StoredWord<LabelLanguage>::fromStored(languages->itemData(row).toString());
    });
    column->addWidget(labelled(QStringLiteral("label_command_language"), languages, {}, card, theme));

    // Up to four digits and two decimals, so 9999.99 is the most that can be typed. Empty text
    // matches as well, which lets the field be cleared on the way to a new size.
    const QString decimal = QStringLiteral("\\d{0,4}([.,]\\d{0,2})?");
    auto* width = entry(QStringLiteral("labelWidth"), decimalText(settings.width), decimal, Qt::ImhFormattedNumbersOnly,
                        card, theme);
    auto* height = entry(QStringLiteral("labelHeight"), decimalText(settings.height), decimal,
                         Qt::ImhFormattedNumbersOnly, card, theme);
    // Taken at every keystroke; a size that is no number or not above 0 is not taken.
    connect(width, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Replacing 80 by 55 with the backspace key passes through "8" (taken), "" (not taken, 8
        // stays), "5" and "55" (both taken). A field left empty therefore keeps the last size
        // taken, and the next redraw shows that size.
        if (const auto value = realOf(text); value && *value > 0)
            m_label.width = *value;
    });
    connect(height, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = realOf(text); value && *value > 0)
            m_label.height = *value;
    });
    column->addLayout(sideBySide(labelled(QStringLiteral("label_width_mm"), width, {}, card, theme),
                                 labelled(QStringLiteral("label_height_mm"), height, {}, card, theme)));

    auto* shift = entry(QStringLiteral("labelShift"), decimalText(settings.shiftX),
                        QStringLiteral("-?\\d{0,4}([.,]\\d{0,2})?"), Qt::ImhFormattedNumbersOnly, card, theme);
    // Unlike the sizes, the shift may be zero or negative, and text that is no number counts as 0
    // instead of keeping the earlier value.
    connect(shift, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_label.shiftX = realOf(text).value_or(0); });
    column->addWidget(labelled(QStringLiteral("label_horizontal_shift_mm"), shift,
                               QStringLiteral("Shift content rightwards if left side is cutoff (e.g. 12.5 for 55mm "
                                              "label in 80mm printer)"),
                               card, theme));
}

// Serves both device lists: the flag picks the stored field, the fetched list, the texts, the
// object names and the patch field to set. These choices have to agree, or a port would end up
// stored as a Bluetooth address.
void PrinterConfigScreen::addDeviceBlock(QVBoxLayout* column, int index, bool bluetooth, QWidget* card,
                                         const AppTheme& theme)
{
    const PrinterLocationConfig& entry = m_configs[index];
    const QString stored = bluetooth ? entry.bluetoothMacAddress : entry.usbSerialPort;
    // The stored value goes in as well, so a device that is switched off or not yet fetched keeps
    // its place in the list.
    const QList<Choice> choices =
        deviceChoices(bluetooth ? m_bluetoothDevices : m_usbSerialPorts, stored,
                      bluetooth ? QStringLiteral("no_paired_bt_devices") : QStringLiteral("no_devices_detected"));
    auto* list = new ChoiceBox(card);
    list->setObjectName(
        (bluetooth ? QStringLiteral("bluetoothDevice%1") : QStringLiteral("usbSerialPort%1")).arg(index));
    Look::dropDown(list, theme, T::Type::body);
    list->setArrowColor(theme.textSecondary);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const Choice& choice : choices)
        list->addItem(choice.text, choice.value);
    // An empty stored value shows the first item without storing it.
    list->setCurrentIndex(stored.isEmpty() ? 0 : qMax(0, list->findData(stored)));
    // The item's value is patched in, not its text. Picking the placeholder of an empty list
    // therefore patches in an empty string.
    connect(list, &QComboBox::activated, this, [this, index, list, bluetooth](int row) {
        PrinterLocationPatch patch;
        (bluetooth ? patch.bluetoothMacAddress : patch.usbSerialPort) = list->itemData(row).toString();
        edit(index, patch, true);
    });

    auto* refresh = new QToolButton(card);
    refresh->setObjectName(
        (bluetooth ? QStringLiteral("refreshBluetooth%1") : QStringLiteral("refreshPorts%1")).arg(index));
    refresh->setFixedSize(T::Size::touch, T::Size::touch);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setToolTip(::tr(bluetooth ? QStringLiteral("refresh_bt_devices") : QStringLiteral("refresh_ports")));
    refresh->setIcon(AppIcons::pixmap(AppIcons::Kind::refresh, T::Size::icon, theme.accent));
    refresh->setIconSize(QSize(T::Size::icon, T::Size::icon));
    Look::roundIconButton(refresh, theme, &AppTheme::card, &AppTheme::outline, &AppTheme::hover, T::Size::touch);
    // Fetches this block's list only. The lists belong to the screen and not to a card, so one
    // refresh serves each location card that shows the same kind of device.
    connect(refresh, &QToolButton::clicked, this, [this, bluetooth] { fetchDevices(this, bluetooth); });

    // labelled() takes a widget, so the list and its button are wrapped in one instead of being
    // passed as a bare layout.
    auto* row = new QWidget(card);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(T::Space::md);
    line->addWidget(list, 1);
    line->addWidget(refresh);
    column->addWidget(labelled(bluetooth ? QStringLiteral("paired_bt_printer") : QStringLiteral("usb_serial_port"), row,
                               {}, card, theme));
}

// The address is taken as typed, apart from spaces at its ends, with no check of its form here;
// testPrint() turns down an empty one. The port beside it has limits, which wholeNumberField()
// keeps.
void PrinterConfigScreen::addNetworkBlock(QVBoxLayout* column, int index, QWidget* card, const AppTheme& theme)
{
    auto* address = entry(QStringLiteral("ipAddress%1").arg(index), m_configs[index].ipAddress, {},
                          Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText, card, theme);
    connect(address, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        PrinterLocationPatch patch;
        patch.ipAddress = text.trimmed();
        // No redraw while typing: it would replace the very field that holds the cursor.
        edit(index, patch, false);
    });
    auto* addressBox = labelled(QStringLiteral("ip_address"), address, {}, card, theme);
    column->addLayout(
        sideBySide(addressBox, wholeNumberField(index, Field::port, QStringLiteral("port"), {}, card, theme)));
}

// The defaults named in these notes repeat the fallbacks in wholeNumberField() (256, 12 and 0), so
// a change to one has to be made in both.
void PrinterConfigScreen::addBluetoothSettings(QVBoxLayout* column, int index, QWidget* card, const AppTheme& theme)
{
    column->addLayout(sideBySide(wholeNumberField(index, Field::chunkSize, QStringLiteral("chunk_size_bytes"),
                                                  QStringLiteral("Default: 256 bytes"), card, theme),
                                 wholeNumberField(index, Field::chunkDelay, QStringLiteral("chunk_delay_ms"),
                                                  QStringLiteral("Default: 12 ms"), card, theme)));
    column->addWidget(wholeNumberField(index, Field::blankLines, QStringLiteral("blank_space_lines"),
                                       QStringLiteral("Blank lines at end of bill & receipt (Default: 0)"), card,
                                       theme));
    column->addWidget(switchRow(
        QStringLiteral("autoCut%1").arg(index), QStringLiteral("auto_cut"), QStringLiteral("auto_cut_desc"),
        m_configs[index].autoCut,
        [this, index](bool on) {
            PrinterLocationPatch patch;
            patch.autoCut = on;
            edit(index, patch, true);
        },
        card, theme));
}

void PrinterConfigScreen::addCashierOptions(QVBoxLayout* column, int index, QWidget* card, const AppTheme& theme)
{
    auto* line = new QFrame(card);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    column->addWidget(line);
    column->addWidget(label(::tr(QStringLiteral("configuration_options")), theme, T::Type::bodyStrong, &AppTheme::title,
                            T::Weight::bold, card));
    using Flag = std::optional<bool> PrinterLocationPatch::*;
    const PrinterLocationConfig& entry = m_configs[index];
    // One row per switch: its text key, its present state and the patch member it sets. The key
    // also ends the object name, as in "cashier_open_cash_paid". A further option needs only a row
    // here.
    const struct {
        const char* key;
        bool on;
        Flag flag;
    } rows[]{{"open_cash_print_bill", entry.openCashOnPrintBill, &PrinterLocationPatch::openCashOnPrintBill},
             {"open_cash_paid", entry.openCashOnPrintReceipt, &PrinterLocationPatch::openCashOnPrintReceipt},
             {"auto_print_paid", entry.autoPrintAfterClickPaid, &PrinterLocationPatch::autoPrintAfterClickPaid},
             {"open_success_payment_dialog", entry.openSuccessfulPaymentDialogAfterDone,
              &PrinterLocationPatch::openSuccessfulPaymentDialogAfterDone},
             {"auto_print_kitchen_print_bill", entry.autoPrintOrderItemsOnPrintBill,
              &PrinterLocationPatch::autoPrintOrderItemsOnPrintBill},
             {"auto_print_kitchen_print_receipt", entry.autoPrintOrderItemsOnPrintReceipt,
              &PrinterLocationPatch::autoPrintOrderItemsOnPrintReceipt}};
    for (const auto& row : rows) {
        // The table is gone once this method returns, while the switch lives on, so the handler
        // keeps its own copy of the member pointer.
        const Flag flag = row.flag;
        const QString key = QString::fromLatin1(row.key);
        column->addWidget(switchRow(
            QStringLiteral("cashier_") + key, key, {}, row.on,
            [this, index, flag](bool on) {
                PrinterLocationPatch patch;
                // Only the chosen optional is filled; the other members of the patch stay empty,
                // which marks them as not edited.
                patch.*flag = on;
                edit(index, patch, true);
            },
            card, theme));
    }
}

// Builds a number field from one Rule per kind of field. Accepted values reach m_configs at each
// keystroke through edit(). Refused ones are kept as reason and text in m_refused and
// m_refusedText, where firstRefusal() finds them and holds up save() and testPrint().
QWidget* PrinterConfigScreen::wholeNumberField(int index, Field field, const QString& labelKey, const QString& note,
                                               QWidget* card, const AppTheme& theme)
{
    // Not named entry, as in the other blocks: a local of that name would hide the entry() helper
    // called below.
    const PrinterLocationConfig& config = m_configs[index];
    struct Rule {
        const char* name;
        qint64 stored;
        qint64 fallback; // stored for a text that is no number
        qint64 lowest, highest;
        const char* reasonKey; // empty: stored as typed
    };
    const Rule rule = [&]() -> Rule {
        switch (field) {
        // A cleared port field takes 9100, which passes the limits. A typed 0 is a number, so it
        // does not fall back but is refused as below 1.
        case Field::port: return {"port", config.port, 9100, 1, 65535, "printer_port_range"};
        case Field::chunkSize: return {"chunkSize", config.chunkSize, 256, 0, LLONG_MAX, "printer_value_not_negative"};
        case Field::chunkDelay:
            return {"chunkDelay", config.chunkDelay, 12, 0, LLONG_MAX, "printer_value_not_negative"};
        case Field::blankLines: break;
        }
        // The limits span the whole range, so a blank line count is never refused and the empty
        // reason is never looked up.
        return {"blankLines", config.blankSpaceSize, 0, LLONG_MIN, LLONG_MAX, ""};
    }();
    // chooseKind() and firstRefusal() read the location index from the part of this key before the
    // slash, so the form of the key cannot be changed here alone.
    const QString key = refusalKey(index, field);
    // A refused text wins over the stored value. Without this, a redraw caused by some other
    // switch would put the old number back while the refusal still blocked saving.
    const QString shown = m_refusedText.contains(key) ? m_refusedText.value(key) : QString::number(rule.stored);
    // The pattern is wider than the limits on purpose of the check below: 70000 as a port or -1 as
    // a chunk size can be typed and is then answered with a reason, not silently swallowed.
    auto* input = entry(QString::fromLatin1(rule.name) + QString::number(index), shown,
                        field == Field::port ? QStringLiteral("\\d{0,6}") : QStringLiteral("-?\\d{0,7}"),
                        Qt::ImhDigitsOnly, card, theme);
    auto* box = labelled(labelKey, input, note, card, theme);
    // Made even when nothing is refused, only hidden, so the handler can show and hide it without
    // a redraw.
    auto* reason = label(m_refused.value(key), theme, T::Type::small, &AppTheme::dangerInk, T::Weight::semiBold, box);
    reason->setObjectName(QString::fromLatin1(rule.name) + QStringLiteral("Refused%1").arg(index));
    reason->setVisible(m_refused.contains(key));
    box->layout()->addWidget(reason);

    // The label sits in the same box as the input, so the captured pointer is good for as long as
    // the input can emit. The rule is copied, because the local one ends with this method.
    connect(input, &QLineEdit::textEdited, this, [this, index, field, key, rule, reason](const QString& text) {
        bool isNumber = false;
        const qint64 typed = text.trimmed().toLongLong(&isNumber);
        const qint64 value = isNumber ? typed : rule.fallback;
        // Typing 70000 into an empty port field takes 7, 70, 700 and 7000 in turn and then refuses
        // the fifth digit's result. m_configs keeps 7000, but the standing refusal prevents that
        // from being saved.
        if (value < rule.lowest || value > rule.highest) {
            // Refused: the last value that was taken stays in the entry until this is mended.
            m_refused.insert(key, ::tr(QString::fromLatin1(rule.reasonKey)));
            m_refusedText.insert(key, text);
            reason->setText(m_refused.value(key));
            reason->setVisible(true);
            return;
        }
        m_refused.remove(key);
        m_refusedText.remove(key);
        reason->setVisible(false);
        PrinterLocationPatch patch;
        switch (field) {
        case Field::port: patch.port = value; break;
        case Field::chunkSize: patch.chunkSize = value; break;
        case Field::chunkDelay: patch.chunkDelay = value; break;
        case Field::blankLines: patch.blankSpaceSize = value; break;
        }
        // Drawn in place as above, so no redraw is asked for and the cursor stays where it is.
        edit(index, patch, false);
    });
    return box;
}
