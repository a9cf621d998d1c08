/*
 * Assembles the fields and the number pad that the checkout panes place in their own layouts. A
 * tap, a clear or a pad key first changes the shared CheckoutEntry and then runs `edited`, so a
 * listener reads the entry after the change. The value labels start empty, and no handler here
 * fills them or moves the ring: that is left to whoever listens.
 */
#include "screens/checkout/checkout_field.h"

#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/keypad.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The struct holds plain pointers: `parent` owns the box and the box owns the rest, so copies of
// it all point at the same widgets. The caller still has to put the box into a layout.
CheckoutField CheckoutField::make(CheckoutEntry& entry, CheckoutEntry::Field field, const QString& caption,
                                  const QString& name, const AppTheme& theme, QWidget* parent,
                                  const std::function<void()>& edited)
{
    using T = AppTheme;
    CheckoutField f;
    f.field = field;
    f.box = new QPushButton(parent);
    f.box->setObjectName(name + QStringLiteral("Field"));
    f.box->setFocusPolicy(Qt::NoFocus);
    f.box->setCursor(Qt::PointingHandCursor);
    f.box->setMinimumHeight(72);
    auto* row = new QHBoxLayout(f.box);
    row->setContentsMargins(T::Space::xl, T::Space::md, T::Space::md, T::Space::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    f.caption = textLabel(caption, T::Type::caption, theme, &AppTheme::textSecondary, T::Weight::bold, f.box);
    f.caption->setObjectName(name + QStringLiteral("Caption"));
    f.caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(f.caption);
    f.value = textLabel(QString(), T::Type::titleLarge, theme, &AppTheme::title, T::Weight::bold, f.box);
    f.value->setObjectName(name + QStringLiteral("Value"));
    f.value->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(f.value);
    row->addLayout(texts, 1);
    f.clear = new QPushButton(QStringLiteral("✕"), f.box);
    f.clear->setObjectName(name + QStringLiteral("Clear"));
    f.clear->setFocusPolicy(Qt::NoFocus);
    Look::glyphButton(f.clear, theme, &AppTheme::textSecondary, &AppTheme::hover, T::Size::touch, T::Type::body);
    row->addWidget(f.clear, 0, Qt::AlignVCenter);
    // `parent` is the context, so the connection ends with it. `entry` is held by reference and
    // must outlive it, while `field` and `edited` are copied because the arguments are gone by the
    // time of a click.
    QObject::connect(f.box, &QPushButton::clicked, parent, [&entry, field, edited] {
        entry.selectField(field);
        edited();
    });
    // The button lies inside the box, yet its click does not click the box as well, so clearing
    // makes no selectField call here.
    QObject::connect(f.clear, &QPushButton::clicked, parent, [&entry, field, edited] {
        entry.clearField(field);
        edited();
    });
    return f;
}

void CheckoutField::dress(bool active, const AppTheme& theme, const QColor& ring) const
{
    using T = AppTheme;
    // A tender's own ring is a colour only a sheet of the box's own can hold.
    if (active && ring.isValid()) {
        Look::box(box, theme.card, ring, 2, T::Radius::control);
        return;
    }
    Look::box(box, theme, &AppTheme::card, active ? &AppTheme::accent : &AppTheme::panelBorder, active ? 2 : 1,
              T::Radius::control);
}

CheckoutFieldPane::CheckoutFieldPane(PosState& state, CheckoutEntry& entry, const QString& name, int spacing)
    : m_state(state), m_entry(entry)
{
    setObjectName(name);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
}

const AppTheme& CheckoutFieldPane::theme() const { return AppTheme::forMode(m_state.settings().isDarkMode); }

CheckoutField CheckoutFieldPane::makeField(CheckoutEntry::Field which, const QString& caption, const QString& name)
{
    // The list keeps its own copy, so dressFields reaches the field wherever the pane stores the
    // returned one.
    m_fields.append(CheckoutField::make(m_entry, which, caption, name, theme(), this, [this] { emit edited(); }));
    return m_fields.last();
}

QWidget* CheckoutFieldPane::makeKeypad()
{
    auto* keypad = new Keypad(theme().dark, this);
    connect(keypad, &Keypad::keyPressed, this, [this](const QString& key) {
        m_entry.updateBuffer(key);
        emit edited();
    });
    connect(keypad, &Keypad::backspacePressed, this, [this] {
        m_entry.deleteChar();
        emit edited();
    });
    return keypad;
}

void CheckoutFieldPane::dressFields() const
{
    // When the active field belongs to another pane, no field matches and all of them get the thin
    // border.
    for (const CheckoutField& f : m_fields)
        f.dress(m_entry.activeField() == f.field, theme(), ring());
}

void showCheckoutText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}
