#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class ApiService;
class QSoundEffect;
class QTimer;

// The notification centre: the back office's notices for this terminal and their poll. It owns
// the list as last read, the ids already seen and the poll timer and sound. The application's
// store starts the poll (every 60 s, the first tick one period after the start); the header's
// bell reads the unread count and marks or clears. The first read only learns the ids already
// there; a later read that brings an unseen unread id plays the sound once. Reads, marks and
// clears never raise: their failures are console lines and the list stays as it was.
class NotificationCenter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)
public:
    using Json = nlohmann::ordered_json;

    explicit NotificationCenter(ApiService& api, QObject* parent = nullptr);

    QList<Json> notifications;
    bool isFirstNotificationLoad = true; // until the first read succeeded

    void notify() { emit changed(); }

    void startNotificationPolling();
    QCoro::Task<void> loadNotifications();
    int unreadNotificationCount() const;
    QCoro::Task<void> markNotificationAsRead(int id);
    QCoro::Task<void> clearAllNotifications();
    // Tests shorten the poll period.
    void setNotificationPollIntervalForTesting(int ms);
    // How many times a new notification started the sound (also where no audio output exists).
    int notificationSoundsStarted() const { return m_soundsPlayed; }

signals:
    void changed();

private:
    ApiService& api() const { return m_api; }
    void playNotificationSound();

    ApiService& m_api;

    QTimer* m_timer = nullptr;        // the poll; null until started
    QSoundEffect* m_player = nullptr; // null where no audio output exists
    QSet<int> m_seenIds;
    int m_pollMs = 60000;
    int m_soundsPlayed = 0;
};
