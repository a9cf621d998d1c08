/*
 * Lays out three rows of capital letters, a backspace at the end of the last row and a space bar,
 * and turns a press into an edit of the CheckoutEntry passed in. The entry changes first and
 * edited() follows, so a slot on that signal reads the new text. The widget keeps no text of its
 * own; its keys hold the entry by reference, so the entry has to outlive them.
 */
#include "screens/checkout/checkout_letter_keyboard.h"

#include "state/checkout/checkout_entry.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/keypad.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CheckoutLetterKeyboard::CheckoutLetterKeyboard(CheckoutEntry& entry, const AppTheme& theme, QWidget* parent)
    : QWidget(parent)
{
    using T = AppTheme;
    setObjectName(QStringLiteral("letterKeyboard"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(T::Space::sm);
    // The keys share each row by weight. A letter is the number pad's key, which paints its label
    // with no padding: a button's own padding left the top row's narrower keys slivers of their
    // letters.
    const auto key = [&](QHBoxLayout* row, QAbstractButton* button, const QString& name, int weight) {
        button->setObjectName(name);
        button->setFixedHeight(T::Size::touch);
        button->setMinimumWidth(0);
        // Ignored takes the label's own width out of the sum, so the weights alone split a row:
        // seven letters of 1 and a backspace of 2 make nine shares in the last one.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(button, weight);
        return button;
    };
    // Copied into the keys' connections, so it stays valid after the constructor returns.
    const auto type = [this, &entry](QChar letter) {
        entry.typeNameCharacter(letter);
        emit edited();
    };
    for (const QString& letters :
         {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(T::Space::xs);
        for (const QChar letter : letters) {
            QAbstractButton* button =
                key(row, Keypad::makeKey(QString(letter), theme.dark, this), QStringLiteral("letter_") + letter, 1);
            connect(button, &QAbstractButton::clicked, this, [type, letter] { type(letter); });
        }
        if (letters.startsWith(QLatin1Char('Z'))) {
            auto* back = new QPushButton(this);
            // Without focus of its own, a press leaves the keyboard focus where it was.
            back->setFocusPolicy(Qt::NoFocus);
            key(row, back, QStringLiteral("letter_back"), 2);
            back->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::backspace, 20, theme.dangerText)));
            // The stronger of the light reds, so that it stands apart from the letters.
            Look::toolButton(back, theme, &AppTheme::dangerSoftHover, &AppTheme::dangerText, &AppTheme::dangerBorder,
                             T::Radius::control, T::Size::touch, T::Type::bodyStrong);
            connect(back, &QPushButton::clicked, this, [this, &entry] {
                entry.deleteChar();
                emit edited();
            });
        }
        rows->addLayout(row);
    }
    auto* last = new QHBoxLayout;
    // Alone in its row, so it spans the full width whatever its weight.
    QAbstractButton* space =
        key(last, Keypad::makeKey(QStringLiteral("SPACE"), theme.dark, this), QStringLiteral("letter_space"), 6);
    connect(space, &QAbstractButton::clicked, this, [type] { type(QLatin1Char(' ')); });
    rows->addLayout(last);
}
