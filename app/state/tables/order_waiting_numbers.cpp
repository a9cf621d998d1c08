/*
 * Keeps order ids and their numbers in a list searched from the front, whose order serves as age:
 * the oldest entry is first.
 */
#include "state/tables/order_waiting_numbers.h"

OrderWaitingNumbers::OrderWaitingNumbers(std::initializer_list<Entry> entries)
{
    // Goes through insert, so a repeated id keeps its first place and takes the last number.
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

qsizetype OrderWaitingNumbers::indexOf(int orderId) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == orderId)
            return i;
    }
    return -1;
}

std::optional<QString> OrderWaitingNumbers::value(int orderId) const
{
    const qsizetype i = indexOf(orderId);
    if (i < 0)
        return std::nullopt;
    return m_entries.at(i).second;
}

void OrderWaitingNumbers::insert(int orderId, const QString& number)
{
    const qsizetype i = indexOf(orderId);
    if (i >= 0)
        m_entries[i].second = number;
    else
        m_entries.append({orderId, number});
}

void OrderWaitingNumbers::keepNewest(qsizetype count)
{
    // With 5 entries and a count of 3, the first 2 go.
    if (m_entries.size() > count)
        m_entries.remove(0, m_entries.size() - count);
}
