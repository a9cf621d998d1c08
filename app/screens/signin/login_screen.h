#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>

class CenteredCardPage;
class EmblemBadge;
class ErrorBox;
class LanguageSelectorWidget;
class PinDisplay;
class PinKeypad;
class PosState;
class QLabel;
class QLayout;
class QToolButton;
class QVBoxLayout;
class SignInLockout;
class SlowWaitLine;
class SystemSettingsDetector;

// PIN sign-in: one card with the language chooser and the exit button, the PIN box, the error
// box and the four-digit keypad. The fourth digit submits by itself. Failed attempts and the
// lock-out live only in this screen object. The whole screen lies inside SystemSettingsDetector.
class LoginScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)
public:
    explicit LoginScreen(PosState& state, QWidget* parent = nullptr);
    ~LoginScreen() override;

    QString pin() const { return m_pin; }
    bool isSigningIn() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    int failedAttempts() const;
    int lockoutSeconds() const;
    SignInLockout* lockout() const { return m_lockout; }
    SystemSettingsDetector* detector() const { return m_detector; }

    // How the exit button ends the program; tests replace it.
    static void setExitHandler(std::function<void()> handler);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Digits (the number pad's too), Backspace and Delete act as the keypad's keys; Enter submits.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLayout* buildTopRow(QWidget* card);
    void addGap(QVBoxLayout* column, QWidget* card);
    void buildGreeting(QVBoxLayout* column, QWidget* card);
    void buildPinEntry(QVBoxLayout* column, QWidget* card);
    QLabel* buildHint(QWidget* card);
    void _onKeypadTap(const QString& value);
    QCoro::Task<void> _handleLogin();
    void _recordFailedAttempt(const QString& message);
    void _startLockout();
    QCoro::Task<void> _confirmExit();
    void onLockoutChanged();
    void rebuild();
    void applySizing();

    PosState& m_state;
    QString m_pin;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    SignInLockout* m_lockout;
    bool m_wasLocked = false;
    int m_sizeTier = -1;

    SystemSettingsDetector* m_detector;
    CenteredCardPage* m_cardPage;
    LanguageSelectorWidget* m_language;
    QToolButton* m_exit;
    EmblemBadge* m_badge;
    QLabel* m_title;
    QLabel* m_subtitle;
    PinDisplay* m_pinDisplay;
    ErrorBox* m_error;
    SlowWaitLine* m_slow;
    PinKeypad* m_keypad;
    QLabel* m_hint;
    QList<QWidget*> m_gaps;
};
