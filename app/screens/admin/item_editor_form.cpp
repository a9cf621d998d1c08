/*
 * Builds styled Qt widgets from plain arguments and returns them, keeping no state between calls.
 * Each function creates its widget under the given parent, so Qt's object tree owns the result.
 * The wrapping functions take widgets that already exist and move them into a new container, so a
 * caller makes its fields first and groups them afterwards. Start values go in as arguments, and
 * the user's edits come back through the callbacks passed in.
 */
#include "screens/admin/item_editor_form.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toggle_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace ItemEditorForm {

QVBoxLayout* section(QWidget* parent, QBoxLayout* into, const QString& name, const QString& title, AppIcons::Kind icon,
                     const AppTheme& theme)
{
    // Qualified because the local variable `box` hides the function of the same name as soon as it
    // is declared.
    QFrame* box = ItemEditorForm::box(name, &AppTheme::card, theme, T::Radius::control, parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::section);
    column->setSpacing(T::Space::xl);
    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    auto* mark = new QLabel(box);
    mark->setPixmap(AppIcons::pixmap(icon, 18, theme.accent));
    head->addWidget(mark);
    // The stretch of 1 gives the title the rest of the row, which keeps the icon at its left edge.
    head->addWidget(textLabel(title, T::Type::body, theme, &AppTheme::title, T::Weight::bold, box), 1);
    column->addLayout(head);
    into->addWidget(box);
    return column;
}

QFrame* box(const QString& name, Look::Ink face, const AppTheme& theme, int radius, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    Look::box(frame, theme, face, &AppTheme::cardBorder, 1, radius);
    return frame;
}

// Here the face is a finished colour and not a member of the theme, so the border is passed as a
// plain colour too.
QFrame* box(const QString& name, const QColor& face, const AppTheme& theme, int radius, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    Look::box(frame, face, theme.cardBorder, 1, radius);
    return frame;
}

QLabel* label(const QString& text, const AppTheme& theme, QWidget* parent)
{
    QLabel* caption = textLabel(text, T::Type::label, theme, &AppTheme::textSecondary, T::Weight::semiBold, parent);
    // A long translation grows downwards and does not force its column wider.
    caption->setWordWrap(true);
    return caption;
}

QLineEdit* entry(const QString& text, const QString& hint, const QString& name, const AppTheme& theme, QWidget* parent,
                 std::function<void(const QString&)> typed, bool numeric)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    Look::lineEdit(field, theme, T::Type::body, T::Size::touch);
    // Starts from the palette the field has after Look::lineEdit and changes the placeholder role
    // alone.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, theme.textMuted);
    field->setPalette(palette);
    // The hint only picks the on-screen keyboard. No validator is set, so `typed` can still
    // receive text that is not a number.
    if (numeric)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for the user's edits and not for setText, so code can refill the field
    // without calling `typed`. The callback is called unchecked and must not be empty.
    QObject::connect(field, &QLineEdit::textEdited, field, [typed = std::move(typed)](const QString& t) { typed(t); });
    return field;
}

QWidget* labelled(const QString& caption, QWidget* field, const AppTheme& theme, QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::xs);
    // The caption is made before the field moves in, which makes it the first QLabel in the
    // column. ItemEditorDialog::refreshMain finds it that way.
    layout->addWidget(label(caption, theme, column));
    // The field may have been created under another parent; from here on it is destroyed with the
    // column.
    field->setParent(column);
    layout->addWidget(field);
    return column;
}

QWidget* pair(QWidget* left, QWidget* right, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::xl);
    left->setParent(row);
    right->setParent(row);
    // Equal stretch shares the width, and top alignment keeps both captions level when one column
    // is taller.
    layout->addWidget(left, 1, Qt::AlignTop);
    layout->addWidget(right, 1, Qt::AlignTop);
    return row;
}

ChoiceBox* choice(const QString& name, const AppTheme& theme, QWidget* parent)
{
    auto* box = new ChoiceBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(T::Size::touch);
    Look::dropDown(box, theme, T::Type::body);
    box->setArrowColor(theme.textSecondary);
    return box;
}

// With a caption the order is caption, extra, stretch, switch, so the switch sits at the right.
// Without one it is extra, switch, stretch, and the switch sits at the left under an outside
// label. Exactly one of the two stretches is added.
QWidget* switchRow(const QString& caption, const QString& name, bool on, const AppTheme& theme, QWidget* parent,
                   std::function<void(bool)> changed, QWidget* extra)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::md);
    if (!caption.isEmpty()) {
        QLabel* text = textLabel(caption, T::Type::body, theme, &AppTheme::title, T::Weight::medium, row);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    if (extra) {
        extra->setParent(row);
        layout->addWidget(extra);
    }
    if (!caption.isEmpty())
        layout->addStretch(1);
    auto* toggle = new ToggleSwitch(theme.accent, theme.outline, theme.onBrand, row);
    toggle->setObjectName(name);
    toggle->setCheckable(true);
    // Set before the signal is connected, so the starting position is not reported to `changed` as
    // if the user had flipped it.
    toggle->setChecked(on);
    QObject::connect(toggle, &ToggleSwitch::toggled, toggle, [changed = std::move(changed)](bool v) { changed(v); });
    layout->addWidget(toggle);
    if (caption.isEmpty())
        layout->addStretch(1);
    return row;
}

QToolButton* removeButton(const QString& name, const AppTheme& theme, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setIcon(AppIcons::pixmap(AppIcons::Kind::trash, 20, theme.danger));
    button->setIconSize(QSize(20, 20));
    Look::roundIconButton(button, theme, &AppTheme::dangerSoft, &AppTheme::dangerBorder, &AppTheme::dangerSoftHover,
                          T::Size::touch);
    return button;
}

QPushButton* addButton(const QString& text, const QString& name, const AppTheme& theme, QWidget* parent)
{
    QPushButton* button = styledButton(text, name, parent, AppIcons::pixmap(AppIcons::Kind::plus, 18, theme.accent));
    Look::toolButton(button, theme, &AppTheme::brandSoft, &AppTheme::accent, &AppTheme::accent, T::Radius::control,
                     T::Size::touch, T::Type::body);
    return button;
}

QWidget* divider(const AppTheme& theme, QWidget* parent)
{
    auto* line = new QWidget(parent);
    // Only the height is fixed; the surrounding layout decides how long the line is.
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    return line;
}

QLabel* emptyText(const QString& text, const AppTheme& theme, QWidget* parent)
{
    QLabel* label = textLabel(text, T::Type::body, theme, &AppTheme::faint, T::Weight::regular, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace ItemEditorForm
