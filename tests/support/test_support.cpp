/*
 * Makes DateHelper read this object's m_now, kept in UTC; the destructor resets the clock because
 * the lambda holds this.
 */
#include "test_support.h"

#include "shell/date_helper.h"

FixedClock::FixedClock(const QDateTime& utcInstant) : m_now(utcInstant.toUTC())
{
    DateHelper::setClock([this] { return m_now; });
}

FixedClock::~FixedClock() { DateHelper::resetClock(); }

void FixedClock::set(const QDateTime& utcInstant) { m_now = utcInstant.toUTC(); }

void FixedClock::advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }
