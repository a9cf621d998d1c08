/*
 * Holds in memory, and mirrors in one JSON file, the records that must survive a restart: sales
 * not yet completed, card movements, order writes, kept cart changes and operations of several
 * writes. The constructor loads the file and sorts its items by their "kind" into one list per
 * sort; an item that cannot be read strictly is held raw and written back with the rest. The
 * lookups read only these lists. A change edits its list first, and then as a rule the whole set
 * is serialised afresh and queued to the writer, where some callers wait for the result and others
 * do not. m_behind remembers that the file lags the lists, and a flush then writes them again.
 */
#include "state/pending_writes/sale_outbox.h"

#include "models/json_read.h"
#include "shell/log_categories.h"
#include "state/local_file.h"
#include "state/pending_writes/order_operation.h"
#include "state/pending_writes/sale_outbox_writer.h"

#include <QDir>
#include <algorithm>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;

// Stored in UTC, so a terminal whose time zone changes between two runs still reads the same
// instant: 14:30:05.250 at two hours ahead of UTC is written as 12:30:05.250 with a Z. No moment
// becomes null.
Json momentJson(const std::optional<QDateTime>& at)
{
    return at ? Json(at->toUTC().toString(Qt::ISODateWithMs).toStdString()) : Json();
}

// Keeps no text (null) apart from an empty text (""), a difference that a plain QString field in
// this file does not carry.
Json optionalTextJson(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Held card movements are told apart from sales by their kind; a sale entry has none.
constexpr const char* kMovementKind = "cardMovement";

// The items are read strictly: a field of another kind than this file writes, or a field that
// finds the sale or the movement missing, throws RecordError, and the item is kept as it is
// rather than acted on with a guessed value. An absent field (a file from before it existed)
// takes its default.
QString textOr(const Json& item, const char* key) { return JsonRead::text(item, {key}).value_or(QString()); }

bool flagAt(const Json& item, const char* key) { return JsonRead::flag(item, {key}).value_or(false); }

std::optional<QDateTime> momentAt(const Json& item, const char* key) { return JsonRead::isoDate(item, {key}, false); }

// A field holding the back office's JSON: of one of `kinds` or null.
Json jsonAt(const Json& item, const char* key, std::initializer_list<Json::value_t> kinds)
{
    const auto it = item.find(key);
    // Absent and null both give a null value without an error, so a caller that cannot do without
    // the field has to check the result itself, as keptChangeFrom does for its document.
    if (it == item.end() || it->is_null())
        return Json();
    if (std::find(kinds.begin(), kinds.end(), it->type()) == kinds.end())
        JsonRead::fail(key, "an object", *it);
    return *it;
}

SaleOutbox::HeldMovement movementFrom(const Json& item)
{
    SaleOutbox::HeldMovement movement;
    movement.cardNumber = textOr(item, "cardNumber");
    const std::optional<QDateTime> sentAt = momentAt(item, "sentAt");
    const std::optional<MembershipTransactionType> type =
        fromText<MembershipTransactionType>(textOr(item, "transactionType"));
    const std::optional<double> amount = JsonRead::real(item, {"amount"});
    // Tests that the fields are there, not what they hold: an amount of 0 passes, a missing one
    // does not. These four say which card was moved, how, by how much and when, so none of them
    // may be defaulted.
    if (movement.cardNumber.isEmpty() || !sentAt || !type || !amount)
        throw RecordError("A held card movement without its card, kind, amount or time");
    movement.transactionType = *type;
    movement.sentAt = *sentAt;
    movement.amount = *amount;
    // From here on a missing field takes 0, an empty text or none, and the movement still loads.
    movement.cardId = JsonRead::whole(item, {"cardId"}).value_or(0);
    movement.paymentMethod = textOr(item, "paymentMethod");
    movement.referenceNo = JsonRead::text(item, {"referenceNo"});
    movement.notes = JsonRead::text(item, {"notes"});
    movement.operationBy = textOr(item, "operationBy");
    movement.balanceBefore = JsonRead::real(item, {"balanceBefore"}).value_or(0);
    movement.ledgerMark = JsonRead::whole(item, {"ledgerMark"}).value_or(0);
    movement.ledgerAlike = JsonRead::whole(item, {"ledgerAlike"}).value_or(0);
    movement.lastError = textOr(item, "lastError");
    return movement;
}

Json movementJson(const SaleOutbox::HeldMovement& m)
{
    // The field names must stay the same as those movementFrom reads. "kind" is what load() sorts
    // by: without it the item would be read as a sale, fail there for want of a key, and end among
    // the unreadable ones.
    return Json{{"kind", kMovementKind},
                {"cardNumber", m.cardNumber.toStdString()},
                {"cardId", m.cardId},
                {"transactionType", toText(m.transactionType).toStdString()},
                {"amount", m.amount},
                {"paymentMethod", m.paymentMethod.toStdString()},
                {"referenceNo", optionalTextJson(m.referenceNo)},
                {"notes", optionalTextJson(m.notes)},
                {"operationBy", m.operationBy.toStdString()},
                {"balanceBefore", m.balanceBefore},
                {"ledgerMark", m.ledgerMark},
                {"ledgerAlike", m.ledgerAlike},
                {"sentAt", momentJson(m.sentAt)},
                {"lastError", m.lastError.toStdString()}};
}

// Order writes that may still land, told apart by their kind too.
constexpr const char* kOrderWriteKind = "orderWrite";

using WriteKind = SaleOutbox::OrderWrite::Kind;
// One table for both directions. The texts are the file's format and differ from two of the
// enumerators (voidOrder is "void", remove is "delete"); a changed text would turn records already
// on disk into unreadable items.
constexpr std::pair<WriteKind, const char*> kWriteKinds[] = {{WriteKind::create, "create"},
                                                             {WriteKind::update, "update"},
                                                             {WriteKind::voidOrder, "void"},
                                                             {WriteKind::clear, "clear"},
                                                             {WriteKind::remove, "delete"}};

// Needs a row in kWriteKinds for the kind asked, since the search result is dereferenced at once:
// a new kind gets its row before anything writes it.
const char* writeKindName(WriteKind kind)
{
    return std::find_if(std::begin(kWriteKinds), std::end(kWriteKinds),
                        [kind](const auto& pair) { return pair.first == kind; })
        ->second;
}

SaleOutbox::OrderWrite orderWriteFrom(const Json& item)
{
    SaleOutbox::OrderWrite write;
    const QString kind = textOr(item, "write");
    const auto known = std::find_if(std::begin(kWriteKinds), std::end(kWriteKinds),
                                    [&kind](const auto& pair) { return kind == QLatin1String(pair.second); });
    const std::optional<QDateTime> sentAt = momentAt(item, "sentAt");
    const std::optional<ServiceType> serviceType = fromText<ServiceType>(textOr(item, "serviceType"));
    write.reference = textOr(item, "reference");
    write.orderId = JsonRead::whole(item, {"orderId"});
    // Only a create may lack an order id, as its order may not be known yet: "create" with a null
    // orderId loads, "update" with one throws. The reference is required of both, because a
    // read-back finds the write by it.
    if (known == std::end(kWriteKinds) || !sentAt || !serviceType || write.reference.isEmpty()
        || (known->first != WriteKind::create && !write.orderId))
        throw RecordError("An order write without its kind, order, reference, service type or time");
    write.kind = known->first;
    write.sentAt = *sentAt;
    write.serviceType = *serviceType;
    write.tableId = JsonRead::whole(item, {"tableId"});
    // Unlike the flags read by flagAt, this one defaults to true: a record without the field
    // counts as a cart's write.
    write.ofCart = JsonRead::flag(item, {"ofCart"}).value_or(true);
    return write;
}

Json orderWriteJson(const SaleOutbox::OrderWrite& w)
{
    // An update's base is not stored here, so a write read back after a restart comes without it;
    // the change kept behind it has a base in its own record.
    return Json{{"kind", kOrderWriteKind},
                {"write", writeKindName(w.kind)},
                {"reference", w.reference.toStdString()},
                {"orderId", w.orderId ? Json(*w.orderId) : Json()},
                {"tableId", w.tableId ? Json(*w.tableId) : Json()},
                {"serviceType", toText(w.serviceType).toStdString()},
                {"sentAt", momentJson(w.sentAt)},
                {"ofCart", w.ofCart}};
}

// Cart changes kept to follow a write, told apart by their kind too.
constexpr const char* kKeptChangeKind = "keptChange";

SaleOutbox::KeptChange keptChangeFrom(const Json& item)
{
    SaleOutbox::KeptChange change;
    change.key = textOr(item, "key");
    const QString kind = textOr(item, "write");
    // A kept change can only be a create or an update. "void", "clear" and "delete" are names the
    // table knows, but here they leave both flags false and the item is refused below.
    const bool create = kind == QLatin1String(writeKindName(WriteKind::create));
    const bool update = kind == QLatin1String(writeKindName(WriteKind::update));
    const std::optional<ServiceType> serviceType = fromText<ServiceType>(textOr(item, "serviceType"));
    change.write.reference = textOr(item, "reference");
    change.write.orderId = JsonRead::whole(item, {"orderId"});
    change.document = jsonAt(item, "document", {Json::value_t::object});
    // What is required depends on the kind: an update must name its order and may lack a
    // reference, while a create must have its reference and may lack an order. A missing document
    // arrives as null from jsonAt and is caught by the is_object() test.
    if (change.key.isEmpty() || !serviceType || !(create || update) || (update && !change.write.orderId)
        || (create && change.write.reference.isEmpty()) || !change.document.is_object())
        throw RecordError("A kept cart change without its place, kind, order, reference or lines");
    change.write.kind = create ? WriteKind::create : WriteKind::update;
    change.write.serviceType = *serviceType;
    change.write.tableId = JsonRead::whole(item, {"tableId"});
    // Null when the field is absent, so a change without a base still loads; anything but a list
    // or null throws.
    change.write.base = jsonAt(item, "base", {Json::value_t::array});
    change.carriedBy = textOr(item, "carriedBy");
    return change;
}

Json keptChangeJson(const SaleOutbox::KeptChange& c)
{
    const SaleOutbox::OrderWrite& w = c.write;
    return Json{{"kind", kKeptChangeKind},
                {"key", c.key.toStdString()},
                {"write", writeKindName(w.kind)},
                {"reference", w.reference.toStdString()},
                {"orderId", w.orderId ? Json(*w.orderId) : Json()},
                {"tableId", w.tableId ? Json(*w.tableId) : Json()},
                {"serviceType", toText(w.serviceType).toStdString()},
                {"base", w.base},
                {"document", c.document},
                {"carriedBy", c.carriedBy.toStdString()}};
}

SaleOutbox::CardCharge chargeFrom(const Json& c)
{
    JsonRead::requireObject(c, "charge");
    SaleOutbox::CardCharge charge;
    charge.cardNumber = textOr(c, "cardNumber");
    const std::optional<double> amount = JsonRead::real(c, {"amount"});
    // As for a movement, presence is what counts. An error here also passes out of entryFrom, so
    // the whole sale is kept unread rather than loaded as one without a card charge.
    if (charge.cardNumber.isEmpty() || !amount)
        throw RecordError("A held card charge without its card or amount");
    charge.amount = *amount;
    charge.cardId = JsonRead::whole(c, {"cardId"}).value_or(0);
    charge.balanceBefore = JsonRead::real(c, {"balanceBefore"}).value_or(0);
    charge.operatorId = textOr(c, "operatorId");
    // Optional here, where a held movement must have its moment: a charge without one loads with
    // sentAt empty.
    charge.sentAt = momentAt(c, "sentAt");
    charge.done = flagAt(c, "done");
    charge.newBalance = JsonRead::real(c, {"newBalance"});
    return charge;
}

SaleOutbox::Entry entryFrom(const Json& item)
{
    SaleOutbox::Entry entry;
    entry.key = textOr(item, "key");
    const auto document = item.find("document");
    // The key and the invoice are the only fields a sale cannot load without. The document is
    // tested by hand because jsonAt would let an absent one through as null.
    if (entry.key.isEmpty() || document == item.end() || !document->is_object())
        throw RecordError("A held sale without its key or its invoice");
    entry.document = *document;
    entry.orderId = JsonRead::whole(item, {"orderId"});
    entry.lastError = textOr(item, "lastError");
    entry.reference = textOr(item, "reference");
    entry.createSentAt = momentAt(item, "createSentAt");
    entry.saveSent = flagAt(item, "saveSent");
    entry.saveSentAt = momentAt(item, "saveSentAt");
    entry.saved = flagAt(item, "saved");
    entry.savedOrder = jsonAt(item, "savedOrder", {Json::value_t::object});
    // An older outbox kept the baseline's lines alone, as a list.
    entry.baseline = jsonAt(item, "baseline", {Json::value_t::object, Json::value_t::array});
    entry.priorStatus = textOr(item, "priorStatus");
    entry.revertOwed = flagAt(item, "revertOwed");
    entry.receiptOwed = flagAt(item, "receiptOwed");
    // queueWrite leaves "charge" out when a sale has none, so absent and null both mean no card
    // charge.
    if (const auto charge = item.find("charge"); charge != item.end() && !charge->is_null())
        entry.charge = chargeFrom(*charge);
    return entry;
}
} // namespace

// The writer is made from m_path, so m_path has to be declared before m_writer in the class.
// load() runs in the body because it needs the writer and fills the lists.
SaleOutbox::SaleOutbox(QString folder)
    : m_path(QDir(folder).filePath(fileName())), m_writer(SaleOutboxWriter::forPath(m_path)),
      m_operations(std::make_unique<QList<OrderOperation>>())
{
    load();
}

// Lets the writes already queued finish. A removal only marked in m_behind is not written here;
// that takes a flush() beforehand.
SaleOutbox::~SaleOutbox() { m_writer->drain(); }

void SaleOutbox::load()
{
    // A held sale is a few kilobytes (the invoice, the order as saved, its lines as last known);
    // 32 MB holds thousands of them, more than a long day offline makes, and still reads in
    // about a second.
    constexpr qint64 maxFileBytes = 32 * 1024 * 1024;
    // Three outcomes: nothing there starts with empty lists, bytes are parsed, and whatever else
    // was found leaves `all` null, so it takes the same way as a broken file below.
    const LocalFile::Contents contents = m_writer->read(maxFileBytes);
    if (contents.found == LocalFile::Contents::Found::nothing)
        return;
    Json all;
    // Parsing with exceptions switched off gives a discarded value for broken text, which fails
    // the is_array() test just as a well-formed document that is not a list does.
    if (contents.found == LocalFile::Contents::Found::bytes)
        all = Json::parse(contents.bytes.constBegin(), contents.bytes.constEnd(), nullptr, false);
    if (!all.is_array()) {
        // Kept aside rather than overwritten: it may hold a sale that only a person can recover.
        // A folder, link, pipe or oversized file in its place goes too, or no sale could ever be
        // held again.
        m_setAside = LocalFile::setAside(m_path);
        // An empty answer means the file could not be moved; its own path is told instead, so that
        // takeSetAside() still has something to say.
        if (m_setAside.isEmpty())
            m_setAside = m_path;
        qCWarning(lcState).noquote() << QStringLiteral("Unreadable sale outbox kept as ") + m_setAside;
        return;
    }
    for (const Json& item : all) {
        // Each item has its own try, so one bad record does not keep the others from loading. With
        // ten items and the third unreadable, nine reach their lists and one goes to m_unreadable.
        try {
            JsonRead::requireObject(item, "held sale");
            const auto kind = item.find("kind");
            if (kind == item.end() || kind->is_null())
                m_entries.append(entryFrom(item));
            else if (*kind == kMovementKind)
                m_movements.append(movementFrom(item));
            else if (*kind == kOrderWriteKind)
                m_orderWrites.append(orderWriteFrom(item));
            else if (*kind == kKeptChangeKind)
                m_keptChanges.append(keptChangeFrom(item));
            else if (*kind == OrderOperation::recordKind)
                m_operations->append(OrderOperation::fromJson(item));
            else
                throw RecordError("An item of a kind this terminal does not know");
        } catch (const RecordError&) {
            // It may be a sale that only a person can recover: never acted on with a guess, never
            // dropped, written back as it was on every write and said at start.
            // Its kind and size only: an item holds customers' names and phones, no log's business.
            QString kind = QStringLiteral("a held sale");
            // The kind is quoted only when it equals one of the known names, which also proves it
            // is a string before get() asks for one. A kind such as 7 or an unfamiliar word is
            // logged in general terms.
            if (!item.is_object())
                kind = QStringLiteral("no object");
            else if (const auto named = item.find("kind"); named != item.end() && !named->is_null())
                kind = *named == kMovementKind || *named == kOrderWriteKind || *named == kKeptChangeKind
                        || *named == OrderOperation::recordKind
                    ? QString::fromStdString(named->get<std::string>())
                    : QStringLiteral("a kind not known here");
            const QString said = QStringLiteral("Unreadable item of the sale outbox kept as it is: %1, %2 bytes");
            qCWarning(lcState).noquote() << said.arg(kind).arg(qulonglong(item.dump().size()));
            m_unreadable.push_back(item);
        }
    }
    if (!m_unreadable.empty())
        m_unreadableSaid = m_path;
}

QString SaleOutbox::takeSetAside() { return std::exchange(m_setAside, QString()); }

QString SaleOutbox::takeUnreadable() { return std::exchange(m_unreadableSaid, QString()); }

// Blocks the calling thread until the queued text is written or has failed. The lists keep the
// change either way, so false means it is in memory but not known to be on disk.
bool SaleOutbox::write(LocalFile::Outlasts outlasts)
{
    const bool written = queueWrite(outlasts).result();
    // Has to come after queueWrite, which clears m_behind as it queues.
    if (!written)
        m_behind = true; // the file may still hold what was dropped: the next flush tries again
    return written;
}

// Serialises the lists as they stand at this moment; a change made afterwards needs a call of its
// own. Order within each list is kept, and the raw unreadable items go last.
QFuture<bool> SaleOutbox::queueWrite(LocalFile::Outlasts outlasts)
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
        // Written only when true; entryFrom reads an absent flag as false, so nothing is lost by
        // leaving it out.
        if (entry.receiptOwed)
            item["receiptOwed"] = true;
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
    for (const OrderWrite& write : m_orderWrites)
        all.push_back(orderWriteJson(write));
    for (const KeptChange& change : m_keptChanges)
        all.push_back(keptChangeJson(change));
    for (const OrderOperation& operation : *m_operations)
        all.push_back(operation.toJson());
    for (const Json& kept : m_unreadable)
        all.push_back(kept);
    const std::string text = all.dump(1);
    // What was dropped `later` goes with this text; should its write fail, the next one takes it
    // out, or a restart reads the record back.
    m_behind = false;
    // QByteArray copies the characters, so the queued write does not depend on `text`, which ends
    // with this call.
    return m_writer->queue(QByteArray(text.data(), qsizetype(text.size())), outlasts);
}

// A sale that owes only its receipt is passed over here and in findOrder, though it stays in the
// list and the file; put() and remove() still match it by key. The pointer holds until the list
// next changes.
const SaleOutbox::Entry* SaleOutbox::find(const QString& key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key && !entry.receiptOwed)
            return &entry;
    }
    return nullptr;
}

const SaleOutbox::Entry* SaleOutbox::findOrder(std::optional<int> orderId, const QString& reference) const
{
    for (const Entry& entry : m_entries) {
        if (entry.receiptOwed)
            continue;
        // Both guards stop blank from matching blank: two empty optionals compare equal, so
        // without the first, a search without an id would find any sale that has no order yet, and
        // an empty reference would do the same.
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
            held = entry;
            replaced = true;
        }
    }
    if (!replaced)
        m_entries.append(entry);
    // When this fails the sale is still held in memory, and m_behind makes the next flush try the
    // file again.
    return write();
}

bool SaleOutbox::remove(const QString& key)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&key](const Entry& entry) { return entry.key == key; });
    // A key that is not held counts as removed: true, with no write to disk.
    return m_entries.size() == before || write();
}

const SaleOutbox::HeldMovement* SaleOutbox::findMovement(const QString& cardNumber) const
{
    for (const HeldMovement& movement : m_movements) {
        // Card numbers are compared without regard to case, here and in the two methods below, so
        // "ab12" finds a movement held for "AB12".
        if (movement.cardNumber.compare(cardNumber, Qt::CaseInsensitive) == 0)
            return &movement;
    }
    return nullptr;
}

bool SaleOutbox::putMovement(const HeldMovement& movement)
{
    // Removing before appending keeps one movement a card. The replaced one moves to the end of
    // the list, unlike a sale, which put() replaces where it stands.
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
    return m_movements.size() == before || write();
}

const SaleOutbox::OrderWrite* SaleOutbox::findOrderWrite(const QString& reference) const
{
    for (const OrderWrite& write : m_orderWrites) {
        if (write.reference == reference)
            return &write;
    }
    return nullptr;
}

// Does not wait: the caller must await the future before sending its request, or the request could
// leave with no record on disk. Held in the list at once, and asked only to outlast the process
// being killed. A failure is not noted in m_behind; flushLater() learns of it from the writer.
QFuture<bool> SaleOutbox::putOrderWrite(const OrderWrite& write)
{
    m_orderWrites.removeIf([&write](const OrderWrite& held) { return held.reference == write.reference; });
    m_orderWrites.append(write);
    return queueWrite(LocalFile::Outlasts::processKill);
}

bool SaleOutbox::removeOrderWrite(const QString& reference, Drop when)
{
    const qsizetype before = m_orderWrites.size();
    m_orderWrites.removeIf([&reference](const OrderWrite& held) { return held.reference == reference; });
    if (m_orderWrites.size() == before)
        return true;
    // Spares a write for a record that no longer matters: the list is right at once, and the file
    // follows with the next text queued for whatever reason, or with a flush. True here means
    // accepted, not written.
    if (when == Drop::later) {
        m_behind = true;
        return true;
    }
    return write(LocalFile::Outlasts::processKill);
}

// Changes the moment in memory only and does not set m_behind, so the file takes it with the next
// text queued for another reason. An unknown reference changes nothing.
void SaleOutbox::setOrderWriteSent(const QString& reference, const QDateTime& at)
{
    for (OrderWrite& write : m_orderWrites) {
        if (write.reference == reference)
            write.sentAt = at;
    }
}

void SaleOutbox::putKeptChange(const KeptChange& change)
{
    // In place: the file keeps the order the changes were made in, which a restart sends them in.
    const auto held = std::find_if(m_keptChanges.begin(), m_keptChanges.end(),
                                   [&change](const KeptChange& kept) { return kept.key == change.key; });
    if (held != m_keptChanges.end())
        *held = change;
    else
        m_keptChanges.append(change);
    // The future is dropped, so the caller is not told of a failure; flushLater() asks the writer
    // about it and queues the lists again.
    queueWrite(LocalFile::Outlasts::processKill);
}

void SaleOutbox::removeKeptChange(const QString& key)
{
    const qsizetype before = m_keptChanges.size();
    m_keptChanges.removeIf([&key](const KeptChange& held) { return held.key == key; });
    // Queues only when something was removed, so dropping an unknown key costs no write.
    if (m_keptChanges.size() != before)
        queueWrite(LocalFile::Outlasts::processKill);
}

// Blocks twice: first for the lists' own rewrite, if one was due, then for whatever else the
// writer still has queued. The answer is that of the rewrite, or true when none was due.
bool SaleOutbox::flush()
{
    const bool current = flushLater().result();
    m_writer->drain();
    return current;
}

// Without anything to catch up on, it answers with a finished future and leaves the disk alone.
// Otherwise one write carries all that was missed, since the text always holds the full lists.
QFuture<bool> SaleOutbox::flushLater()
{
    // A record's write that failed off this thread left the file behind as well.
    if (m_behind || m_writer->lastWriteFailed())
        return queueWrite(LocalFile::Outlasts::processKill);
    return QtFuture::makeReadyFuture(true);
}

const QList<OrderOperation>& SaleOutbox::operations() const { return *m_operations; }

const OrderOperation* SaleOutbox::findOperation(const QString& id) const
{
    for (const OrderOperation& operation : *m_operations) {
        if (operation.id == id)
            return &operation;
    }
    return nullptr;
}

// Replaces the operation with the same id where it stands, so recording progress does not change
// the order of the list.
bool SaleOutbox::putOperation(const OrderOperation& operation)
{
    bool replaced = false;
    for (OrderOperation& held : *m_operations) {
        if (held.id == operation.id) {
            held = operation;
            replaced = true;
        }
    }
    if (!replaced)
        m_operations->append(operation);
    // It must outlast a power cut: a move or merge cut there would otherwise lose its lines.
    return write();
}

bool SaleOutbox::removeOperation(const QString& id)
{
    const qsizetype before = m_operations->size();
    m_operations->removeIf([&id](const OrderOperation& held) { return held.id == id; });
    // Weaker than the write in putOperation: a removal lost to a power cut leaves a record too
    // many, while a lost put would leave one too few. An unknown id answers true without a write.
    return m_operations->size() == before || write(LocalFile::Outlasts::processKill);
}
