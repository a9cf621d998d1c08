#pragma once

#include "models/printer_kind.h"
#include "models/stored_word.h"
#include "state/action_result.h"

#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class PosState;

// Settings reading and writing in one place: the local settings read of every load, the back
// office's system settings applied, the hidden configuration dialog's values stored, and the
// damaged local files set aside since the last look. The start-up load calls it; it never calls
// the load back.
class SettingsLoad : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsLoad)
public:
    using Json = nlohmann::ordered_json;

    explicit SettingsLoad(PosState& state);

    // The settings read of every load: the session's binding, the terminal settings, the store
    // profile, the signed-in employee and the order side's stored values. Never raises.
    QCoro::Task<void> loadConfigSettings();

    // The back office's system settings applied to the terminal settings and the store profile
    // (the settings part of the start-up load); raises on a reply of the wrong shape.
    QCoro::Task<void> applySystemSettings(std::optional<Json> reply);

    // The hidden configuration dialog's values stored in one write and the back-office client
    // pointed at the address; the caller reloads. An empty address is refused with an error text.
    ActionResult storeConfigSettings(const QString& apiBaseUrl, bool autoPrint, const QString& bluetoothDevice,
                                     const StoredWord<PrinterKind>& connectionType, const QString& ipAddress,
                                     const QString& printerName, int port, const QString& usbDevice, int paperWidth,
                                     const QString& printerServiceUrl, const QString& scannerConnectionType);

    // The back-office address the client uses now, and an address as the client would store it
    // (empty for an empty one), for the configuration dialog.
    QString apiBaseUrl() const;
    static QString normalizeApiAddress(const QString& address);

    // Damaged local files found since the last look, set aside and said once.
    void reportSetAsideFiles();

private:
    PosState& m_state;
};
