#pragma once

#include <QList>
#include <QObject>
#include <QString>

enum class ToastType { success, error, warning, info };

struct Toast {
    int id = 0;
    QString message;
    ToastType type = ToastType::info;
    int durationMs = 3000;
    bool leaving = false;
};

// Notices and their stack. The service owns each notice's life (shown for its duration, then
// 300 ms leaving, then removed) and its slot; the notice layer of the window only draws what it
// is told. Slots are positions in the list of live notices, oldest first.
class ToastService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastService)
public:
    ToastService() = default;
    static constexpr int defaultDurationMs = 3000;
    static constexpr int leaveMs = 300;

    static ToastService* instance();

    static void show(const QString& message, ToastType type, int durationMs = defaultDurationMs);
    static void success(const QString& message, int durationMs = defaultDurationMs);
    static void error(const QString& message, int durationMs = defaultDurationMs);
    static void warning(const QString& message);
    static void info(const QString& message);

    // Starts a notice's exit; further calls while it leaves change nothing.
    void dismiss(int id);

    QList<Toast> activeToasts() const { return m_active; }
    int slotOf(int id) const;

    // Shortens the leave delay in tests that watch a notice go.
    void setLeaveDurationForTesting(int ms) { m_leaveMs = ms; }

signals:
    void toastAdded(const Toast& toast);
    void toastLeaving(int id);
    void toastRemoved(int id);
    void slotsChanged();

private:
    void add(const QString& message, ToastType type, int durationMs);
    void remove(int id);

    QList<Toast> m_active;
    int m_nextId = 1;
    int m_leaveMs = leaveMs;
};
