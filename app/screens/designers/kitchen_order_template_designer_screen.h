#pragma once

#include "printing/kitchen_order_template_config.h"
#include "ui/layer_stack.h"

#include <qcorotask.h>

class DesignerFrame;
class KitchenDesignerCards;
class KitchenThermalPreview;
class PosState;

// The full screen on which a manager lays out the kitchen order ticket: presets, option cards and
// a live preview of a sample ticket, a test print and a save that makes the layout current.
// Edits a working copy; nothing is stored before Save.
class KitchenOrderTemplateDesignerScreen : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitchenOrderTemplateDesignerScreen)
public:
    explicit KitchenOrderTemplateDesignerScreen(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

    // Opens the screen over `anchor`'s window; true once the layout was saved, false when left
    // by the back control.
    static QCoro::Task<bool> open(QWidget* anchor, PosState& state);
    // The sale screen's drawer row.
    static void registerDrawerEntry();

    // The working copy: the store's record at the start, then every edit and preset.
    const KitchenOrderTemplateConfig& config() const { return m_config; }

protected:
    bool rejectByKey() override; // Esc goes back, as the back button does

private:
    // Any control's change: the record with that field and presetName "custom".
    void edit(KitchenOrderTemplatePatch patch);
    // The preset record itself, its texts put into the fields without counting as edits.
    void applyPreset(const KitchenOrderTemplateConfig& preset);
    void buildCards();
    QCoro::Task<void> saveTemplate();
    QCoro::Task<void> handleTestPrint();

    PosState& m_state;
    DesignerFrame* m_frame = nullptr;
    KitchenDesignerCards* m_cards = nullptr;
    KitchenThermalPreview* m_preview = nullptr;
    KitchenOrderTemplateConfig m_config;
    QString m_drawnLanguage;
    int m_drawnDark = -1;
};
