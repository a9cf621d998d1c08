#pragma once

#include <QWidget>

class PosState;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(PosState& state, QWidget* parent = nullptr);

private:
    PosState& m_state;
};
