#pragma once

#include "printing/sales_history_report_template_config.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <qcorotask.h>

class DesignerFrame;
class PosState;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;
class SalesHistoryDesignerPreview;
struct AppTheme;

// The full screen on which a manager chooses what the sales-history report prints: presets,
// sections and paper width, a sample report, a test print and a save that makes it the default.
// Edits a working copy; nothing is stored before Save.
class SalesHistoryTemplateDesignerScreen : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesHistoryTemplateDesignerScreen)
public:
    using Config = SalesHistoryReportTemplateConfig;

    explicit SalesHistoryTemplateDesignerScreen(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

    // Opens the screen over `anchor`'s window; true once the layout was saved, false when left
    // by the back control.
    static QCoro::Task<bool> open(QWidget* anchor, PosState& state);
    // The sale screen's drawer row.
    static void registerDrawerEntry();

    const Config& config() const { return m_config; }
    // Where a test print goes; the store's test print unless replaced (tests hold a print open).
    using TestPrinter = std::function<QCoro::Task<bool>(Config)>;
    void setTestPrinter(TestPrinter printer) { m_testPrinter = std::move(printer); }

protected:
    bool rejectByKey() override; // Esc goes back, as the back button does

private:
    void setConfig(const Config& config);
    void refresh();
    void buildSettings();
    QWidget* buildPresetCard();
    QWidget* buildPaperCard();
    QWidget* buildSectionsCard(const AppTheme& theme);
    QWidget* buildCard(const QString& name, const QString& title, QVBoxLayout*& column);
    QPushButton* addChip(QWidget* card, const QString& name, const QString& text);
    QWidget* switchRow(QWidget* card, const QString& name, const QString& titleKey, const QString& subtitleKey,
                       bool Config::*field, bool indented);

    static QCoro::Task<void> saveTemplate(QPointer<SalesHistoryTemplateDesignerScreen> self);
    static QCoro::Task<void> handleTestPrint(QPointer<SalesHistoryTemplateDesignerScreen> self);

    PosState& m_state;
    DesignerFrame* m_frame = nullptr;
    Config m_config;
    TestPrinter m_testPrinter;
    bool m_saving = false;
    QWidget* m_options = nullptr; // the settings tab's column, refilled on a language or theme change
    SalesHistoryDesignerPreview* m_preview = nullptr;
    struct Chip {
        QPushButton* button;
        QString value; // a preset's name or a paper width's word
        bool preset;   // else a paper width
    };
    QList<Chip> m_chips;
    struct Switch {
        QAbstractButton* toggle;
        bool Config::*field;
    };
    QList<Switch> m_switches;
    QWidget* m_subtotalRow = nullptr;
    QString m_drawnLanguage;
    int m_drawnDark = -1;
};
