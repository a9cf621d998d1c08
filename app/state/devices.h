#pragma once

#include <QObject>

// Devices: printers, the cash drawer, scanners and scales as the device screens manage them. A
// home for their state and operations; nothing lives here yet.
class Devices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notify() { emit changed(); }

signals:
    void changed();
};
