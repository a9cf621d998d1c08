/*
 * A file on disk becomes a picture ready to send in two steps: read loads and checks it, upload
 * hands the result to the ApiService. The checks run from cheap to costly, the size on disk first
 * and a full decode last, and the first that fails ends the read. The decoded image is thrown
 * away; what is sent is the file's bytes as they were read.
 */
#include "state/catalogue/catalogue_picture.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "state/pos_state.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

std::optional<CataloguePicture> CataloguePicture::read(const QString& path, QString* refusal)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    if (info.size() > maxBytes) {
        if (refusal)
            *refusal = ::tr(QStringLiteral("image_too_large"));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (refusal)
            *refusal = file.errorString();
        return std::nullopt;
    }
    CataloguePicture picture;
    // Asking for one byte over the limit shows that a file is too large (5,242,881 bytes read)
    // without loading all of it.
    picture.bytes = file.read(maxBytes + 1);
    if (picture.bytes.size() > maxBytes) { // grew since it was looked at
        if (refusal)
            *refusal = ::tr(QStringLiteral("image_too_large"));
        return std::nullopt;
    }
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead() || reader.read().isNull()) {
        if (refusal)
            *refusal = ::tr(QStringLiteral("image_not_readable"));
        return std::nullopt;
    }
    picture.fileName = info.fileName();
    // The type the bytes are, not the one the name claims.
    const QMimeType type = QMimeDatabase().mimeTypeForData(picture.bytes);
    // Bytes not recognised as an image type take the decoder's format name: "png" gives
    // "image/png".
    picture.contentType = type.name().startsWith(QLatin1String("image/"))
        ? type.name()
        : QStringLiteral("image/") + QString::fromLatin1(format);
    return picture;
}

QCoro::Task<QString> CataloguePicture::upload(PosState& state, CataloguePicture picture)
{
    const QString address = co_await state.api().uploadImageBytes(picture.bytes, picture.fileName, picture.contentType);
    co_return address;
}
