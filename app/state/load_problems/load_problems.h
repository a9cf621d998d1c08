#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <utility>

// What the start-up load could not read and the local files that were set aside at start. Each
// is said once: the root view takes the notices and shows them in the cashier's language. A part
// of the load that failed is read again on its own, a while later, until it loads.
class LoadProblems : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadProblems)
public:
    // The parts of the load that can fail on their own; the rest of the load goes on past them.
    enum class Part { categories, menu, notePresets, settings, modifiers, sizes, floors, activeShift, closedShifts };
    // A translation key and the detail that follows it ("The menu could not be loaded: ...").
    struct Notice {
        QString key;
        QString detail;
        bool operator==(const Notice&) const = default;
    };

    explicit LoadProblems(QObject* parent = nullptr);

    // Parts that failed at their last read, with the reason.
    const QMap<Part, QString>& failedParts() const { return m_failed; }
    bool hasFailed(Part part) const { return m_failed.contains(part); }
    // A part failed: noted, said once until it loads again (unless quietly: the offline veil
    // already says why), and its retry is scheduled.
    enum class Said { once, quietly };
    void partFailed(Part part, const QString& detail, Said said = Said::once);
    void partLoaded(Part part);
    // A damaged local file was set aside; `key` names the notice.
    void fileSetAside(const QString& key, const QString& path);
    // The preference file could not take what the back office answered (a full or read-only
    // disk): what was read holds in memory for this session; said once, with the reason.
    void preferencesNotSaved(const QString& detail);

    // The notices not yet shown, oldest first; taking them empties the list.
    QList<Notice> takeNotices();
    const QList<Notice>& pendingNotices() const { return m_notices; }
    static QString noticeKey(Part part);

    // How long after a failure the failed parts are read again (30 s by default).
    static void setRetrySpacingForTesting(int ms);
    bool isRetryScheduled() const { return m_retry.isActive(); }

    void notify() { emit changed(); }

signals:
    void changed();
    // The failed parts are due to be read again.
    void retryDue();

private:
    QMap<Part, QString> m_failed;
    QList<Notice> m_notices;
    bool m_notSavedSaid = false;
    QTimer m_retry;
};
