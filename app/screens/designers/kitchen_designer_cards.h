#pragma once

#include "printing/kitchen_order_template_config.h"

#include <QList>
#include <QWidget>
#include <functional>

struct AppTheme;
class ChoiceBox;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The option column of the kitchen ticket designer: the presets card and the four option cards.
// It holds no record of its own: every control reports its change as a patch of one field
// (onEdit), a preset button its record (onPreset), and show() puts a record on the controls.
// Text fields are filled only on demand, so typing is never disturbed by the record coming back.
class KitchenDesignerCards : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitchenDesignerCards)
public:
    KitchenDesignerCards(const AppTheme& theme, QWidget* parent = nullptr);

    std::function<void(const KitchenOrderTemplatePatch&)> onEdit;
    std::function<void(const KitchenOrderTemplateConfig&)> onPreset;

    // Marks, switches, chips and what is present follow `config`; with fillTexts the five text
    // fields take its texts too (a preset, the start), which is not reported as an edit.
    void show(const KitchenOrderTemplateConfig& config, bool fillTexts);

private:
    struct Choice {
        QPushButton* button;
        QString text;  // a word's stored text
        double number; // or a size
    };
    struct Switch {
        QAbstractButton* toggle;
        bool KitchenOrderTemplateConfig::*field;
    };

    QWidget* card(const QString& name, const QString& title, QVBoxLayout*& column);
    QWidget* buildPresetSelector();
    QWidget* buildHeaderConfigCard();
    QWidget* buildMetadataConfigCard();
    QWidget* buildItemsConfigCard();
    QWidget* buildPaperAndDividerCard();
    QPushButton* buildPresetButton(const KitchenOrderTemplateConfig& preset, const QString& labelKey);
    QPushButton* buildFormatTile(KitchenItemFormat value, const QString& title, const QString& sample);
    QPushButton* buildDividerStyleChip(DividerStyle style, const QString& labelKey, QWidget* parent);
    QWidget* switchRow(const QString& name, const QString& title, const QString& subtitle,
                       bool KitchenOrderTemplateConfig::*field, std::optional<bool> KitchenOrderTemplatePatch::*patch,
                       QWidget* parent);
    QWidget* chipGroup(const QString& title, QList<Choice>& group, QWidget* parent, QLabel** headingLabel = nullptr);
    QPushButton* chip(const QString& name, const QString& label, QWidget* parent);
    // A chip of `group` standing for a text or a size; a tap reports `change`.
    QPushButton* addChoice(QList<Choice>& group, const QString& name, const QString& label, const QString& text,
                           double number, const KitchenOrderTemplatePatch& change, QWidget* parent);
    QLineEdit* textField(const QString& name, std::optional<QString> KitchenOrderTemplatePatch::*patch,
                         QWidget* parent);
    QWidget* labelled(const QString& label, QWidget* field, QWidget* parent);
    QWidget* divider(QWidget* parent);
    void edit(const KitchenOrderTemplatePatch& patch);
    void markTile(QPushButton* tile, bool marked);

    const AppTheme& m_theme;
    QList<QPair<QPushButton*, QString>> m_presets;           // button, preset name
    QList<QPair<QPushButton*, KitchenItemFormat>> m_formats; // tile, itemFormat
    QList<Switch> m_switches;
    QList<Choice> m_queueSizes, m_queueAlignments, m_itemSizes, m_dividerStyles, m_paperWidths;
    QLineEdit* m_queuePrefix = nullptr;
    QLineEdit* m_ticketTitle = nullptr;
    QLineEdit* m_orderTimeLabel = nullptr;
    QLineEdit* m_orderByLabel = nullptr;
    QPlainTextEdit* m_footerNotes = nullptr;
    ChoiceBox* m_orderTimeFormat = nullptr;
    QLabel* m_itemSizeLine = nullptr;
    QWidget* m_queueOptions = nullptr;
    QWidget* m_ticketTitleRow = nullptr;
    QWidget* m_orderTimeOptions = nullptr;
    QWidget* m_orderByRow = nullptr;
    QString m_footerText; // the footer as last filled or reported
    bool m_filling = false;
};
