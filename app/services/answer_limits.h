#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstddef>

// The most the terminal reads of one back-office answer, by what it asks for. A record is an
// order, a shift, a product: a few hundred KB at most even for an order of the most lines a sale
// has. A list is sized to a large shop's with room to spare (the catalogue to well over the
// 50,000 products the start-up bench loads). Beyond its limit an answer is stopped as it arrives
// and nothing of it is taken, so a broken or hostile back office costs a bounded wait and memory.
struct AnswerLimit {
    qint64 bytes = 0;             // the body; 0: no limit
    std::size_t elementBytes = 0; // in a list read element by element, the most one element holds
    // What the answer holds, as the translation table's English names it ("floors and tables"),
    // so the cashier reads it in their language.
    const char* what = "";
};

class AnswerLimits {
public:
    static constexpr qint64 kilobyte = 1024;
    static constexpr qint64 megabyte = 1024 * kilobyte;
    // One record, and any answer whose path names none larger (a write's answer too).
    static constexpr qint64 recordBytes = 1 * megabyte;
    // An order, read or answered to a write: another till (or a hostile back office) can hold
    // one of 10,000 lines, which the till must still read to refuse it by its lines, not fail on.
    static constexpr qint64 orderBytes = 4 * megabyte;
    // A picture or logo read by address.
    static constexpr qint64 pictureBytes = 8 * megabyte;

    // The limit for `verb` on `path`, the request's path below the back office's base address
    // without its query ("/floors", "/orders/12").
    static AnswerLimit of(QByteArrayView verb, const QString& path);
    // The limit for any other address (the client directory, a picture).
    static AnswerLimit record();
    static AnswerLimit picture();
};
