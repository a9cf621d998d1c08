/*
 * Holds one shared set of decoders, built on first use, and gives each job to the first that
 * accepts it, so the order of the list settles which language wins.
 */
#include "job_decoder.h"

#include "epl_decoder.h"
#include "escpos_decoder.h"
#include "tspl_decoder.h"
#include "zpl_decoder.h"

const std::vector<std::unique_ptr<JobDecoder>>& JobDecoder::all()
{
    static const std::vector<std::unique_ptr<JobDecoder>> decoders = [] {
        std::vector<std::unique_ptr<JobDecoder>> list;
        // Label languages first, then the catch-all ESC/POS decoder.
        list.push_back(std::make_unique<TsplDecoder>());
        list.push_back(std::make_unique<ZplDecoder>());
        list.push_back(std::make_unique<EplDecoder>());
        list.push_back(std::make_unique<EscPosDecoder>());
        return list;
    }();
    return decoders;
}

DecodedJob JobDecoder::decodeJob(const QByteArray& job)
{
    for (const auto& decoder : all())
        if (decoder->accepts(job))
            return decoder->decode(job);
    // Reached only if no decoder accepts the job; the last one then decodes it anyway.
    return all().back()->decode(job);
}
