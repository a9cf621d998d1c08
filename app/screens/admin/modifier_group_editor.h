#pragma once

#include <QWidget>
#include <functional>

class ItemEditorState;
class QVBoxLayout;
struct AppTheme;

// The item editor's modifier groups: chips for the shared groups, then an editor for each group
// of the item's own (name, type, options with prices).
class ModifierGroupEditor : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModifierGroupEditor)
public:
    ModifierGroupEditor(ItemEditorState& work, const AppTheme& theme, std::function<void()> rerender,
                        QWidget* parent = nullptr);

private:
    QWidget* groupEditor(int group, const AppTheme& theme);
    QWidget* optionRow(int group, int option, const AppTheme& theme, QWidget* parent);

    ItemEditorState& m_work;
    std::function<void()> m_rerender;
};
