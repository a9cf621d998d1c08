#pragma once

#include <QWidget>

class PosState;

class PosScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosScreen(PosState& state, QWidget* parent = nullptr);

private:
    PosState& m_state;
};
