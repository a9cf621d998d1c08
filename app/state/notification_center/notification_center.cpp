/*
 * Polls the back office for notifications, keeps the last good list and plays one sound when an
 * unread id turns up that was not seen before. A tick, a successful mark and a successful clear
 * all go through loadNotifications(), which checks the entries first and assigns the list last, so
 * a reply that fails part way leaves the shown list alone. The coroutines catch their own
 * exceptions, since a timer tick has no caller to receive them.
 */
#include "state/notification_center/notification_center.h"

#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/log_categories.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>

NotificationCenter::NotificationCenter(ApiService& api, QObject* parent) : QObject(parent), m_api(api) { }

void NotificationCenter::startNotificationPolling()
{
    // A machine without an audio output gets no player at all, so nothing tries to play.
    if (!m_player && !QMediaDevices::audioOutputs().isEmpty()) {
        m_player = new QSoundEffect(this);
        m_player->setSource(QUrl(QStringLiteral("qrc:/assets/sound/notification.wav")));
    }
    // Starting again replaces the timer instead of adding a second poll. stop() keeps the old one
    // from ticking until the event loop carries out deleteLater().
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(m_pollMs);
    connect(m_timer, &QTimer::timeout, this, [this] { loadNotifications(); });
    m_timer->start(); // the first tick comes one period after the start
}

void NotificationCenter::setNotificationPollIntervalForTesting(int ms)
{
    m_pollMs = ms;
    if (m_timer)
        m_timer->setInterval(ms);
}

QCoro::Task<void> NotificationCenter::loadNotifications()
{
    try {
        const QList<Json> list = co_await api().fetchNotifications();
        bool arrived = false;
        for (const Json& entry : list) {
            const auto id = entry.find("id");
            const std::optional<int> value = id == entry.end() ? std::nullopt : JsonRead::checkedNumber<int>(*id);
            if (!value)
                throw std::runtime_error("Notification id is not a whole number");
            // A null isRead is read as unread, like a missing one.
            const auto read = entry.find("isRead");
            const bool given = read != entry.end() && !read->is_null();
            if (given && !read->is_boolean())
                throw std::runtime_error("Notification isRead is not a truth value");
            // Read entries are skipped before their id is stored, so one that later comes back
            // unread counts as new.
            if (given && read->get<bool>())
                continue;
            // If the first read has unread ids 1 and 2, they are stored silently; a later read
            // with 2, 3 and 4 finds two new ids but sets one flag, so one sound.
            if (isFirstNotificationLoad) {
                m_seenIds.insert(*value);
            } else if (!m_seenIds.contains(*value)) {
                m_seenIds.insert(*value);
                arrived = true;
            }
        }
        // Cleared only after the whole list passed, so a failed first read leaves the next one
        // silent too.
        isFirstNotificationLoad = false;
        if (arrived)
            playNotificationSound();
        notifications = list;
        notify();
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error loading notifications: ") + QString::fromUtf8(error.what());
    }
}

void NotificationCenter::playNotificationSound()
{
    try {
        if (m_player)
            m_player->play();
        ++m_soundsPlayed;
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error playing notification sound: ")
                + QString::fromUtf8(error.what());
    }
}

int NotificationCenter::unreadNotificationCount() const
{
    int count = 0;
    for (const Json& entry : notifications) {
        const auto read = entry.find("isRead");
        // Only an explicit false counts; an entry whose isRead is missing or null adds nothing.
        if (read != entry.end() && read->is_boolean() && !read->get<bool>())
            ++count;
    }
    return count;
}

QCoro::Task<void> NotificationCenter::markNotificationAsRead(int id)
{
    try {
        co_await api().markNotificationAsRead(id);
        // Reached only if the call above did not throw; the new read state comes from this reload,
        // not from a local edit.
        co_await loadNotifications();
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error marking notification as read: ")
                + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> NotificationCenter::clearAllNotifications()
{
    try {
        co_await api().clearAllNotifications();
        co_await loadNotifications();
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error clearing notifications: ")
                + QString::fromUtf8(error.what());
    }
}
