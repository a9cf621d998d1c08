#pragma once

#include <QString>
#include <QVector>

// The QR symbol of a text, as the printed tickets and the payment screen draw it.
class QrCode {
public:
    // Error correction M, the smallest version that holds the text: one row of booleans per
    // module row, true for a dark module. Empty when the text cannot be encoded.
    static QVector<QVector<bool>> modules(const QString& text);
};
