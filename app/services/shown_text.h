#pragma once

#include <QString>

// How words that come from the back office, the store or the client are shown to the cashier:
// the back office's status words and messages stay English in the data and are translated only
// here, where they reach the screen.
class ShownText {
public:
    // A key's text followed by a detail: "Failed to merge tables: reason". The separator is the
    // colon of the text's own script (Khmer '៖', full-width '：' after Chinese, else ": "), added
    // only when the text does not already end in a colon.
    static QString withDetail(const QString& text, const QString& detail);

    // A message from the back office or the client in the interface language when the table holds
    // it as an English text ("Invalid PIN"); any other message as it came. A client error of the
    // form "Failed to void order: <answer>" shows its sentence translated and the answer's own
    // "message" field: a raw body (JSON without a message, a page) or a status code "(HTTP 500)"
    // goes to the log only, never onto the screen.
    static QString message(const QString& text);

    // The back office's own reason inside an error text (the answer's "message" field, or a short
    // plain answer) as `message` shows it, for a notice that already says what failed; empty when
    // the error is only the client's sentence or the answer gives no reason.
    static QString reason(const QString& text);

    // A table's or an order's status word (a TableStatus or OrderStatus text, in any case) in
    // the interface language; an unknown word as it came.
    static QString status(const QString& status);

    // What a membership card's ledger entry did ("Registration", "TopUp", "Top-Up", ...) in the
    // interface language; a word that names no kind as it came.
    static QString cardActivity(const QString& type);

    // The count of open bills on a table: "2 Bills".
    static QString billCount(int count);
};
