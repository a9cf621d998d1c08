#pragma once

#include <QList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class BranchPicker;
class BusySpinner;
class CenteredCardPage;
class EmblemBadge;
class ErrorBox;
class LanguageSelectorWidget;
class PosState;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SignInLockout;

// Client setup: binds the terminal to a tenant by its client code, then to one of the tenant's
// branches. One card shows either the code form or, when the tenant has several branches, the
// branch step. Failed checks and the lock-out live only in this screen object. Not wrapped in
// SystemSettingsDetector: here the address comes from the client directory.
class ClientCodeScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientCodeScreen)
public:
    using Json = nlohmann::ordered_json;

    explicit ClientCodeScreen(PosState& state, QWidget* parent = nullptr);
    ~ClientCodeScreen() override;

    bool isBusy() const { return m_busy; }
    bool isBranchStep() const { return m_branchStep; }
    std::optional<QString> errorText() const { return m_errorText; }
    std::optional<QString> selectedBranchId() const { return m_selectedBranchId; }
    const QList<Json>& branches() const { return m_branches; }
    int failedAttempts() const;
    int lockoutSeconds() const;
    SignInLockout* lockout() const { return m_lockout; }

    // A branch's id as text ("id", else "Id", else the fallback) and its label ("name", else
    // "Name", else "Branch").
    static QString branchIdOf(const Json& branch, const QString& fallback);
    static QString branchLabelOf(const Json& branch);

protected:
    // On the branch step Enter goes on, as the primary button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> _handleSubmit();
    QCoro::Task<void> _handleBranchSubmit();
    void _recordFailedAttempt(const QString& message);
    void _startLockout();
    QWidget* _buildClientCodeForm();
    QWidget* _buildBranchSelector();
    void onLockoutChanged();
    void rebuild();
    // A check or a binding under way: the old error goes and the steps hold still.
    void startBusy();
    // It ended: the steps take keys again and the branch picker the focus.
    void endBusy();
    void focusBranchStep();

    PosState& m_state;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    bool m_branchStep = false;
    QList<Json> m_branches;
    std::optional<QString> m_selectedBranchId;
    SignInLockout* m_lockout;
    bool m_wasLocked = false;

    CenteredCardPage* m_cardPage;
    QStackedWidget* m_steps;
    // Code form
    LanguageSelectorWidget* m_language;
    EmblemBadge* m_keyBadge;
    QLabel* m_codeTitle;
    QLabel* m_codeSubtitle;
    QLineEdit* m_codeEntry;
    ErrorBox* m_codeError;
    QPushButton* m_continue;
    BusySpinner* m_continueSpinner;
    // Branch step
    EmblemBadge* m_shopBadge;
    QLabel* m_branchTitle;
    QLabel* m_branchSubtitle;
    BranchPicker* m_branchPicker;
    ErrorBox* m_branchError;
    QPushButton* m_finalize;
    BusySpinner* m_finalizeSpinner;
};
