#include "ui/kit/app_icons.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcAppIcons, "kirralo.ui.icons")

// Each file is read once. The icon is drawn in its file's black and then tinted, so one file
// serves any colour, and a see-through colour covers the icon evenly where its strokes overlap.
QImage renderIcon(AppIcons::Kind kind, int size, const QColor& color, qreal devicePixelRatio)
{
    static QHash<int, std::shared_ptr<QSvgRenderer>> renderers;
    std::shared_ptr<QSvgRenderer>& renderer = renderers[int(kind)];
    if (!renderer) {
        renderer = std::make_shared<QSvgRenderer>(AppIcons::resourcePath(kind));
        if (!renderer->isValid())
            qCWarning(lcAppIcons) << "icon not readable:" << AppIcons::resourcePath(kind);
    }
    QImage image(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer->isValid() || image.isNull())
        return image;
    QPainter painter(&image);
    const qreal side = size * devicePixelRatio;
    renderer->render(&painter, QRectF(0, 0, side, side));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

struct IconKey {
    int kind;
    int size;
    QRgb rgba;
    int dprPercent;
    bool operator==(const IconKey&) const = default;
};

size_t qHash(const IconKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.kind, key.size, key.rgba, key.dprPercent);
}
} // namespace

QString AppIcons::resourcePath(Kind kind)
{
    const QByteArray name = QMetaEnum::fromType<Kind>().valueToKey(int(kind));
    QByteArray file;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            file += '_';
            file += char(c - 'A' + 'a');
        } else {
            file += c;
        }
    }
    return QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(file));
}

QPixmap AppIcons::pixmap(Kind kind, int size, const QColor& color, qreal devicePixelRatio)
{
    // Screens ask for their icons again on every store change: the same icon in the same colour,
    // size and density is drawn once. The bound (KiB of pixels) only bites if a colour animated.
    static QCache<IconKey, QPixmap> cache(8 * 1024);
    const IconKey key{int(kind), size, color.rgba(), qRound(devicePixelRatio * 100)};
    if (const QPixmap* drawn = cache.object(key))
        return *drawn;
    auto* drawn = new QPixmap(QPixmap::fromImage(renderIcon(kind, size, color, devicePixelRatio)));
    drawn->setDevicePixelRatio(devicePixelRatio);
    const QPixmap result = *drawn;
    cache.insert(key, drawn, qMax<qsizetype>(1, qsizetype(drawn->width()) * drawn->height() * 4 / 1024));
    return result;
}
