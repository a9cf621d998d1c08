#include "state/sale_outbox.h"

#include "shell/log_categories.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

SaleOutbox::SaleOutbox(QString folder) : m_path(QDir(folder).filePath(fileName()))
{
    load();
}

void SaleOutbox::load()
{
    QFile file(m_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const Json all = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!all.is_array()) {
        // Kept aside rather than overwritten: it may hold a sale that only a person can recover.
        qCWarning(lcState).noquote() << QStringLiteral("Unreadable sale outbox kept as ") + m_path + QStringLiteral(".bad");
        file.close();
        QFile::remove(m_path + QStringLiteral(".bad"));
        QFile::rename(m_path, m_path + QStringLiteral(".bad"));
        return;
    }
    for (const Json& item : all) {
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("document"))
            continue;
        Entry entry;
        entry.key = QString::fromStdString(item["key"].get<std::string>());
        if (item.contains("orderId") && item["orderId"].is_number_integer())
            entry.orderId = item["orderId"].get<int>();
        entry.document = item["document"];
        if (item.contains("lastError") && item["lastError"].is_string())
            entry.lastError = QString::fromStdString(item["lastError"].get<std::string>());
        m_entries.append(std::move(entry));
    }
}

bool SaleOutbox::write() const
{
    Json all = Json::array();
    for (const Entry& entry : m_entries) {
        Json item;
        item["key"] = entry.key.toStdString();
        item["orderId"] = entry.orderId ? Json(*entry.orderId) : Json();
        item["document"] = entry.document;
        item["lastError"] = entry.lastError.toStdString();
        all.push_back(std::move(item));
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcState).noquote() << QStringLiteral("Cannot write the sale outbox: ") + file.errorString();
        return false;
    }
    const std::string text = all.dump(1);
    file.write(text.data(), qint64(text.size()));
    if (!file.commit()) {
        qCWarning(lcState).noquote() << QStringLiteral("Cannot write the sale outbox: ") + file.errorString();
        return false;
    }
    return true;
}

const SaleOutbox::Entry* SaleOutbox::find(const QString& key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

bool SaleOutbox::put(const Entry& entry)
{
    bool replaced = false;
    for (Entry& held : m_entries) {
        if (held.key == entry.key) {
            held = entry;
            replaced = true;
        }
    }
    if (!replaced)
        m_entries.append(entry);
    return write();
}

bool SaleOutbox::remove(const QString& key)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&key](const Entry& entry) { return entry.key == key; });
    return m_entries.size() == before || write();
}
