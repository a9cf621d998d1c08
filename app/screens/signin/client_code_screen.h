#pragma once

#include <QWidget>

class PosState;

class ClientCodeScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClientCodeScreen(PosState& state, QWidget* parent = nullptr);

private:
    PosState& m_state;
};
