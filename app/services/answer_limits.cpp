#include "services/answer_limits.h"

#include <QStringList>
#include <array>

namespace {
constexpr qint64 MB = AnswerLimits::megabyte;
// The largest element of a list is an order (see orderBytes): one such order must not make the
// whole list unreadable.
constexpr std::size_t elementLimit = std::size_t(AnswerLimits::orderBytes);

struct Row {
    const char* path; // "{}" stands for any one segment
    qint64 bytes;
    const char* what;
};

// The lists. 50,000 products of the bench's size are 35 MB, a day of 2,000 orders 2.7 MB,
// 12,000 closed shifts 4.5 MB; the other lists are far shorter in any shop.
constexpr std::array kLists{
    Row{"/products/menu", 64 * MB, "menu"},
    Row{"/products", 64 * MB, "menu"},
    Row{"/sizes", 16 * MB, "sizes"},
    Row{"/orders", 32 * MB, "orders"},
    Row{"/shifts", 16 * MB, "closed shifts"},
    Row{"/customers", 32 * MB, "customers"},
    Row{"/membership-cards", 16 * MB, "membership cards"},
    Row{"/membership-cards/transactions", 32 * MB, "card transactions"},
    Row{"/membership-cards/{}/transactions", 16 * MB, "card transactions"},
    Row{"/categories", 8 * MB, "categories"},
    Row{"/modifiers", 8 * MB, "modifiers"},
    Row{"/employees", 8 * MB, "employees"},
    Row{"/promotions", 8 * MB, "promotions"},
    Row{"/productstockitems/available", 8 * MB, "stock items"},
    Row{"/notifications", 4 * MB, "notifications"},
    Row{"/floors", 4 * MB, "floors and tables"},
    Row{"/paymentmethods", 1 * MB, "payment methods"},
    Row{"/payment-methods", 1 * MB, "payment methods"},
    Row{"/notepresets", 1 * MB, "kitchen notes"},
    Row{"/note-presets", 1 * MB, "kitchen notes"},
};

// The records worth naming; any other is "a record".
constexpr std::array kRecords{
    Row{"/orders/{}", AnswerLimits::orderBytes, "order"},
    Row{"/orders/service-type/{}/pending", AnswerLimits::orderBytes, "open order"},
    Row{"/orders/table/{}/pending", AnswerLimits::orderBytes, "open order"},
    Row{"/orders/by-passcode/{}", AnswerLimits::orderBytes, "order"},
    Row{"/shifts/active/{}", AnswerLimits::recordBytes, "open shift"},
    Row{"/settings", AnswerLimits::recordBytes, "back-office settings"},
};

bool matches(const char* pattern, const QStringList& segments)
{
    const QStringList wanted = QString::fromLatin1(pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (wanted.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // Back offices spell some resources in other cases ("/PaymentMethods").
        if (wanted[i] != QLatin1String("{}") && wanted[i].compare(segments[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}
} // namespace

AnswerLimit AnswerLimits::record() { return {recordBytes, elementLimit, "record"}; }

AnswerLimit AnswerLimits::picture() { return {pictureBytes, 0, "picture"}; }

AnswerLimit AnswerLimits::of(QByteArrayView verb, const QString& path)
{
    // A write is answered with the record it wrote, whatever list its path names.
    if (verb != "GET") {
        if (path.startsWith(QLatin1String("/orders"), Qt::CaseInsensitive))
            return {orderBytes, elementLimit, "order"};
        return record();
    }
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const Row& row : kLists)
        if (matches(row.path, segments))
            return {row.bytes, elementLimit, row.what};
    for (const Row& row : kRecords)
        if (matches(row.path, segments))
            return {row.bytes, elementLimit, row.what};
    return record();
}
