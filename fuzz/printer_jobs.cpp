// The virtual printer's job decoding on arbitrary bytes, as any peer on its port may send them:
// every printer language reads them and sums up what it made; a summary that cannot be written as
// JSON (a byte not escaped) is a fault, like any crash. The page is painted once, for the language
// the printer itself would pick: painting is most of an input's time, and four pages an input kept
// the target to a tenth of the inputs the other targets reach in the same seconds.
#include "job_decoder.h"
#include "job_writer.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <sanitizer/lsan_interface.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QGuiApplication app(*argc, *argv); // the page's text lines need fonts
    // The first text in a new script makes the font system look for a face that has it, which
    // costs a hundred times a page: meet the printable Latin range here, once, rather than
    // inside the first inputs' time.
    DecodedJob warm;
    JobBlock line;
    line.kind = JobBlock::textLine;
    for (char16_t c = 0x20; c < 0x250; ++c)
        line.text += QChar(c);
    warm.blocks.push_back(line);
    __lsan::ScopedDisabler fontCaches;
    (void)JobWriter::picture(warm);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& decoder : JobDecoder::all())
        (void)JobWriter::summary(decoder->decode(bytes), 1).dump(2);
    // The font system keeps what each new text loads for the life of the process; that is not a
    // leak of ours.
    __lsan::ScopedDisabler fontCaches;
    (void)JobWriter::picture(JobDecoder::decodeJob(bytes));
    return 0;
}
