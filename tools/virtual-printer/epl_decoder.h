#pragma once

#include "job_decoder.h"

// EPL label jobs: N (clear), GW (raw graphic rows), P (print copies). Other lines are listed in
// the summary and skipped.
class EplDecoder : public JobDecoder {
public:
    QString language() const override { return QStringLiteral("EPL"); }
    bool accepts(const QByteArray& job) const override;
    DecodedJob decode(const QByteArray& job) const override;
};
