#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Sales whose final save the back office has not acknowledged yet. Each entry keeps the order
// document to send again and the order it updates, in one file of the terminal's data folder
// that is replaced whole on every change, so a sale survives a crash or a restart until the
// save succeeds.
class SaleOutbox {
public:
    using Json = nlohmann::ordered_json;

    struct Entry {
        QString key;                // one per sale; the same sale keeps its key across attempts
        std::optional<int> orderId; // the order the invoice updates, once the back office has made it
        Json document;              // the invoice as sent
        QString lastError;
    };

    explicit SaleOutbox(QString folder);

    static QString fileName() { return QStringLiteral("sale_outbox.json"); }

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry* find(const QString& key) const;
    // Adds the entry or replaces the one with its key. False when the file could not be written.
    bool put(const Entry& entry);
    bool remove(const QString& key);

private:
    void load();
    bool write() const;

    QString m_path;
    QList<Entry> m_entries;
};
