#include "screens/checkout/checkout_letter_keyboard.h"

#include "state/checkout/checkout_entry.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/keypad.h"

#include <QAbstractButton>
#include <QGridLayout>

namespace {
// The rows stagger by half a key, as on a keyboard: each key spans two of the grid's columns, so
// every letter is as wide as the others, the ten of the top row too.
constexpr int halfKeys = 20;
} // namespace

CheckoutLetterKeyboard::CheckoutLetterKeyboard(CheckoutEntry& entry, const AppTheme& theme, QWidget* parent)
    : QWidget(parent)
{
    using T = AppTheme;
    setObjectName(QStringLiteral("letterKeyboard"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(T::Space::xs);
    grid->setVerticalSpacing(T::Space::sm);
    for (int column = 0; column < halfKeys; ++column)
        grid->setColumnStretch(column, 1);
    const auto key = [&](const QString& label, const QString& name, int row, int column, int span) {
        QAbstractButton* button = Keypad::makeKey(label, theme.dark, this);
        button->setObjectName(name);
        grid->addWidget(button, row, column, 1, span);
        return button;
    };
    const auto type = [this, &entry](QChar letter) {
        entry.typeNameCharacter(letter);
        emit edited();
    };
    const QString rows[] = {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < rows[row].size(); ++i) {
            const QChar letter = rows[row][i];
            QAbstractButton* button = key(QString(letter), QStringLiteral("letter_") + letter, row, row + 2 * i, 2);
            connect(button, &QAbstractButton::clicked, this, [type, letter] { type(letter); });
        }
    // Backspace fills the last row's end, two keys wide.
    QAbstractButton* back = key(QString(), QStringLiteral("letter_back"), 2, 2 + 2 * 7, halfKeys - 2 - 2 * 7);
    connect(back, &QAbstractButton::clicked, this, [this, &entry] {
        entry.deleteChar();
        emit edited();
    });
    QAbstractButton* space = key(QStringLiteral("SPACE"), QStringLiteral("letter_space"), 3, 0, halfKeys);
    connect(space, &QAbstractButton::clicked, this, [type] { type(QLatin1Char(' ')); });
}
