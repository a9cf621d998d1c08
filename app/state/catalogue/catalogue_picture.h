#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;

// A picture file for a catalogue record (an item or a category), checked before it is sent: at
// most maxBytes, decodable as an image, sent under its own name with its real type.
class CataloguePicture {
public:
    static constexpr qint64 maxBytes = 5 * 1024 * 1024;

    QByteArray bytes;
    QString fileName;    // the name alone, without its folder
    QString contentType; // e.g. "image/png"

    // Reads and checks the file at `path`. None without a refusal when there is no such file
    // (nothing to tell); none with `refusal` set (a translated sentence) when it is refused.
    static std::optional<CataloguePicture> read(const QString& path, QString* refusal);

    // Uploads the picture and answers the address the back office stored it under (possibly
    // empty). Raises what the upload raises.
    static QCoro::Task<QString> upload(PosState& state, CataloguePicture picture);
};
