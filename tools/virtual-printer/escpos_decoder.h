#pragma once

#include "job_decoder.h"

// ESC/POS as receipt printers speak it: raster images (GS v 0, any height), text, feeds, cuts
// and drawer pulses; other commands are recognised by their length and listed in the summary.
class EscPosDecoder : public JobDecoder {
public:
    QString language() const override { return QStringLiteral("ESC/POS"); }
    bool accepts(const QByteArray&) const override { return true; }
    DecodedJob decode(const QByteArray& job) const override;

    // Dots one text line or one ESC d line takes on paper (the printers' default 1/6 inch).
    static constexpr int lineHeight = 30;
};
