#pragma once

#include "printing/receipt_template_config.h"
#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <qcorotask.h>

struct AppTheme;
class DesignerFrame;
class PosState;
class QPushButton;
class QVBoxLayout;
class ReceiptThermalPreview;

// The full screen on which a manager lays out the customer receipt: presets, option cards and a
// live preview of a sample receipt, a test print and a save that makes the layout current.
// Edits a working copy; nothing is stored before Save.
//
// Switches, choices and the slider replace the working record and redraw (controls, preset
// buttons, preview); typing in a text field replaces the record without a redraw, so the preview
// catches up at the next one. Hidden controls keep their values in the record.
class ReceiptTemplateDesignerScreen : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptTemplateDesignerScreen)
public:
    explicit ReceiptTemplateDesignerScreen(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

    // Opens the screen over `anchor`'s window; true once the layout was saved, false when left
    // by the back control.
    static QCoro::Task<bool> open(QWidget* anchor, PosState& state);
    // The sale screen's drawer row.
    static void registerDrawerEntry();

    // The working record, typed texts included.
    const ReceiptTemplateConfig& config() const { return m_config; }

protected:
    bool rejectByKey() override; // Esc goes back, as the back button does

private:
    using Config = ReceiptTemplateConfig;
    using Patch = ReceiptTemplatePatch;
    struct Choice {
        QString text;  // a translation key when `translated`, else shown as it stands
        QString value; // as stored: a word's text for a word field
        bool translated = false;
    };

    // The option column, built anew only when the language or the theme changes.
    void buildOptions();
    QWidget* buildPresetSelector(QWidget* parent, const AppTheme& theme);
    QWidget* buildHeaderConfigCard(QWidget* parent, const AppTheme& theme);
    QWidget* buildColumnsHeaderCard(QWidget* parent, const AppTheme& theme);
    QWidget* buildItemsConfigCard(QWidget* parent, const AppTheme& theme);
    QWidget* buildTotalsSummaryCard(QWidget* parent, const AppTheme& theme);
    QWidget* buildPaymentBoxCard(QWidget* parent, const AppTheme& theme);
    QWidget* buildFooterAndPaperCard(QWidget* parent, const AppTheme& theme);
    QPushButton* buildPresetButton(AppIcons::Kind icon, const Config& preset, const QString& labelKey, QWidget* parent);

    // Controls bound to one field: each registers how a redraw shows the working record.
    QWidget* switchRow(const QString& name, const QString& title, const QString& subtitle, bool Config::*field,
                       std::function<Patch(bool)> patch, QWidget* parent, const AppTheme& theme);
    // Field is a text or a StoredWord; a stored value the list does not carry stays in the record.
    template <class Field>
    QWidget* choiceField(const QString& name, const QString& label, const QList<Choice>& choices, Field Config::*field,
                         std::optional<Field> Patch::*patchField, QWidget* parent, const AppTheme& theme);
    QWidget* textField(const QString& name, const QString& label, QString Config::*field,
                       std::optional<QString> Patch::*patchField, QWidget* parent, const AppTheme& theme);
    QWidget* footerField(QWidget* parent, const AppTheme& theme);
    // Shown only while the switch field is on.
    void showWhile(QWidget* widget, bool Config::*field);

    void edit(const Patch& patch);     // copy as "custom", then redraw
    void editText(const Patch& patch); // copy as "custom", no redraw
    void applyPreset(const Config& preset);
    void fillTextFields();
    void redraw();

    static QCoro::Task<void> saveTemplate(QPointer<ReceiptTemplateDesignerScreen> self);
    static QCoro::Task<void> handleTestPrint(QPointer<ReceiptTemplateDesignerScreen> self);

    PosState& m_state;
    DesignerFrame* m_frame = nullptr;
    ReceiptThermalPreview* m_preview = nullptr;
    QWidget* m_options = nullptr;
    Config m_config;
    bool m_testPrintBusy = false;
    // How each control shows the working record at a redraw.
    QList<std::function<void()>> m_redraws;
    // The eight text fields and how each is refilled from a record.
    QList<std::function<void(const Config&)>> m_textFills;
    int m_drawnDark = -1;
    QString m_drawnLanguage;
};
