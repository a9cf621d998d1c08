/*
 * Fetches pictures over the network, decodes them and hands them out from memory. A call of
 * picture() that finds nothing starts load(); its reply ends in onFinished(), which stores the
 * image, starts the direct attempt or records the failure, and signals the final result. An
 * address stays in m_loading across both attempts, so repeated asks start no second request. The
 * sets and the memory cache have no lock, so calls belong on the loader's own thread.
 */
#include "services/picture_loader.h"

#include "shell/connectivity_service.h"
#include "shell/log_categories.h"
#include "shell/picture_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
constexpr qint64 kDiskCacheBytes = 256LL * 1024 * 1024;
} // namespace

PictureLoader& PictureLoader::instance()
{
    // Never deleted, so no destructor runs at exit after the application object is gone.
    static PictureLoader* loader = new PictureLoader; // lives as long as the process
    return *loader;
}

PictureLoader::PictureLoader(QNetworkAccessManager* network, const QString& cacheDir, QObject* parent)
    : QObject(parent), m_network(network ? network : new QNetworkAccessManager(this))
{
    // The cost unit is bytes, so each insert must pass the image's size in bytes.
    m_images.setMaxCost(memoryBudgetBytes);
    // A manager that already has a cache keeps it, and cacheDir then goes unused. setCache() takes
    // ownership of the new one.
    if (!m_network->cache()) {
        auto* disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(cacheDir.isEmpty() ? PictureCache::directory() : cacheDir);
        disk->setMaximumCacheSize(kDiskCacheBytes);
        m_network->setCache(disk);
    }
    // Coming online starts no request by itself: it clears the failures, and the next picture()
    // call loads.
    connect(ConnectivityService::instance(), &ConnectivityService::isOnlineChanged, this, [this](bool online) {
        if (online)
            retryFailed();
    });
}

PictureLoader::~PictureLoader() = default;

QImage PictureLoader::picture(const QString& address)
{
    if (address.isEmpty())
        return {};
    if (const QImage* image = m_images.object(address))
        return *image;
    if (!m_failed.contains(address) && !m_loading.contains(address))
        load(address, false);
    return {};
}

bool PictureLoader::hasFailed(const QString& address) const { return address.isEmpty() || m_failed.contains(address); }

void PictureLoader::retryFailed() { m_failed.clear(); }

void PictureLoader::load(const QString& address, bool direct)
{
    // On the direct attempt the address is already in the set, and this changes nothing.
    m_loading.insert(address);
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The direct attempt neither reads the disk cache nor writes to it, so a bad cached entry
    // cannot answer twice.
    if (direct) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    } else {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    }
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, address, direct] { onFinished(reply, address, direct); });
}

QImage PictureLoader::decode(QNetworkReply* reply)
{
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is known before decoding, so a large picture is never unpacked whole where the
    // format can scale: 2048 x 1024 is read as 512 x 256.
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Catches formats that do not tell their size up front.
    if (!image.isNull() && (image.width() > maxSide || image.height() > maxSide))
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void PictureLoader::onFinished(QNetworkReply* reply, const QString& address, bool direct)
{
    // Deferred because this runs inside the reply's own signal and the reply is still read below.
    reply->deleteLater();
    QString error;
    QImage image;
    if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    } else {
        image = decode(reply);
        if (image.isNull())
            error = QStringLiteral("the reply is not a picture");
    }
    if (!image.isNull()) {
        m_loading.remove(address);
        const qsizetype bytes = image.sizeInBytes();
        // QCache owns the image and deletes at once one that costs more than the whole budget; the
        // cap prevents that and keeps the cost within int.
        m_images.insert(address, new QImage(std::move(image)), int(qMin<qsizetype>(bytes, memoryBudgetBytes)));
        emit pictureReady(address);
        return;
    }
    if (!direct) {
        qCWarning(lcNet).noquote()
            << QStringLiteral("Picture %1 failed through the cache (%2); trying a direct load").arg(address, error);
        load(address, true);
        return;
    }
    qCWarning(lcNet).noquote() << QStringLiteral("Picture %1 failed (%2)").arg(address, error);
    // Both sets are updated before the signal, so a slot that calls hasFailed() already gets true.
    m_loading.remove(address);
    m_failed.insert(address);
    emit pictureFailed(address);
}
