/*
 * Takes each notice from showing to gone on one shared object, with two single-shot timers in a
 * row. The first ends in dismiss, which marks the notice as leaving and starts the second, which
 * ends in remove. Both timers carry the id, since a slot may have shifted by the time they fire.
 */
#include "shell/toast_service.h"

#include <QTimer>

ToastService* ToastService::instance()
{
    static ToastService* service = new ToastService;
    return service;
}

void ToastService::show(const QString& message, ToastType type, int durationMs)
{
    instance()->add(message, type, durationMs);
}

void ToastService::success(const QString& message, int durationMs) { show(message, ToastType::success, durationMs); }

void ToastService::error(const QString& message, int durationMs) { show(message, ToastType::error, durationMs); }

void ToastService::warning(const QString& message) { show(message, ToastType::warning, defaultDurationMs); }

void ToastService::info(const QString& message) { show(message, ToastType::info, defaultDurationMs); }

void ToastService::add(const QString& message, ToastType type, int durationMs)
{
    Toast toast{m_nextId++, message, type, durationMs, false};
    m_active.append(toast);
    emit toastAdded(toast);
    emit slotsChanged();
    const int id = toast.id;
    // A notice stays at least its time: over two seconds a default timer may fire up to 5 % early.
    QTimer::singleShot(durationMs, Qt::PreciseTimer, this, [this, id] { dismiss(id); });
}

int ToastService::slotOf(int id) const
{
    for (int i = 0; i < m_active.size(); ++i)
        if (m_active[i].id == id)
            return i;
    return -1;
}

void ToastService::dismiss(int id)
{
    const int slot = slotOf(id);
    // After an early dismissal the first timer still fires; it finds the notice leaving or gone,
    // so no second removal is scheduled.
    if (slot < 0 || m_active[slot].leaving)
        return;
    m_active[slot].leaving = true;
    emit toastLeaving(id);
    QTimer::singleShot(m_leaveMs, this, [this, id] { remove(id); });
}

void ToastService::remove(int id)
{
    const int slot = slotOf(id);
    if (slot < 0)
        return;
    // Later notices move down one: removing slot 0 of three turns slots 1 and 2 into 0 and 1.
    m_active.removeAt(slot);
    emit toastRemoved(id);
    emit slotsChanged();
}
