#pragma once

#include <QPointer>
#include <QWidget>

class BusySpinner;
class PosState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class QToolButton;

// The chrome the layout designers share: a top bar (back, title, test print that turns into a
// spinner while busy, restore, Save) above a body holding the option cards and the preview. At
// twoPaneWidth and wider the body shows both side by side, 6 : 5, parted by a 1 px line; narrower
// it shows two tabs (tap or swipe) and keeps the chosen tab across redraws and width changes.
// The frame owns no layout record: the screen listens to its signals.
class DesignerFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesignerFrame)
public:
    static constexpr int twoPaneWidth = 840;

    struct Setup {
        QString objectPrefix; // e.g. "receiptDesigner": "receiptDesignerSave", "receiptDesignerTabs" ...
        QString titleKey;
        QString testPrintTipKey;
        QString optionsTabKey = QStringLiteral("configuration_options");
        QString previewTabKey = QStringLiteral("live_preview");
        bool tabsAlways = false;    // the sales-history designer
        bool previewHeading = true; // the eye and "live_preview" above the preview in two panes
        bool saveWithCheck = true;  // a check mark on Save, else a disk
    };

    DesignerFrame(PosState& state, const Setup& setup, QWidget* parent = nullptr);

    // The option column (put inside a scroll area by the frame) and the preview (centred in a
    // scroll area). The frame takes both.
    void setPanes(QWidget* options, QWidget* preview);

    void setTestPrintBusy(bool busy);
    bool isTestPrintBusy() const { return m_busy; }

    bool isTwoPane() const { return m_twoPane; }
    int currentTab() const { return m_tab; }
    void setCurrentTab(int index);
    QScrollArea* optionsScroll() const { return m_optionsScroll; }
    QScrollArea* previewScroll() const { return m_previewScroll; }

signals:
    void backPressed();
    void testPrintPressed();
    void restorePressed();
    void savePressed();
    void tabChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildBar();
    QWidget* buildTabBar();
    void arrange();
    void applyLook();

    PosState& m_state;
    Setup m_setup;
    QWidget* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_testPrint = nullptr;
    BusySpinner* m_spinner = nullptr;
    QToolButton* m_restore = nullptr;
    QPushButton* m_save = nullptr;
    QStackedLayout* m_modes = nullptr; // two panes, tabs
    QWidget* m_panesPage = nullptr;
    QWidget* m_optionsSlot = nullptr;
    QWidget* m_previewSlot = nullptr;
    QWidget* m_tabsPage = nullptr;
    QWidget* m_tabBar = nullptr;
    QPushButton* m_tabButtons[2] = {nullptr, nullptr};
    QStackedWidget* m_tabPages = nullptr;
    QWidget* m_previewHeading = nullptr;
    QLabel* m_previewHeadingIcon = nullptr;
    QLabel* m_previewHeadingText = nullptr;
    QWidget* m_paneLine = nullptr;
    QScrollArea* m_optionsScroll = nullptr;
    QScrollArea* m_previewScroll = nullptr;
    QWidget* m_previewHost = nullptr; // the preview pane: heading and scroll
    bool m_twoPane = false;
    bool m_arranged = false;
    bool m_busy = false;
    int m_tab = 0;
    int m_drawnDark = -1;
    QString m_drawnLanguage;
};
