#pragma once

#include "decoded_job.h"

#include <QImage>
#include <QSize>
#include <QString>

// Writes a decoded job as DIR/job-NNNN.png (the paper as printed) and DIR/job-NNNN.json (a
// summary: bytes, commands, image sizes, cuts, drawer pulses). The summary is written last, so
// its presence means the job is complete.
class JobWriter {
public:
    // The paper: images stacked at their own width, text in a plain monospace face, feeds as
    // blank space, cuts and drawer pulses as grey marks.
    static QImage picture(const DecodedJob& job);
    // The picture's size, without painting it (the summary needs no more).
    static QSize pageSize(const DecodedJob& job);
    static nlohmann::ordered_json summary(const DecodedJob& job, int number);
    static QString baseName(int number);
    // False when a file cannot be written; error says why.
    static bool write(const DecodedJob& job, const QString& directory, int number, QString* error = nullptr);
};
