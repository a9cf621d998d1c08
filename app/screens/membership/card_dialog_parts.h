#pragma once

#include "screens/common/drawer_menu.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcorotask.h>

class PosState;
class QPushButton;
class QToolButton;

// What the membership and employee card dialogs share: their frames, their buttons a finger
// high, their divided lists, and how their body is swapped.
namespace CardDialogParts {
// Dresses `dialog` as a card dialog named `name` and lays out its column, whose spacing the
// caller sets. A form over it (`form`) sits closer to its edges at the foot.
QVBoxLayout* dialogColumn(QWidget* dialog, const QString& name, const AppTheme& theme);
QVBoxLayout* formColumn(QWidget* form, const QString& name, const AppTheme& theme);
// A form `width` wide, narrower in a small window, as high as its content there.
QSize formSize(const ModalDialog* form, int width);

// A round button a finger wide with `icon` in `ink`, `tip` on hover.
QToolButton* roundTool(QWidget* parent, const QString& name, const QString& tip, AppIcons::Kind icon, const QColor& ink,
                       const AppTheme& theme);
// A button of `kind` a finger high with an 18-pixel `icon` before its text.
QPushButton* touchButton(const QString& text, const QString& name, const AppTheme& theme, Look::Button kind,
                         AppIcons::Kind icon, const QColor& iconInk, QWidget* parent);
// A form's cancel: quiet text that closes `form` with no answer.
QPushButton* cancelButton(ModalDialog* form, const QString& name, const AppTheme& theme);

// Takes the old body out of view. It may hold the button whose press led here: it goes once
// that returns.
void retire(QWidget* body);

enum class Hairlines { underEach, between };
// A scrolling list of rows with hairlines under each or between them; `build` makes the row of
// one item in the list's widget.
template <typename Item, typename Build>
QScrollArea* dividedList(const QList<Item>& items, const AppTheme& theme, QWidget* parent, Hairlines hairlines,
                         Build build)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    Look::clearScrollArea(scroll);
    KineticScroll::enable(scroll);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    const auto hairline = [&] {
        auto* line = new QWidget(rows);
        line->setFixedHeight(1);
        Look::fill(line, theme, &AppTheme::divider);
        rowsLayout->addWidget(line);
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (hairlines == Hairlines::between && i > 0)
            hairline();
        rowsLayout->addWidget(build(items[i], rows));
        if (hairlines == Hairlines::underEach)
            hairline();
    }
    rowsLayout->addStretch();
    scroll->setWidget(rows);
    return scroll;
}

// Opens a `Dialog` over `anchor`'s window; a tap outside closes it.
template <typename Dialog>
QCoro::Task<void> openOver(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new Dialog(state), true);
}

// A card dialog's drawer row, in brand colour and bold: the store wants its cards seen.
template <typename Dialog>
DrawerEntry drawerEntry(int rank, const QString& name, AppIcons::Kind icon, const QString& textKey,
                        std::function<bool(const PosState&)> shown)
{
    return {rank, name, icon, textKey, true, false, {}, std::move(shown), [](QWidget* anchor, PosState& state) {
                return Dialog::open(anchor, state);
            }};
}
} // namespace CardDialogParts
