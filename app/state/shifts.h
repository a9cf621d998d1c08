#pragma once

#include "models/shift.h"

#include <QList>
#include <QObject>
#include <optional>

// Shifts and sales history: the cashier's open shift and the closed ones, as the start-up load
// reads them; sign-out and a new tenant forget the open one. The shift screens and the history
// add their operations here.
class Shifts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<Shift> activeShift;
    QList<Shift> closedShifts;

    void notify() { emit changed(); }

signals:
    void changed();
};
