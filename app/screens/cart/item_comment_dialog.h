#pragma once

#include "models/cart_item.h"
#include "models/note_preset.h"
#include "ui/layer_stack.h"

#include <QList>
#include <qcorotask.h>

class BusySpinner;
class PosState;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;
struct AppTheme;

// A line's comment for the kitchen, typed or put together from note presets. The comment is
// read as parts between commas; a preset chip is on while its text is one of the parts, and a
// tap adds or takes out that part. The presets loaded at start show until the fresh fetch
// answers. Save stores the trimmed text and pushes the order; Cancel changes nothing.
class ItemCommentDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemCommentDialog)
public:
    ItemCommentDialog(PosState& state, const CartItem& line, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static bool isPresetSelected(const QString& comment, const QString& preset);
    static QString togglePreset(const QString& comment, const QString& preset);

private:
    QLayout* buildTitleRow(const AppTheme& theme);
    QWidget* buildBody(const CartItem& line, const AppTheme& theme);
    void buildPresets(QVBoxLayout* body, QWidget* content, const AppTheme& theme);
    QLayout* buildButtons(const AppTheme& theme);
    static QCoro::Task<void> loadPresets(QPointer<ItemCommentDialog> self);
    const QList<NotePreset>& effectivePresets() const;
    void rebuildPresets();
    void refreshMarks();

    PosState& m_state;
    const CartItem* m_address; // compared only: the line may have left the cart
    CartItem m_seen;
    QList<NotePreset> m_loaded;
    bool m_loading = false;
    QString m_category = QStringLiteral("All");
    QPlainTextEdit* m_comment = nullptr;
    QToolButton* m_clear = nullptr;
    BusySpinner* m_spinner = nullptr;
    QScrollArea* m_categoryScroll = nullptr;
    QWidget* m_categoryRow = nullptr;
    QWidget* m_presetBox = nullptr;
    QList<QPushButton*> m_presetChips;
    QScrollArea* m_scroll = nullptr;
};
