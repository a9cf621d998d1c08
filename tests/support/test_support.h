#pragma once

#include <QDateTime>
#include <QString>

// Stands the business clock at a fixed instant for the life of the object.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& utcInstant);
    ~FixedClock();
    void set(const QDateTime& utcInstant);
    void advanceSecs(qint64 seconds);

private:
    QDateTime m_now;
};
