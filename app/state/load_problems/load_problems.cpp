/*
 * Tracks which parts of the load are failed, queues the notices about them, and runs one timer
 * shared by all failed parts. The timer only emits retryDue(); whoever listens reads the parts
 * again and reports through partFailed(), which starts the next wait, or partLoaded().
 */
#include "state/load_problems/load_problems.h"

#include <utility>

namespace {
int g_retrySpacingMs = 30000;
} // namespace

LoadProblems::LoadProblems(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_failed.isEmpty())
            emit retryDue();
    });
}

void LoadProblems::setRetrySpacingForTesting(int ms) { g_retrySpacingMs = ms; }

QString LoadProblems::noticeKey(Part part)
{
    switch (part) {
    case Part::categories: return QStringLiteral("load_failed_categories");
    case Part::menu: return QStringLiteral("load_failed_menu");
    case Part::notePresets: return QStringLiteral("load_failed_note_presets");
    case Part::settings: return QStringLiteral("load_failed_settings");
    case Part::modifiers: return QStringLiteral("load_failed_modifiers");
    case Part::sizes: return QStringLiteral("load_failed_sizes");
    case Part::floors: return QStringLiteral("load_failed_floors");
    case Part::activeShift: return QStringLiteral("load_failed_active_shift");
    case Part::closedShifts: return QStringLiteral("load_failed_closed_shifts");
    }
    // Reached only by a value outside the enum.
    return {};
}

void LoadProblems::partFailed(Part part, const QString& detail, Said said)
{
    // Said when it first fails; the quiet retries that fail again add no notice of their own.
    if (!m_failed.contains(part) && said == Said::once)
        m_notices.append({noticeKey(part), detail});
    // Inserted after the check above, or a first failure would look like a repeat. A quiet failure
    // counts as well: a later one adds no notice until the part has loaded.
    m_failed.insert(part, detail);
    // A running wait is not restarted: with the default spacing, parts failing at 0 s and 20 s are
    // both due at 30 s.
    if (!m_retry.isActive())
        m_retry.start(g_retrySpacingMs);
    notify();
}

void LoadProblems::partLoaded(Part part)
{
    // Nothing was removed, so the part had not failed and listeners have no change to hear of.
    if (m_failed.remove(part) == 0)
        return;
    if (m_failed.isEmpty())
        m_retry.stop();
    notify();
}

void LoadProblems::fileSetAside(const QString& key, const QString& path)
{
    m_notices.append({key, path});
    notify();
}

void LoadProblems::preferencesNotSaved(const QString& detail)
{
    // Every later write fails the same way until the disk is mended; one notice says it.
    if (std::exchange(m_notSavedSaid, true))
        return;
    m_notices.append({QStringLiteral("preferences_not_saved"), detail});
    notify();
}

// Does not emit changed(), so a listener may take the notices while answering that signal.
QList<LoadProblems::Notice> LoadProblems::takeNotices() { return std::exchange(m_notices, {}); }
