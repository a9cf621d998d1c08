#pragma once

#include "models/customer_model.h"
#include "ui/layer_stack.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SlowWaitLine;
struct AppTheme;

// Finds a customer of the back office by name, phone, code or card and attaches the chosen one
// to the order. Every change of the search text asks again at once; only the newest answer is
// shown, so a slow early search never replaces the list of a later one.
class CustomerLookupModal : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerLookupModal)
public:
    explicit CustomerLookupModal(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override;

    QLineEdit* searchInput() const { return m_input; }
    bool isLoading() const { return m_loading; }
    // The customers of the last answer shown, in its order.
    const QList<CustomerModel>& customers() const { return m_customers; }

    // A group's colour code ("#1890ff", "1890FF", "##1890ff") as an opaque colour; nothing when
    // it is not six hexadecimal digits once the "#" signs are gone.
    static std::optional<QColor> hexToColor(const QString& code);
    // A tier's percentage in its shortest exact form with at least one decimal: 10 -> "10.0".
    static QString percentText(double percentage);

    // Opens the look-up over `anchor`'s window; ends when it closes.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

private:
    // The dialog's parts under its title.
    QLineEdit* buildSearch(const AppTheme& theme, QWidget* parent);
    QStackedWidget* buildResults(const AppTheme& theme, QWidget* parent);
    void loadCustomers(std::optional<QString> query = std::nullopt);
    QCoro::Task<void> fetch(std::optional<QString> query, int generation);
    void showResults();
    QWidget* buildRow(const CustomerModel& customer, QWidget* parent);
    QPushButton* buildAttachButton(const CustomerModel& customer, QWidget* row);
    void pressRowButton(const CustomerModel& customer);

    PosState& m_state;
    QLineEdit* m_input = nullptr;
    QToolButton* m_inputClear = nullptr;
    QStackedWidget* m_results = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QLabel* m_error = nullptr;
    QScrollArea* m_list = nullptr;
    QList<CustomerModel> m_customers;
    bool m_loading = false;
    QString m_errorText;
    int m_generation = 0;
};
