/*
 * Polls the back office on a timer, keeps the last fetched list and plays a sound when an unread
 * entry with an unseen id turns up. Timer ticks, marking as read and clearing all go through the
 * same load, so the list and the set of seen ids change in one place. A failed fetch or a
 * malformed entry is logged to the state console and leaves the previous list standing.
 */
#include "state/pos_state.h"

#include "services/api_service.h"
#include "state/state_console.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>

void PosState::startNotificationPolling()
{
    // A machine without an audio output gets no player at all, so nothing tries to play.
    if (!notificationPlayer && !QMediaDevices::audioOutputs().isEmpty()) {
        notificationPlayer = new QSoundEffect(this);
        notificationPlayer->setSource(QUrl(QStringLiteral("qrc:/assets/sound/notification.wav")));
    }
    // A repeated start replaces the timer. The old one is stopped at once because deleteLater only
    // removes it when control is back in the event loop.
    if (notificationTimer) {
        notificationTimer->stop();
        notificationTimer->deleteLater();
    }
    notificationTimer = new QTimer(this);
    notificationTimer->setInterval(m_notificationPollMs);
    connect(notificationTimer, &QTimer::timeout, this, [this] { loadNotifications(); });
    notificationTimer->start(); // the first tick comes one period after the start
}

void PosState::setNotificationPollIntervalForTesting(int ms)
{
    // Kept as well as applied, so a timer created later starts with this period too.
    m_notificationPollMs = ms;
    if (notificationTimer)
        notificationTimer->setInterval(ms);
}

QCoro::Task<void> PosState::loadNotifications()
{
    try {
        const QList<Json> list = co_await api().fetchNotifications();
        bool arrived = false;
        for (const Json& entry : list) {
            const auto id = entry.find("id");
            if (id == entry.end() || !id->is_number_integer())
                throw std::runtime_error("Notification id is not a whole number");
            const auto read = entry.find("isRead");
            if (read != entry.end() && !read->is_boolean())
                throw std::runtime_error("Notification isRead is not a truth value");
            if (read != entry.end() && read->get<bool>())
                continue;
            const int value = id->get<int>();
            // The first load only fills the set. If it brings unread 4 and 7 it stays silent; when
            // the next brings 4, 7 and 9, only 9 is new and the sound plays once.
            if (isFirstNotificationLoad) {
                seenNotificationIds.insert(value);
            } else if (!seenNotificationIds.contains(value)) {
                seenNotificationIds.insert(value);
                arrived = true;
            }
        }
        // Reached only when every entry was well formed, so after a failed first load the next one
        // is still the silent one.
        isFirstNotificationLoad = false;
        if (arrived)
            _playNotificationSound();
        notifications = list;
        notify();
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error loading notifications: ") + QString::fromUtf8(error.what()));
    }
}

void PosState::_playNotificationSound()
{
    try {
        if (notificationPlayer)
            notificationPlayer->play();
        // Counts on a machine without a player too.
        ++m_soundsPlayed;
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error playing notification sound: ") + QString::fromUtf8(error.what()));
    }
}

int PosState::unreadNotificationCount() const
{
    int count = 0;
    for (const Json& entry : notifications) {
        const auto read = entry.find("isRead");
        // Only an explicit false counts here; an entry without isRead is left out.
        if (read != entry.end() && read->is_boolean() && !read->get<bool>())
            ++count;
    }
    return count;
}

QCoro::Task<void> PosState::markNotificationAsRead(int id)
{
    try {
        co_await api().markNotificationAsRead(id);
        // Fetches the list again instead of editing the local entry, so the read state shown is
        // the back office's.
        co_await loadNotifications();
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error marking notification as read: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> PosState::clearAllNotifications()
{
    try {
        co_await api().clearAllNotifications();
        co_await loadNotifications();
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error clearing notifications: ") + QString::fromUtf8(error.what()));
    }
}
