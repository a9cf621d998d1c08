#pragma once

#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QString>
#include <qcorotask.h>

class PosState;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QLineEdit;

// Spends the attached customer's loyalty points as a discount on the order. It reads the store
// once when it is built: a customer who may not redeem sees why and can only close it; otherwise
// the typed points are cut to what the order can take before they are applied.
class RedeemPointsModal : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RedeemPointsModal)
public:
    explicit RedeemPointsModal(PosState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    QLineEdit* pointsInput() const { return m_points; }
    // The points an entry stands for: a whole number cut to 0..maximum, anything else 0.
    static int pointsOf(const QString& entry, int maximum);

    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildNoCustomer();
    // The redeem form's parts, top to bottom.
    void buildRedeem();
    QWidget* buildBalance(const AppTheme& theme);
    void buildRefusal(const AppTheme& theme, const QString& refusal);
    void buildEntry(const AppTheme& theme);
    void buildFoot(const AppTheme& theme);
    void addBalanceLine(QGridLayout* grid, const QString& label, const QString& value, const QString& name,
                        Look::Ink valueInk = &AppTheme::title);
    void apply(int points);

    PosState& m_state;
    int m_maximum = 0;
    QLineEdit* m_points = nullptr;
    QPushButton* m_clear = nullptr;
    QHBoxLayout* m_foot = nullptr;
};
