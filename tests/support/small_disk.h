#pragma once

#include <QString>
#include <QTemporaryDir>

// A real small disk for the life of the object: a tmpfs of `bytes` mounted on a fresh folder, or
// over `onto` (hiding what it holds until then), in a mount namespace of this test's own (made
// once, private, so nothing shows or stays outside it, not even after a crash). It needs root
// and mount namespaces, as in CI; elsewhere isMounted() is false and whyNot() says why, for QSKIP.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 64 * 1024, const QString& onto = {});
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_path; }

    // Takes every byte left with a file of its own (the disk is full after it); free() gives
    // them back.
    bool fill();
    void free();

private:
    QString fillerPath() const;

    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    QString m_whyNot;
};
