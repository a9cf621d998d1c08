/*
 * Keeps unfinished sales and held card movements in memory and mirrors them to one JSON file. The
 * constructor loads that file, and later each put or remove changes a list first and then rewrites
 * the whole file through write(). The helpers at the top turn JSON into fields and back, reading a
 * missing or wrongly typed value as empty, false or absent instead of throwing. Lookups return
 * pointers into the lists, so a caller must not keep one across a later put or remove.
 */
#include "state/sale_outbox.h"

#include "shell/log_categories.h"
#include "state/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;

QString textAt(const Json& item, const char* key)
{
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only a JSON true counts: a missing key, null, 1 or "true" all read as false.
bool truthAt(const Json& item, const char* key)
{
    const auto it = item.find(key);
    return it != item.end() && it->is_boolean() && it->get<bool>();
}

// Absent stays distinct from 0 here; callers for whom the two are the same add value_or(0).
std::optional<double> realAt(const Json& item, const char* key)
{
    const auto it = item.find(key);
    return it != item.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
}

std::optional<QDateTime> momentAt(const Json& item, const char* key)
{
    // A missing key reaches this as empty text, which parses to an invalid time and so comes back
    // as no moment.
    const QDateTime at = QDateTime::fromString(textAt(item, key), Qt::ISODateWithMs);
    return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
}

Json momentJson(const std::optional<QDateTime>& at)
{
    // Written in UTC so the text names the same instant whatever the time zone at the next start:
    // 14:30:00.250 at UTC+2 is stored as 12:30:00.250Z. No moment is stored as null, which
    // momentAt reads back as none.
    return at ? Json(at->toUTC().toString(Qt::ISODateWithMs).toStdString()) : Json();
}
std::optional<QString> optionalTextAt(const Json& item, const char* key)
{
    // Unlike textAt, this keeps "no text" apart from "empty text": null gives nullopt, while ""
    // gives an optional holding an empty string.
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? std::optional<QString>(QString::fromStdString(it->get<std::string>()))
                                               : std::nullopt;
}

Json optionalTextJson(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Held card movements are told apart from sales by their kind; a sale entry has none.
constexpr const char* kMovementKind = "cardMovement";

std::optional<SaleOutbox::HeldMovement> movementFrom(const Json& item)
{
    SaleOutbox::HeldMovement movement;
    movement.cardNumber = textAt(item, "cardNumber");
    const std::optional<QDateTime> sentAt = momentAt(item, "sentAt");
    // Card number and send time are the two fields a movement cannot do without; lacking either,
    // it is refused and load() skips it. The other fields fall back to empty, zero or nullopt.
    if (movement.cardNumber.isEmpty() || !sentAt)
        return std::nullopt;
    movement.sentAt = *sentAt;
    movement.cardId = int(realAt(item, "cardId").value_or(0));
    movement.transactionType = textAt(item, "transactionType");
    movement.amount = realAt(item, "amount").value_or(0);
    movement.paymentMethod = textAt(item, "paymentMethod");
    movement.referenceNo = optionalTextAt(item, "referenceNo");
    movement.notes = optionalTextAt(item, "notes");
    movement.operationBy = textAt(item, "operationBy");
    movement.balanceBefore = realAt(item, "balanceBefore").value_or(0);
    movement.ledgerMark = int(realAt(item, "ledgerMark").value_or(0));
    movement.lastError = textAt(item, "lastError");
    return movement;
}

// The keys must match those movementFrom reads, and "kind" must be present, or load() would take
// the item for a sale and drop it for having no "key".
Json movementJson(const SaleOutbox::HeldMovement& m)
{
    return Json{{"kind", kMovementKind},
                {"cardNumber", m.cardNumber.toStdString()},
                {"cardId", m.cardId},
                {"transactionType", m.transactionType.toStdString()},
                {"amount", m.amount},
                {"paymentMethod", m.paymentMethod.toStdString()},
                {"referenceNo", optionalTextJson(m.referenceNo)},
                {"notes", optionalTextJson(m.notes)},
                {"operationBy", m.operationBy.toStdString()},
                {"balanceBefore", m.balanceBefore},
                {"ledgerMark", m.ledgerMark},
                {"sentAt", momentJson(m.sentAt)},
                {"lastError", m.lastError.toStdString()}};
}
} // namespace

// m_path has to be set before load() runs, since load() reads from it.
SaleOutbox::SaleOutbox(QString folder) : m_path(QDir(folder).filePath(fileName())) { load(); }

void SaleOutbox::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    Json all;
    if (file.open(QIODevice::ReadOnly)) {
        // With exceptions switched off, broken text gives a discarded value that is not an array.
        // A file that could not be opened leaves all as null, so both cases take the branch below.
        all = Json::parse(file.readAll().toStdString(), nullptr, false);
        file.close();
    }
    if (!all.is_array()) {
        // Kept aside rather than overwritten: it may hold a sale that only a person can recover.
        // A folder in its place goes too, or no sale could ever be held again.
        qCWarning(lcState).noquote() << QStringLiteral("Unreadable sale outbox kept as ") + m_path
                + QStringLiteral(".bad");
        m_setAside = LocalFile::setAside(m_path);
        // An empty result from setAside falls back to the original path, so takeSetAside() still
        // has something to report.
        if (m_setAside.isEmpty())
            m_setAside = m_path;
        return;
    }
    for (const Json& item : all) {
        if (item.is_object() && textAt(item, "kind") == QLatin1String(kMovementKind)) {
            if (std::optional<HeldMovement> movement = movementFrom(item))
                m_movements.append(std::move(*movement));
            // Reached even when the movement was refused, so an item of this kind is never tried
            // as a sale.
            continue;
        }
        // The contains checks come first because operator[] on a const object requires the key to
        // exist.
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("document"))
            continue;
        Entry entry;
        entry.key = QString::fromStdString(item["key"].get<std::string>());
        // write() stores a sale without an order as null, which fails this test and leaves orderId
        // unset.
        if (item.contains("orderId") && item["orderId"].is_number_integer())
            entry.orderId = item["orderId"].get<int>();
        entry.document = item["document"];
        entry.lastError = textAt(item, "lastError");
        entry.reference = textAt(item, "reference");
        entry.createSentAt = momentAt(item, "createSentAt");
        entry.saveSent = truthAt(item, "saveSent");
        entry.saveSentAt = momentAt(item, "saveSentAt");
        entry.saved = truthAt(item, "saved");
        entry.savedOrder = item.value("savedOrder", Json());
        entry.baseline = item.value("baseline", Json());
        entry.priorStatus = textAt(item, "priorStatus");
        entry.revertOwed = truthAt(item, "revertOwed");
        if (const auto it = item.find("charge"); it != item.end() && it->is_object()) {
            const Json& c = *it;
            SaleOutbox::CardCharge charge;
            charge.cardNumber = textAt(c, "cardNumber");
            charge.cardId = int(realAt(c, "cardId").value_or(0));
            charge.amount = realAt(c, "amount").value_or(0);
            charge.balanceBefore = realAt(c, "balanceBefore").value_or(0);
            charge.operatorId = textAt(c, "operatorId");
            charge.sentAt = momentAt(c, "sentAt");
            charge.done = truthAt(c, "done");
            // Stays optional so an unknown balance (null) is not mistaken for a card emptied to 0.
            charge.newBalance = realAt(c, "newBalance");
            entry.charge = charge;
        }
        m_entries.append(std::move(entry));
    }
}

// Hands the path over once: a second call returns an empty string.
QString SaleOutbox::takeSetAside() { return std::exchange(m_setAside, QString()); }

bool SaleOutbox::write() const
{
    Json all = Json::array();
    for (const Entry& entry : m_entries) {
        Json item;
        item["key"] = entry.key.toStdString();
        item["orderId"] = entry.orderId ? Json(*entry.orderId) : Json();
        item["document"] = entry.document;
        item["lastError"] = entry.lastError.toStdString();
        item["reference"] = entry.reference.toStdString();
        item["createSentAt"] = momentJson(entry.createSentAt);
        item["saveSent"] = entry.saveSent;
        item["saveSentAt"] = momentJson(entry.saveSentAt);
        item["saved"] = entry.saved;
        item["savedOrder"] = entry.savedOrder;
        item["baseline"] = entry.baseline;
        item["priorStatus"] = entry.priorStatus.toStdString();
        item["revertOwed"] = entry.revertOwed;
        // The key is left out when there is no charge, and load() creates a charge only when it
        // finds an object there.
        if (entry.charge) {
            const CardCharge& c = *entry.charge;
            item["charge"] = Json{{"cardNumber", c.cardNumber.toStdString()},
                                  {"cardId", c.cardId},
                                  {"amount", c.amount},
                                  {"balanceBefore", c.balanceBefore},
                                  {"operatorId", c.operatorId.toStdString()},
                                  {"sentAt", momentJson(c.sentAt)},
                                  {"done", c.done},
                                  {"newBalance", c.newBalance ? Json(*c.newBalance) : Json()}};
        }
        all.push_back(std::move(item));
    }
    for (const HeldMovement& movement : m_movements)
        all.push_back(movementJson(movement));
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a return
    // before that leaves the previous outbox intact.
    QSaveFile file(m_path);
    // The order matters: the folder is prepared before the file is opened in it, and makePrivate
    // runs before any sale data is written.
    if (!LocalFile::makePrivateFolder(QFileInfo(m_path).path()) || !file.open(QIODevice::WriteOnly)
        || !LocalFile::makePrivate(file)) {
        qCWarning(lcState).noquote() << QStringLiteral("Cannot write the sale outbox: ") + file.errorString();
        return false;
    }
    const std::string text = all.dump(1);
    // The result needs no check here, because QSaveFile remembers a failed write and commit() then
    // returns false.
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

const SaleOutbox::Entry* SaleOutbox::findOrder(std::optional<int> orderId, const QString& reference) const
{
    for (const Entry& entry : m_entries) {
        // Both guards are needed: two unset order ids compare equal, as do two empty references,
        // so unrelated sales would match. The first entry matching either way wins: with A (order
        // 7, reference "x") before B (order 9), asking for order 9 and "x" returns A.
        if ((orderId && entry.orderId == orderId) || (!reference.isEmpty() && entry.reference == reference))
            return &entry;
    }
    return nullptr;
}

bool SaleOutbox::put(const Entry& entry)
{
    bool replaced = false;
    for (Entry& held : m_entries) {
        if (held.key == entry.key) {
            // Replaced in place, so the sale keeps its position: putting B again into A, B, C
            // leaves the order unchanged.
            held = entry;
            replaced = true;
        }
    }
    if (!replaced)
        m_entries.append(entry);
    // False means only that the disk copy is stale; the list already holds the new entry.
    return write();
}

bool SaleOutbox::remove(const QString& key)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&key](const Entry& entry) { return entry.key == key; });
    // An unknown key counts as success and leaves the file untouched. After a failed write the
    // entry is gone from memory but still in the file, so the next start would load it again.
    return m_entries.size() == before || write();
}

const SaleOutbox::HeldMovement* SaleOutbox::findMovement(const QString& cardNumber) const
{
    for (const HeldMovement& movement : m_movements) {
        if (movement.cardNumber.compare(cardNumber, Qt::CaseInsensitive) == 0)
            return &movement;
    }
    return nullptr;
}

bool SaleOutbox::putMovement(const HeldMovement& movement)
{
    // At most one movement is held per card, ignoring case: one for "AB12" displaces one for
    // "ab12". The newcomer goes to the end of the list, not into the old position.
    m_movements.removeIf([&movement](const HeldMovement& held) {
        return held.cardNumber.compare(movement.cardNumber, Qt::CaseInsensitive) == 0;
    });
    m_movements.append(movement);
    return write();
}

bool SaleOutbox::removeMovement(const QString& cardNumber)
{
    const qsizetype before = m_movements.size();
    m_movements.removeIf([&cardNumber](const HeldMovement& held) {
        return held.cardNumber.compare(cardNumber, Qt::CaseInsensitive) == 0;
    });
    // As with remove(), nothing is written when no movement matched, and that still returns true.
    return m_movements.size() == before || write();
}
