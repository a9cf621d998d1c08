#include "screens/checkout/checkout_letter_keyboard.h"

#include "state/checkout/checkout_entry.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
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
    const auto key = [&](QHBoxLayout* row, const QString& label, const QString& name, int weight) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumHeight(T::Size::touch);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        Look::button(button, theme, Look::Button::secondary, T::Size::touch, T::Type::bodyStrong);
        row->addWidget(button, weight);
        return button;
    };
    const auto type = [this, &entry](QChar letter) {
        entry.typeNameCharacter(letter);
        emit edited();
    };
    for (const QString& letters :
         {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(T::Space::xs);
        for (const QChar letter : letters) {
            auto* button = key(row, QString(letter), QStringLiteral("letter_") + letter, 1);
            connect(button, &QPushButton::clicked, this, [type, letter] { type(letter); });
        }
        if (letters.startsWith(QLatin1Char('Z'))) {
            auto* back = key(row, QString(), QStringLiteral("letter_back"), 2);
            back->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::backspace, 20, theme.dangerText)));
            Look::toolButton(back, theme, &AppTheme::dangerSoft, &AppTheme::dangerText, &AppTheme::dangerBorder,
                             T::Radius::control, T::Size::touch, T::Type::bodyStrong);
            connect(back, &QPushButton::clicked, this, [this, &entry] {
                entry.deleteChar();
                emit edited();
            });
        }
        rows->addLayout(row);
    }
    auto* last = new QHBoxLayout;
    auto* space = key(last, QStringLiteral("SPACE"), QStringLiteral("letter_space"), 6);
    connect(space, &QPushButton::clicked, this, [type] { type(QLatin1Char(' ')); });
    rows->addLayout(last);
}
