#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
struct AppTheme;

// An entry for one amount of cash: the currency's symbol in front of the figure and its code on
// a small badge at the end. It takes digits and one decimal point and asks for a number pad.
class AmountField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AmountField)
public:
    explicit AmountField(QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }
    void setCurrency(const QString& code, const QString& symbol);
    void applyTheme(const AppTheme& theme);

private:
    void fitMargins();

    QLineEdit* m_input;
    QLabel* m_symbol;
    QLabel* m_badge;
};
