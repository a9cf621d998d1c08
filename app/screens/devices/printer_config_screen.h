#pragma once

#include "models/label_language.h"
#include "printing/printer_channel.h"
#include "printing/printer_location_config.h"
#include "screens/common/admin_page.h"
#include "screens/devices/order_ticket_switches.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <qcorotask.h>

class PosState;
class QLineEdit;
class QVBoxLayout;
class BusySpinner;
struct AppTheme;

// The printer routing screen: every printer location of the branch bound to a connection, the
// label printer's settings, a test print per location, the order-ticket switches with the
// waiting-number reset, and the printer log. It works on copies of the locations and the ticket
// switches and label settings; Save writes them and closes, and only a Save whose writes went
// through says so. The waiting-number reset is written at once. Opened from the sale screen's
// drawer as a full-window layer.
class PrinterConfigScreen : public AdminPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterConfigScreen)
public:
    explicit PrinterConfigScreen(PosState& state, QWidget* parent = nullptr);

    // The drawer's row; it asks for the settings right, else a supervisor, before opening.
    static void registerDrawerEntry();
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    // One item of a device choice list: what it shows and what it stores.
    struct Choice {
        QString text;
        QString value;
        bool operator==(const Choice&) const = default;
    };
    // The listed devices, then the stored value when none of them has it, else the one item
    // `emptyKey` names, storing the empty text.
    static QList<Choice> deviceChoices(const QList<PrinterPortEntry>& listed, const QString& stored,
                                       const QString& emptyKey);
    // The kinds the location's list offers, in order.
    static QList<PrinterKind> kindsFor(const QString& locationName);

    const QList<PrinterLocationConfig>& entries() const { return m_configs; }
    bool isFetching() const { return m_fetchingPorts || m_fetchingBluetooth; }

private:
    enum class Field { port, chunkSize, chunkDelay, blankLines };
    enum class Designer { receipt, kitchen, salesHistory };

    void fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme) override;
    void restyled(const AppTheme& theme) override;
    QWidget* buildTicketCard(QWidget* parent, const AppTheme& theme);
    // The receipt and sales-history layout cards, and the tinted box that opens a designer.
    QWidget* buildLayoutCard(Designer designer, QWidget* parent, const AppTheme& theme);
    QWidget* designerBox(Designer designer, QWidget* parent, const AppTheme& theme);
    QWidget* buildLocationCard(int index, QWidget* parent, const AppTheme& theme);
    void addLabelSettings(QVBoxLayout* column, QWidget* card, const AppTheme& theme);
    void addDeviceBlock(QVBoxLayout* column, int index, bool bluetooth, QWidget* card, const AppTheme& theme);
    void addNetworkBlock(QVBoxLayout* column, int index, QWidget* card, const AppTheme& theme);
    void addBluetoothSettings(QVBoxLayout* column, int index, QWidget* card, const AppTheme& theme);
    void addCashierOptions(QVBoxLayout* column, int index, QWidget* card, const AppTheme& theme);
    QWidget* wholeNumberField(int index, Field field, const QString& labelKey, const QString& note, QWidget* card,
                              const AppTheme& theme);
    QWidget* switchRow(const QString& name, const QString& titleKey, const QString& descriptionKey, bool on,
                       std::function<void(bool)> toggled, QWidget* parent, const AppTheme& theme);

    void chooseKind(int index, const StoredWord<PrinterKind>& kind);
    void edit(int index, const PrinterLocationPatch& patch, bool redraw);
    // The first field the form refuses (of entry `only`, or of any), as "location: reason";
    // empty when none.
    QString firstRefusal(int only = -1) const;
    static QString refusalKey(int index, Field field) { return QStringLiteral("%1/%2").arg(index).arg(int(field)); }

    static QCoro::Task<void> fetchDevices(QPointer<PrinterConfigScreen> self, bool bluetooth);
    static QCoro::Task<void> testPrint(QPointer<PrinterConfigScreen> self, int index);
    static QCoro::Task<void> resetWaitingNumber(QPointer<PrinterConfigScreen> self);
    static QCoro::Task<void> save(QPointer<PrinterConfigScreen> self);
    static QCoro::Task<void> editLayout(QPointer<PrinterConfigScreen> self, Designer designer);

    QList<PrinterLocationConfig> m_configs;
    QList<PrinterPortEntry> m_usbSerialPorts;
    QList<PrinterPortEntry> m_bluetoothDevices;
    bool m_fetchingPorts = false;
    bool m_fetchingBluetooth = false;
    QSet<QString> m_testPrinting; // location names
    OrderTicketSwitches::Flags m_ticket;
    // The label printer's settings as edited here, written by Save.
    struct LabelSettings {
        StoredWord<LabelLanguage> language = LabelLanguage::tspl;
        double width = 0;
        double height = 0;
        double shiftX = 0;
    };
    LabelSettings m_label;
    // Refused field texts by "entry index/field", with the reason shown under the field.
    QMap<QString, QString> m_refused;
    QMap<QString, QString> m_refusedText; // what was typed, kept over a redraw
    bool m_saving = false;

    BusySpinner* m_spinner = nullptr;
};
