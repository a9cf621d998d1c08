#pragma once

#include "models/employee.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

struct AppTheme;
class PosState;
class QLayout;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// Binds staff members to the cards they clock in with: find the employee by a tap at the
// reader or by searching the staff list, then bind, replace or remove the card's serial.
// Every code the reader delivers while it is open is taken as a card serial and searched.
class EmployeeCardDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeCardDialog)
public:
    static constexpr int compactBelow = 650;
    static constexpr int searchDelayMs = 300; // a pause in typing before the text is searched
    // Asked of a supervisor when someone below a manager changes a card.
    static inline const QString bindPermission = QStringLiteral("manage_employees");

    explicit EmployeeCardDialog(PosState& state, QWidget* parent = nullptr);
    ~EmployeeCardDialog() override;
    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    // Adds the drawer's employee card row, shown at the attendance station.
    static void registerDrawerEntry();
    // Opens the dialog over `anchor`'s window; a tap outside closes it.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    // Searches the staff for `text` and shows the card's holder, the one name found, or the
    // names to choose from; completes when the reply is shown.
    QCoro::Task<void> performSearch(QString text);

    const std::optional<Employee>& selectedEmployee() const { return m_selected; }
    const QList<Employee>& results() const { return m_results; }
    bool isSearching() const { return m_searching; }

protected:
    bool rejectByKey() override; // Esc closes the dialog, as its close button does

private:
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildSearchField(QWidget* parent);
    QWidget* buildStartView(QWidget* parent);
    QWidget* buildResults(QWidget* parent);
    QWidget* buildResultRow(const Employee& e, const AppTheme& theme, QWidget* list);
    QWidget* buildDetail(QWidget* parent);
    QLayout* buildDetailActions(const AppTheme& theme, QWidget* parent);
    void onCardCode(const QString& code);
    void onTextEdited(const QString& text);
    void startOver();
    QCoro::Task<void> scanFromStart();
    QCoro::Task<void> editCard();

    PosState& m_state;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    bool m_searching = false;
    std::optional<Employee> m_selected;
    QList<Employee> m_results;
    std::optional<QString> m_lastSearched;
    bool m_editingCard = false; // the edit dialog takes the codes meanwhile
    QMetaObject::Connection m_cardSub;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
    bool m_wasCompact = false;
};
