#include "state/session/supervisor_lockout.h"

#include "l10n/app_localizations.h"
#include "state/local_file.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <nlohmann/json.hpp>
#include <utility>

namespace {
qint64 steadyNowMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that 0 never stands for a real moment.
    return started.elapsed() + 1;
}
} // namespace

SupervisorLockout::SupervisorLockout(QObject* parent) : QObject(parent), m_clock(steadyNowMs)
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &SupervisorLockout::refresh);
}

qint64 SupervisorLockout::now() const { return m_clock(); }

int SupervisorLockout::failedAttempts() const
{
    if (m_failures > 0 && now() - m_lastFailureMs >= failureWindowMs)
        return 0;
    return m_failures;
}

int SupervisorLockout::lockoutSeconds() const
{
    if (m_lockedUntilMs == 0)
        return 0;
    const qint64 left = m_lockedUntilMs - now();
    if (left <= 0)
        return 0;
    return int((left + 999) / 1000);
}

bool SupervisorLockout::recordFailure()
{
    m_failures = failedAttempts() + 1;
    m_lastFailureMs = now();
    if (m_failures < maxFailures) {
        emit changed();
        return false;
    }
    startLockout();
    return true;
}

void SupervisorLockout::recordSuccess()
{
    m_failures = 0;
    emit changed();
}

void SupervisorLockout::startLockout()
{
    m_lockedUntilMs = now() + qint64(lockoutDurationSeconds) * 1000;
    m_shownSeconds = lockoutDurationSeconds;
    m_tick.start();
    save();
    emit changed();
}

void SupervisorLockout::persistTo(const QString& path)
{
    m_path = path;
    // The file holds one moment (some 50 bytes); the bound only spares reading a large one whole.
    constexpr qint64 maxFileBytes = 64 * 1024;
    const LocalFile::Contents contents = LocalFile::readWhole(path, maxFileBytes);
    if (contents.found == LocalFile::Contents::Found::nothing)
        return;
    nlohmann::json stored;
    if (contents.found == LocalFile::Contents::Found::bytes)
        stored = nlohmann::json::parse(contents.bytes.constBegin(), contents.bytes.constEnd(), nullptr, false);
    if (!stored.is_object()) {
        // A link, pipe or oversized file in its place, or no JSON object: set aside and said,
        // as the other local files are; no lockout is known to be running.
        m_setAside = LocalFile::setAside(path);
        if (m_setAside.isEmpty())
            m_setAside = path;
        return;
    }
    const auto until = stored.find("lockedUntilUtc");
    if (until == stored.end() || !until->is_string())
        return;
    const QDateTime end = QDateTime::fromString(QString::fromStdString(until->get<std::string>()), Qt::ISODateWithMs);
    const qint64 left = end.isValid() ? QDateTime::currentDateTimeUtc().msecsTo(end) : 0;
    if (left <= 0)
        return;
    // Never longer than a lockout lasts, whatever the machine's clock did meanwhile.
    m_lockedUntilMs = now() + std::min(left, qint64(lockoutDurationSeconds) * 1000);
    m_failures = maxFailures;
    m_lastFailureMs = now();
    m_shownSeconds = lockoutSeconds();
    m_tick.start();
    emit changed();
}

QString SupervisorLockout::takeSetAside() { return std::exchange(m_setAside, QString()); }

void SupervisorLockout::save() const
{
    if (m_path.isEmpty())
        return;
    nlohmann::json stored = nlohmann::json::object();
    if (m_lockedUntilMs != 0) {
        const QDateTime end = QDateTime::currentDateTimeUtc().addMSecs(std::max<qint64>(0, m_lockedUntilMs - now()));
        stored["lockedUntilUtc"] = end.toString(Qt::ISODateWithMs).toStdString();
    }
    // Owner-only and proven on disk; a failed write is logged there, and the lockout still holds
    // in memory until the next start.
    const std::string text = stored.dump();
    LocalFile::writeWhole(m_path, QByteArray(text.data(), qsizetype(text.size())));
}

void SupervisorLockout::refresh()
{
    if (m_lockedUntilMs == 0)
        return;
    const int seconds = lockoutSeconds();
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    if (seconds == 0) {
        // The lockout's end forgets the failures that led to it.
        m_lockedUntilMs = 0;
        m_failures = 0;
        m_tick.stop();
        save();
    }
    emit changed();
}

QString SupervisorLockout::lockoutMessage() const
{
    const int seconds = lockoutSeconds();
    if (seconds <= 0)
        return {};
    return AppLocalizations::fill(::tr(QStringLiteral("rate_limit_exceeded")),
                                  {{QStringLiteral("seconds"), QString::number(seconds)}});
}

void SupervisorLockout::setClockForTesting(std::function<qint64()> nowMs) { m_clock = std::move(nowMs); }
