#pragma once

#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QString>
#include <functional>
#include <qcorotask.h>

class PosState;
class QVBoxLayout;
struct AppTheme;

// One row of the drawer that opens something: a screen, a dialog or an action. Rows stand in
// the order of their rank; a screen joins the drawer with one DrawerMenu::addEntry call.
struct DrawerEntry {
    int rank = 0; // DrawerMenu::Rank
    QString name; // the row's object name, also what the drawer answers when it is tapped
    AppIcons::Kind icon = AppIcons::Kind::apps;
    QString textKey;
    bool primary = false; // brand colour and bold, for an entry the store wants seen
    bool danger = false;  // red and bold
    // Asked of the signed-in user, else of a supervisor, before `open` runs; empty: none.
    QString permission;
    std::function<bool(const PosState&)> shown; // empty: always
    // Runs once the drawer has closed, over the sale screen `anchor`.
    std::function<QCoro::Task<void>(QWidget* anchor, PosState& state)> open;
};

// The side drawer of the sale screen: the brand and the signed-in user with the shift's sales at
// the top, then the theme, the language and the registered entries, and the version at the
// foot. It answers the name of the row tapped ("drawerTheme", "drawerLogout" or an entry's
// name); the sale screen runs it. Its content follows the store while it is open.
class DrawerMenu : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerMenu)
public:
    static constexpr int panelWidth = 260;
    static inline const QString version = QStringLiteral("v2.0.20");

    // Where the rows of the terminal's screens stand, top to bottom.
    enum Rank {
        salesHistory = 30,
        shiftHistory = 40,
        printerRouting = 50,
        kitchenDesigner = 60,
        receiptDesigner = 70,
        salesReportDesigner = 80,
        storeProfile = 90,
        categories = 100,
        items = 110,
        cashDrawer = 120,
        membershipCard = 130,
        employeeCard = 140,
        closeShift = 150,
        lockout = 160,
        exit = 170,
    };
    // Adds a row, or replaces the row of the same name.
    static void addEntry(const DrawerEntry& entry);
    static void removeEntry(const QString& name);
    // Every registered row in rank order, shown or not.
    static QList<DrawerEntry> entries();
    static std::optional<DrawerEntry> entry(const QString& name);

    explicit DrawerMenu(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override;

    // "U", or the first character in capitals of the full name, else of the cashier id.
    static QString badgeLetter(const PosState& state);
    // The roles as the drawer lists them: each one's translation under its trimmed lower-case
    // key when the table has one, else as received; joined by ", ".
    static QString rolesText(const QStringList& roles);

protected:
    bool rejectByKey() override; // Esc closes the drawer

private:
    void rebuild();
    void fillContent(const AppTheme& theme, int scrolled);
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildRows(const AppTheme& theme);
    QWidget* buildLanguageRow(const AppTheme& theme, QWidget* parent);
    QWidget* buildRow(const QString& name, AppIcons::Kind icon, const QString& text, const QColor& ink, bool bold,
                      QWidget* parent);

    PosState& m_state;
    QWidget* m_content = nullptr;
    bool m_rebuildPending = false;
};
