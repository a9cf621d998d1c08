#pragma once

#include <QWidget>
#include <functional>
#include <qcorotask.h>

class ItemEditorState;
struct AppTheme;

// The item editor's sizes: one row per size (name, price, delete), a single row to add and a
// bulk addition by names. Typing changes the working state only; the rest asks for a re-render.
class VariantEditor : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VariantEditor)
public:
    VariantEditor(ItemEditorState& work, const AppTheme& theme, bool dark, std::function<void()> rerender,
                  QWidget* parent = nullptr);

    QCoro::Task<void> addBulk();

private:
    ItemEditorState& m_work;
    bool m_dark;
    std::function<void()> m_rerender;
};
