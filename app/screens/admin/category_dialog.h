#pragma once

#include "state/catalogue/category_admin.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <optional>
#include <qcorotask.h>

class BusySpinner;
class ChoiceBox;
class ImageChoice;
class QLabel;
class PosState;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;
class ToggleSwitch;
struct AppTheme;

// Adds or edits one category: picture, name, parent, active switch and branches. The dialog keeps
// its own working values; Submit (Save when editing) writes them to the back office and the
// dialog stays open, busy, until the write went through, so nothing typed is lost to a refusal.
// A save whose answer was lost is read back before Save is offered again; while that is open the
// dialog says so and may be left, but not saved a second time. A category is never offered as
// its own parent, nor any category below it.
class CategoryDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryDialog)
public:
    CategoryDialog(PosState& state, QList<Category> categories, QList<CategoryAdmin::Branch> branches,
                   std::optional<Category> editing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    // Opens the dialog over `anchor`'s window; true once the category was written.
    static QCoro::Task<bool> open(QWidget* anchor, PosState& state, QList<Category> categories,
                                  QList<CategoryAdmin::Branch> branches, std::optional<Category> editing);

    // The working values as the save would send them (name and picture not yet trimmed).
    CategoryAdmin::Draft draft() const;
    bool isBusy() const { return m_busy; }
    // A save's outcome is being read back: Save stays off, Cancel leaves.
    bool isChecking() const { return m_checking; }

private:
    QWidget* buildBody(const AppTheme& t);
    QWidget* buildParentChoice(QWidget* parent, const AppTheme& t);
    QWidget* buildBranchChoice(QWidget* parent);
    QLayout* buildFooter(const AppTheme& t);
    void refreshChips();
    void setBusy(bool busy);
    void showCheck(const QString& line);
    static QCoro::Task<void> save(QPointer<CategoryDialog> self);

    PosState& m_state;
    QList<Category> m_categories;
    QList<CategoryAdmin::Branch> m_branches;
    std::optional<Category> m_editing;
    QList<int> m_branchIds;
    bool m_busy = false;
    bool m_checking = false;

    QVBoxLayout* m_bodyLayout = nullptr;
    QLabel* m_check = nullptr;
    ImageChoice* m_image = nullptr;
    QLineEdit* m_name = nullptr;
    ChoiceBox* m_parent = nullptr;
    ToggleSwitch* m_active = nullptr;
    QList<QPushButton*> m_chips; // "all" first, then one per branch
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    BusySpinner* m_spinner = nullptr;
    SlowWaitLine* m_slow = nullptr;
};
