#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The one loader of catalogue pictures (product tiles, category entries, the flying picture).
// A picture is fetched through the on-disk cache; when that fails it is fetched once more
// straight from the network, and only when that fails too does the address count as failed.
// Decoded pictures are kept in memory within a byte budget, scaled down on decoding, so a large
// catalogue stays small; an evicted picture comes back from the disk cache on the next ask.
// Failed addresses are tried again once the terminal is back online: a picture that failed while
// the back office could not be reached is not lost for the life of the process.
class PictureLoader : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureLoader)
public:
    // The longest side a decoded picture keeps: enough for a tile on a dense screen.
    static constexpr int maxSide = 512;
    static constexpr qsizetype memoryBudgetBytes = 64 * 1024 * 1024;

    // The application's loader, caching in PictureCache::directory().
    static PictureLoader& instance();
    // Without a network manager the loader makes its own; without a folder it caches in
    // PictureCache::directory(). A given manager without a cache gets the disk cache.
    explicit PictureLoader(QNetworkAccessManager* network = nullptr, const QString& cacheDir = {},
                           QObject* parent = nullptr);
    ~PictureLoader() override;

    // The decoded picture when it is in memory; otherwise a null image, and a load starts unless
    // one runs or the address has failed. The address is one that ApiService::resolveImageUrl
    // made: empty means there is no picture, and nothing is asked for.
    QImage picture(const QString& address);
    // Both loads failed (or there is no address): callers show their fallback.
    bool hasFailed(const QString& address) const;
    // Forgets every failure, so the next ask of a failed address loads it again.
    void retryFailed();

signals:
    void pictureReady(const QString& address);
    void pictureFailed(const QString& address);

private:
    void load(const QString& address, bool direct);
    void onFinished(QNetworkReply* reply, const QString& address, bool direct);
    static QImage decode(QNetworkReply* reply);

    QNetworkAccessManager* m_network = nullptr;
    QCache<QString, QImage> m_images;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
