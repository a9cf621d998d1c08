#pragma once

#include <QWidget>
#include <qcorotask.h>

class LanguageSelectorWidget;
class Messenger;
class PosState;
class QLabel;
class QPixmap;
struct AppTheme;
class QToolButton;

// The sale page's header: the logo that opens the drawer, the title that reloads everything,
// and the actions (order pass, membership card, notifications with their unread count, and
// while the bar is not compact the language, theme, lockout, minimise and exit controls).
// It only reports taps; the sale screen runs them.
class SaleAppBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleAppBar)
public:
    static constexpr int barHeight = 56;

    explicit SaleAppBar(PosState& state, QWidget* parent = nullptr);

    // The minimise button's request: asks the host to minimise the window; a failure is logged
    // and the window stays as it is.
    static QCoro::Task<void> minimizeApp(Messenger* messenger = nullptr);

    // Compact: a narrow window in portrait; the bar then drops the language chooser and the
    // buttons that follow it, and its two text buttons become icons.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The membership card button shows only once its dialog exists and the store enables it.
    void setMembershipAvailable(bool available);
    // An attendance station's bar: brand-coloured, the menu button and the station's name only.
    void setAttendance(bool attendance);
    bool isAttendance() const { return m_attendance; }
    // Re-reads the flags, the unread count, the texts and the theme; cheap when nothing changed.
    void refresh();

signals:
    void drawerRequested();
    void reloadRequested();
    void orderPassRequested();
    void membershipRequested();
    void notificationsRequested();
    void lockoutRequested();
    void minimizeRequested();
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void applyCompact();

    PosState& m_state;
    bool m_compact = false;
    bool m_membershipAvailable = false;
    bool m_attendance = false;
    QString m_language;
    int m_darkState = -1;
    QToolButton* m_logo = nullptr;
    QToolButton* m_menu = nullptr;
    QToolButton* m_title = nullptr;
    QToolButton* m_orderPass = nullptr;
    QToolButton* m_membership = nullptr;
    QToolButton* m_bell = nullptr;
    QLabel* m_badge = nullptr;
    LanguageSelectorWidget* m_languageChooser = nullptr;
    QToolButton* m_theme = nullptr;
    QToolButton* m_lockout = nullptr;
    QToolButton* m_minimize = nullptr;
    QToolButton* m_exit = nullptr;
};
