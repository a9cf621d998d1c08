#pragma once

#include <QDateTime>
#include <QLocale>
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

// The interface language for the life of the object: the root view sets it from the store; a
// test without the root view does it here.
struct InterfaceLanguage {
    const QLocale before;
    explicit InterfaceLanguage(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~InterfaceLanguage() { QLocale::setDefault(before); }
};
