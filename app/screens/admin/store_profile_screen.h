#pragma once

#include "screens/common/admin_page.h"
#include "screens/devices/order_ticket_switches.h"
#include "state/store_profile/store_profile.h"

#include <QPointer>
#include <QString>
#include <qcorotask.h>

class BusySpinner;
class PosState;
class QToolButton;
class QVBoxLayout;
struct AppTheme;

// The terminal's store profile for its branch: the override of the back office's store texts and
// currency, the business type with its default service type, the optional features, the
// order-ticket switches with the waiting number, and the way to both layout designers. It edits a
// working copy; Save checks the exchange rate, writes the profile and then the ticket switches,
// and closes only once both went through. The waiting-number reset and what a designer saves
// take effect at once.
class StoreProfileScreen : public AdminPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreProfileScreen)
public:
    explicit StoreProfileScreen(PosState& state, QWidget* parent = nullptr);

    // The drawer's row; it asks for the settings right, else a supervisor, before opening, and
    // says "saved" once the screen closed after a save.
    static void registerDrawerEntry();
    // Opens the screen over `anchor`'s window; true once it closed after a save.
    static QCoro::Task<bool> open(QWidget* anchor, PosState& state);

    const StoreProfile::Settings& values() const { return m_values; }
    const OrderTicketSwitches::Flags& ticketFlags() const { return m_ticket; }
    QString rateText() const { return m_rateText; }
    // Why the typed rate was refused, shown under its field; empty when it was not.
    QString rateError() const { return m_rateError; }
    bool isSaving() const { return m_saving; }

private:
    void fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme) override;
    void restyled(const AppTheme& theme) override;
    QWidget* card(const QString& name, QWidget* parent, QVBoxLayout** column) const;
    void addHeading(QVBoxLayout* column, const QString& key, QWidget* parent) const;
    void addDesignerEntries(QVBoxLayout* column, int cardNumber, QWidget* card, const AppTheme& theme);
    void addFeatureRows(QVBoxLayout* column, QWidget* card, const AppTheme& theme);
    void addStoreFields(QVBoxLayout* column, QWidget* card, const AppTheme& theme);
    void addCurrencyRows(QVBoxLayout* column, QWidget* card, const AppTheme& theme);
    QWidget* choiceRow(const QString& name, const QString& titleKey, const QStringList& values,
                       const QStringList& shown, const QString& current, std::function<void(const QString&)> picked,
                       QWidget* parent, const AppTheme& theme);

    static QCoro::Task<void> save(QPointer<StoreProfileScreen> self);
    static QCoro::Task<void> resetWaitingNumber(QPointer<StoreProfileScreen> self);
    static QCoro::Task<void> openReceiptDesigner(QPointer<StoreProfileScreen> self);
    static QCoro::Task<void> openKitchenDesigner(QPointer<StoreProfileScreen> self);

    StoreProfile::Settings m_values;
    OrderTicketSwitches::Flags m_ticket;
    QString m_rateText;
    QString m_rateError;
    bool m_saving = false;

    BusySpinner* m_spinner = nullptr;
    QToolButton* m_saveButton = nullptr;
    QPointer<QWidget> m_rateField;
};
