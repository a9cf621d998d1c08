#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// One visual element of a printed job, in paper order.
struct JobBlock {
    enum Kind { image, textLine, blankSpace, cutMark, note };
    Kind kind = note;
    QImage picture;    // image: 1-bit black on white, as the printer would put it on paper
    QString text;      // textLine and note
    int alignment = 0; // textLine: 0 left, 1 centre, 2 right
    bool bold = false; // textLine
    int height = 0;    // blankSpace, in dots
    int copies = 1;    // image: a label printed this many times (drawn once)
};

// What a decoder made of one job's bytes: the commands in order (for the summary) and the
// blocks that picture the paper.
struct DecodedJob {
    QString language; // "ESC/POS", later also the label languages
    qint64 byteCount = 0;
    nlohmann::ordered_json commands = nlohmann::ordered_json::array();
    QList<JobBlock> blocks;
    int cuts = 0;
    int drawerPulses = 0;
    bool truncated = false;                                          // the job ended inside a command
    nlohmann::ordered_json limits = nlohmann::ordered_json::array(); // values beyond the printer's limits, as clamped
    int labels = 0;                                                  // labels printed (each with its copies)
};
