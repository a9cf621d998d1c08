#pragma once

#include "models/discount_type.h"
#include "models/stored_word.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/keypad_entry.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;
class Keypad;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct AppTheme;

// The frame the cart's keypad dialogs share: a header, the kind tabs of the discount dialogs, the
// entry, quick values and Clear, a preview of the effect, the keypad and Cancel / Apply. After
// every key, chip, tab or Clear the subclass limits the entry and the preview is worked out
// again. On a landscape window (as it was at opening) the keypad stands in a right column.
// The keyboard works it too: digits typed go to the keypad, Tab goes round the tabs, chips and
// buttons, Enter applies (or presses Clear or Cancel where it is) and Esc cancels.
class KeypadDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeypadDialog)
public:
    const KeypadEntry& entry() const { return m_entry; }
    // The chosen tab of the discount dialogs; none in the quantity dialog.
    std::optional<DiscountType> kind() const { return m_kind; }
    bool percentageChosen() const;
    QSize sizeHint() const override;

protected:
    struct Header {
        AppIcons::Kind icon;
        QString title;
        QString subtitle;
    };
    struct QuickValue {
        QString label;
        QString text; // what the entry becomes
        double number = 0;
    };
    enum class Tone { plain, discount, total };
    struct PreviewRow {
        QString label;
        Tone tone = Tone::plain;
        bool ruleAbove = false;
    };

    KeypadDialog(PosState& state, int decimals, std::optional<DiscountType> kind, QWidget* parent);
    // The tab a stored discount opens on: the percent tab for a percentage, else the amount tab,
    // which is also what Apply then stores (a type this terminal does not know gives no discount,
    // so the cashier's figure must not be kept under it).
    static DiscountType tabFor(const StoredWord<DiscountType>& stored);
    // Builds the controls; the subclass calls it at the end of its constructor.
    void build(const Header& header, const QString& entryLabel, const QList<PreviewRow>& rows, double maxHeightShare);

    // Rewrites the entry to its limit, if any.
    virtual void limitEntry() { }
    virtual QList<QuickValue> quickValues() const = 0;
    virtual QString shownEntry() const = 0;
    // One text per preview row.
    virtual QStringList previewValues() const = 0;
    // Applies the entry; done(true) closes the dialog, returning leaves it open as it is.
    virtual QCoro::Task<void> apply() = 0;

    // The entry with "%" for a percentage, else with the currency symbol on its side.
    QString withUnit(const QString& number) const;
    // The limited value of the last build.
    double value() const { return m_entry.value(); }
    KeypadEntry& editableEntry() { return m_entry; }

    void keyPressEvent(QKeyEvent* event) override;
    bool acceptByKey() override;
    bool rejectByKey() override;

    PosState& m_state;

private:
    void refresh();
    void chooseKind(DiscountType kind);
    void rebuildChips();
    QWidget* buildHeader(const Header& header, const AppTheme& theme);
    QWidget* buildTabs(const AppTheme& theme);
    QWidget* buildEntryField(const QString& entryLabel, const AppTheme& theme);
    QWidget* buildPreview(const QList<PreviewRow>& rows, const AppTheme& theme);
    QWidget* buildButtons(const AppTheme& theme);
    static QCoro::Task<void> runApply(QPointer<KeypadDialog> self);

    KeypadEntry m_entry;
    std::optional<DiscountType> m_kind;
    bool m_landscape = false;
    double m_maxHeightShare = 1.0;
    std::optional<DiscountType> m_chipsKind;
    QWidget* m_chipBox = nullptr;
    QList<QPushButton*> m_chips;
    QList<double> m_chipNumbers;
    QPushButton* m_percentTab = nullptr;
    QPushButton* m_amountTab = nullptr;
    QLabel* m_entryValue = nullptr;
    QList<QLabel*> m_previewValues;
    Keypad* m_keypad = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    bool m_applying = false;
};
