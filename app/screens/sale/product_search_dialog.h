#pragma once

#include "models/product.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
struct AppTheme;

// Asks for the product search: the cashier types a name, SKU or barcode, sees how many menu
// products match while typing, and applies it, clears the search, or leaves it as it was.
class ProductSearchDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductSearchDialog)
public:
    // What the dialog ended with. done() carries the applied text (a QString) or the clear
    // marker; anything else leaves the search as it was.
    struct Outcome {
        enum class Kind { keep, apply, clear };
        Kind kind = Kind::keep;
        QString text; // an apply's input, trimmed, letter case kept

        static Outcome of(const QVariant& result);
        // The new typed search ("" removes it), or nothing for no change.
        std::optional<QString> typedQuery() const;
    };
    enum class Marker { clear };
    Q_ENUM(Marker)

    // `typedQuery`: the applied search as typed, which the input starts with.
    ProductSearchDialog(PosState& state, const QString& typedQuery, bool searchApplied, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    QLineEdit* input() const { return m_input; }
    // "Total products available: 12" or "3 product(s) found", over every menu product.
    QString countText() const;

    // Opens the dialog over `anchor`'s window: the new typed search ("" for none), or nothing
    // when it was closed without a change.
    static QCoro::Task<std::optional<QString>> ask(QWidget* anchor, PosState& state, const QString& typedQuery,
                                                   bool searchApplied);

private:
    QLayout* buildHeader(const AppTheme& theme);
    QWidget* buildInput(const QString& typedQuery, const AppTheme& theme);
    QLayout* buildButtons(const AppTheme& theme);
    void refresh();
    void apply();

    PosState& m_state;
    bool m_searchApplied;
    QLineEdit* m_input = nullptr;
    QToolButton* m_inputClear = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_clearSearch = nullptr;
};
