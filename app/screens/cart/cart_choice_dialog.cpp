/*
 * Shows a modal card with a title, a message and a row of buttons, and turns the pressed button
 * into a text answer. The constructor builds the buttons from the choices and picks the default.
 * Mouse clicks and the Enter key end up in the same click handler, so a guard set for an answer is
 * honoured both ways. ask() wraps this for callers that just await the result.
 */
#include "screens/cart/cart_choice_dialog.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CartChoiceDialog::CartChoiceDialog(bool dark, const QString& title, const QString& message,
                                   const QList<Choice>& choices, QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(QStringLiteral("cartChoiceDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    setFixedWidth(440);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppTheme::Space::wide, AppTheme::Space::page, AppTheme::Space::wide,
                               AppTheme::Space::block);
    layout->setSpacing(AppTheme::Space::xl);
    auto* heading = new ElidedLabel(this);
    heading->setObjectName(QStringLiteral("cartChoiceTitle"));
    heading->setText(title);
    Look::text(heading, theme, AppTheme::Type::title, &AppTheme::title, AppTheme::Weight::bold);
    layout->addWidget(heading);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("cartChoiceMessage"));
    text->setWordWrap(true);
    Look::text(text, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyLarge);
    layout->addWidget(text);
    layout->addSpacing(AppTheme::Space::md);

    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::Space::md);
    row->addStretch();
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(Look::buttonLabel(choice.label), this);
        // A choice with an empty answer is found by button() under "cancel", not under an empty
        // text.
        button->setObjectName(choice.answer.isEmpty() ? QStringLiteral("cancel") : choice.answer);
        button->setCursor(Qt::PointingHandCursor);
        if (choice.face.isValid())
            Look::solidButton(button, choice.face, theme.onBrand, AppTheme::Size::touch, AppTheme::Type::body);
        else
            Look::button(button, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
        const QString answer = choice.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            if (answer.isEmpty()) {
                done();
                return;
            }
            // Guards are looked up at the click, so setGuard() works after the buttons are built.
            // The copy keeps the function alive while it runs, even if its entry is replaced
            // meanwhile.
            if (const auto guard = m_guards.value(answer))
                guard();
            else
                done(answer);
        });
        row->addWidget(button);
        m_buttons.append(button);
        // With the choices cancel, keep and remove the default is keep; with nothing but cancel it
        // stays null.
        if (!m_default && !answer.isEmpty())
            m_default = button;
    }
    layout->addLayout(row);
    setFirstFocus(m_default);
}

void CartChoiceDialog::setGuard(const QString& answer, std::function<void()> guard)
{
    m_guards.insert(answer, std::move(guard));
}

QPushButton* CartChoiceDialog::button(const QString& answer) const
{
    for (QPushButton* button : m_buttons)
        if (button->objectName() == answer)
            return button;
    return nullptr;
}

bool CartChoiceDialog::acceptByKey()
{
    if (pressFocusedButton())
        return true;
    // False means that no button was pressed, because the default is missing or disabled.
    if (!m_default || !m_default->isEnabled())
        return false;
    m_default->click(); // as a tap: a guard still decides
    return true;
}

bool CartChoiceDialog::rejectByKey()
{
    done();
    return true;
}

// The texts are taken by value because the coroutine can outlive the caller's strings while
// suspended. A missing layer stack gives the same empty text as Cancel, so callers can't tell the
// two apart.
QCoro::Task<QString> CartChoiceDialog::ask(QWidget* anchor, bool dark, QString title, QString message,
                                           QList<Choice> choices)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return QString();
    auto* dialog = new CartChoiceDialog(dark, title, message, choices);
    const QVariant answer = co_await stack->openModal(dialog, true);
    co_return answer.toString();
}
