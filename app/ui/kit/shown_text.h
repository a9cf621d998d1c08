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
    // it as an English text ("Invalid PIN"); any other message as it came.
    static QString message(const QString& text);

    // A table's or an order's status word (a TableStatus or OrderStatus text, in any case) in
    // the interface language; an unknown word as it came.
    static QString status(const QString& status);

    // The count of open bills on a table: "2 Bills".
    static QString billCount(int count);
};
