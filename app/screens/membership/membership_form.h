#pragma once

#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QDate>
#include <QLineEdit>
#include <optional>

class ChoiceBox;
class PosState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;
struct AppTheme;

// What the membership forms share: a card with an icon title, a scrolling middle and a foot of
// Cancel and one confirm button that stays disabled while the form's request runs, so a second
// press never sends twice. The forms show amounts as "$" and two decimals, not in store money.
class MembershipForm : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MembershipForm)
public:
    MembershipForm(PosState& state, const char* className, int maxWidth, AppIcons::Kind icon, const QColor& iconInk,
                   const QString& title, const QString& confirmText, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    QPushButton* confirmButton() const { return m_confirm; }
    static QString dollars(double amount);
    // The trimmed text as a number; 0 when it is not one.
    static double amountOf(const QString& text);
    // The text form of a failure as the forms show it, "Exception: " included.
    static QString errorText(const std::exception& error);
    // The four tenders a card takes money in.
    static QStringList tenders();

protected:
    const AppTheme& theme() const;
    QVBoxLayout* body() const { return m_bodyLayout; }
    QLabel* addLabel(const QString& text);
    QLineEdit* addField(const QString& hint, const QString& objectName, Qt::InputMethodHints hints = Qt::ImhNone);
    ChoiceBox* addChoice(const QStringList& values, const QStringList& shown, const QString& objectName);
    void addDivider();
    // Runs while the confirm button is disabled; true only when the caller may go on.
    bool beginRequest();
    void endRequest();
    // A request that failed: the form takes input again and a notice says why, unless the screen
    // it was opened over has gone meanwhile. `form` is null when the form itself has closed.
    static void requestFailed(MembershipForm* form, const QWidget* host, const std::exception& error);
    // The request's save is sent now (after any approval, a person's wait): once it has waited
    // long, a line above the buttons says the back office is slow, until endRequest or the close.
    void awaitBackOffice();
    // While a request's outcome waits on the back office, the confirm button stays disabled and
    // a line above it says so (with a spinner), until endRequest or the form closes.
    void showWaiting(const QString& text);
    virtual void confirm() = 0;

    PosState& m_state;

private:
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPushButton* m_confirm = nullptr;
    QWidget* m_waiting = nullptr;
    QLabel* m_waitingText = nullptr;
    SlowWaitLine* m_slow = nullptr;
    int m_maxWidth;
    bool m_busy = false;
};

// The chip serial of a card: a field that opens the card prompt when tapped, shown masked, with a
// clear button while a serial is held.
class ChipField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChipField)
public:
    struct Texts {
        QString hint, unbound, bound;
    };
    ChipField(const AppTheme& theme, Texts texts, QWidget* parent = nullptr);
    QString serial() const { return m_serial; }
    void setSerial(const QString& serial);

signals:
    void tapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_display;
    QPushButton* m_clear;
    QLabel* m_check;
    QLabel* m_caption;
    Texts m_texts;
    QString m_serial;
};

// An expiry day or none ("never expires"), picked on a calendar between two days.
class ExpiryField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpiryField)
public:
    ExpiryField(PosState& state, int daysBack, QWidget* parent = nullptr);
    std::optional<QDate> day() const { return m_day; }
    void setDay(std::optional<QDate> day);
    bool touched() const { return m_touched; }

private:
    QCoro::Task<void> pick();

    PosState& m_state;
    QLabel* m_text;
    QPushButton* m_clear;
    std::optional<QDate> m_day;
    int m_daysBack;
    bool m_touched = false;
};

// One day on a calendar between two days; none when cancelled.
class DayPickDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayPickDialog)
public:
    DayPickDialog(bool dark, QDate initial, QDate first, QDate last, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QDate>> pick(QWidget* anchor, bool dark, QDate initial, QDate first, QDate last);
};
