#pragma once

#include <QObject>

// Membership cards: top-ups, balances and their receipts. A home for the membership screens'
// state and operations; nothing lives here yet.
class Membership : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notify() { emit changed(); }

signals:
    void changed();
};
