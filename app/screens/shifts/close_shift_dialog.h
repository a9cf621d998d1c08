#pragma once

#include "models/shift.h"
#include "ui/layer_stack.h"

#include <QList>
#include <nlohmann/json.hpp>
#include <optional>

struct AppTheme;
class AmountField;
class ErrorBox;
class PosState;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

// The close-shift form: the rate, the shift's summary with the cash the drawer should hold, the
// counted cash in dollars and riel (each with its value in the other currency as typed) and a
// note. Cancel (or a tap outside) ends it unanswered; "close shift" asks its opener to run the
// close (closeRequested) and leaves the form up until the opener ends it.
class CloseShiftDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseShiftDialog)
public:
    struct Counted {
        double usd = 0;
        double khr = 0;
    };

    // `membershipCash`: what the shift's own card movements put into the drawer (base currency),
    // as the report counts it; the form expects it on top of the float and the cash sales.
    CloseShiftDialog(PosState& state, Shift shift, double membershipCash = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    // The shift the form was built from: the report prints its figures.
    const Shift& shift() const { return m_shift; }
    // The counted cash, or none with the reason shown in the form when a field holds no number of
    // zero or more.
    std::optional<Counted> readCounted();
    QString notes() const;
    // Why the close failed, in the form's own room above its buttons, where no bar covers them.
    void showFailure(const QString& text);

    // An amount as typed: a number of zero or more, else none. "-0" reads as 0.
    static std::optional<double> readAmount(const QString& text);

signals:
    void closeRequested();

protected:
    // Enter presses the focused button (a field's Enter closes nothing); Esc cancels.
    bool acceptByKey() override { return pressFocusedButton(); }
    bool rejectByKey() override;

private:
    QWidget* buildSection(const AppTheme& theme);
    QLabel* buildRateLine(const AppTheme& theme, QWidget* parent);
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildCounted(QWidget* parent, bool dollars);
    QLayout* buildButtons(const AppTheme& theme);
    void updateConversions();

    PosState& m_state;
    Shift m_shift;
    double m_membershipCash = 0;
    AmountField* m_usd = nullptr;
    AmountField* m_khr = nullptr;
    QLabel* m_usdConverted = nullptr;
    QLabel* m_khrConverted = nullptr;
    QLineEdit* m_notes = nullptr;
    ErrorBox* m_error = nullptr;
};

// The refusal while orders of the shift still wait for payment: how many, the first five of them
// with their status, and one button that closes it.
class UnclearedOrdersDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnclearedOrdersDialog)
public:
    UnclearedOrdersDialog(bool dark, const QList<nlohmann::ordered_json>& orders, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {480, QFrame::sizeHint().height()}; }

    // "INV-12 (Dine-in)": the order number, else "#" and the id; the service type, else "Walk-in".
    static QString orderLine(const nlohmann::ordered_json& order);
};

// A spinner and a line of text while the close and the report run; its opener ends it. Once the
// back office has been at work for its share of the request limit, a second line says so.
class ClosingProgressDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClosingProgressDialog)
public:
    ClosingProgressDialog(bool dark, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {340, QFrame::sizeHint().height()}; }
};
