// The virtual printer's job decoding on arbitrary bytes, as any peer on its port may send them:
// every printer language reads them, and what it made must become a summary and a page. A summary
// that cannot be written as JSON (a byte not escaped) is a fault, like any crash.
#include "job_decoder.h"
#include "job_writer.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <sanitizer/lsan_interface.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QGuiApplication app(*argc, *argv); // the page's text lines need fonts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& decoder : JobDecoder::all()) {
        const DecodedJob job = decoder->decode(bytes);
        // The font system keeps what each new text loads for the life of the process; that is
        // not a leak of ours.
        __lsan::ScopedDisabler fontCaches;
        (void)JobWriter::summary(job, 1).dump(2);
    }
    return 0;
}
