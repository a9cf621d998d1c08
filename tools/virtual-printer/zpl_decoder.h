#pragma once

#include "job_decoder.h"

// ZPL label jobs: ^XA ... ^XZ with ^LH (label home), ^FO (field origin), ^GFA graphic fields in
// plain hexadecimal, ^FS, ^PQ (copies). Other commands are listed in the summary and skipped.
class ZplDecoder : public JobDecoder {
public:
    QString language() const override { return QStringLiteral("ZPL"); }
    bool accepts(const QByteArray& job) const override;
    DecodedJob decode(const QByteArray& job) const override;
};
