#pragma once

#include "decoded_job.h"

#include <QByteArray>
#include <memory>
#include <vector>

// A printer language. To teach the virtual printer a new one (TSPL, ZPL, EPL labels), derive
// from this class, recognise the language's opening bytes in accepts(), and add an instance to
// JobDecoder::all() ahead of the ESC/POS decoder, which accepts everything.
class JobDecoder {
public:
    virtual ~JobDecoder() = default;
    virtual QString language() const = 0;
    virtual bool accepts(const QByteArray& job) const = 0;
    virtual DecodedJob decode(const QByteArray& job) const = 0;

    // The registered decoders, most specific first.
    static const std::vector<std::unique_ptr<JobDecoder>>& all();
    // Decodes with the first decoder that accepts the job.
    static DecodedJob decodeJob(const QByteArray& job);
};
