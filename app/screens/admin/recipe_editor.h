#pragma once

#include <QWidget>
#include <functional>

class ItemEditorState;
struct AppTheme;

// The recipe of a composite item: its ingredient rows with their costs, an entry box to add one
// (ingredient, size, quantity) and the total cost.
class RecipeEditor : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecipeEditor)
public:
    RecipeEditor(ItemEditorState& work, const AppTheme& theme, std::function<void()> rerender,
                 QWidget* parent = nullptr);

private:
    QWidget* row(int index, const AppTheme& theme);
    QWidget* entryBox(const AppTheme& theme);

    ItemEditorState& m_work;
    std::function<void()> m_rerender;
};
