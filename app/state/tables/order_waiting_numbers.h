#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The waiting numbers that orders took, by order id, in the order they were first recorded.
// Trimming keeps the newest entries, so insertion order matters and a sorted map will not do.
class OrderWaitingNumbers {
public:
    using Entry = QPair<int, QString>;

    OrderWaitingNumbers() = default;
    OrderWaitingNumbers(std::initializer_list<Entry> entries);

    std::optional<QString> value(int orderId) const;
    bool contains(int orderId) const { return indexOf(orderId) >= 0; }
    // An id already present keeps its place; a new one goes last.
    void insert(int orderId, const QString& number);
    // Drops the oldest entries until at most `count` remain.
    void keepNewest(qsizetype count);
    void clear() { m_entries.clear(); }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& entries() const { return m_entries; }
    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    bool operator==(const OrderWaitingNumbers&) const = default;

private:
    qsizetype indexOf(int orderId) const;

    QList<Entry> m_entries;
};
