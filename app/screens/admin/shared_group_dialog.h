#pragma once

#include "models/category.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "ui/layer_stack.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcorotask.h>

class PosState;
class BusySpinner;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SlowWaitLine;
struct AppTheme;

// Creates or edits a shared modifier group: its name, type, scope with the target categories or
// products, and its options. It works on its own copy and stays open, busy, until the back office
// took the save, so a refused save keeps everything typed.
class SharedGroupDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedGroupDialog)
public:
    // Sends the group; true when the back office took it (the caller tells a failure).
    using Submit = std::function<QCoro::Task<bool>(ProductModifierGroup group, int defaultCategoryId)>;

    SharedGroupDialog(PosState& state, std::optional<ProductModifierGroup> group, QList<Product> products,
                      QList<Category> categories, Submit submit, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    // Answers true once a save went through; false when the dialog was left.
    static QCoro::Task<bool> show(QWidget* anchor, PosState& state, std::optional<ProductModifierGroup> group,
                                  QList<Product> products, QList<Category> categories, Submit submit);

    const ProductModifierGroup& working() const { return m_working; }
    bool isBusy() const { return m_busy; }
    // A price as the field first shows it: the shortest decimal form, ".0" for whole numbers.
    static QString priceText(double price);

private:
    void rebuild();
    QWidget* buildTypeRow(QWidget* parent, const AppTheme& theme);
    QWidget* buildScopeChips(QWidget* parent, const AppTheme& theme);
    QWidget* buildTargets(QWidget* parent, const AppTheme& theme, bool categories);
    QWidget* buildOptionRow(int index, QWidget* parent, const AppTheme& theme);
    void removeOption(int index);
    void setBusy(bool busy);
    static QCoro::Task<void> save(QPointer<SharedGroupDialog> self);

    PosState& m_state;
    bool m_editing;
    QString m_editedId;
    ProductModifierGroup m_working;
    QHash<QString, QString> m_priceTexts; // what was typed, by option id, kept over a redraw
    QList<Product> m_targetProducts;      // the listable products, in their order
    QList<Category> m_categories;
    QList<Product> m_products;
    Submit m_submit;
    bool m_busy = false;

    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    BusySpinner* m_spinner = nullptr;
    SlowWaitLine* m_slow = nullptr;
};
