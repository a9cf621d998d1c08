#pragma once

#include "job_decoder.h"

// TSPL label jobs: SIZE, GAP, DIRECTION, REFERENCE, CLS, BITMAP (raw rows) and PRINT. Each
// printed label becomes one picture of the label's size with the bitmap where it was placed.
class TsplDecoder : public JobDecoder {
public:
    QString language() const override { return QStringLiteral("TSPL"); }
    bool accepts(const QByteArray& job) const override;
    DecodedJob decode(const QByteArray& job) const override;
};
