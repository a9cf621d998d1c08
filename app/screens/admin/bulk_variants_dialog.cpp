/*
 * Asks for several size names in one text box and returns them as a list. ask opens the dialog on
 * the anchor's layer stack and waits; the buttons end it through done, where submit passes the
 * parsed names and cancel and close pass nothing. An answer without a list comes back to the
 * caller as an empty one.
 */
#include "screens/admin/bulk_variants_dialog.h"

#include "l10n/app_localizations.h"
#include "state/catalogue/item_editor_state.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using T = AppTheme;

BulkVariantsDialog::BulkVariantsDialog(bool dark, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("bulkVariantsDialog"));
    // Qt does not paint a style sheet background on a custom QWidget subclass without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(dark);
    Look::dialogCard(this, theme);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    layout->addLayout(DialogTitleRow::create(
        this, ::tr(QStringLiteral("add_bulk_variants")), QStringLiteral("bulkVariantsClose"), theme, T::Type::heading,
        [this] { done(); }, T::Size::touch));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("bulkVariantsText"));
    m_text->setPlaceholderText(QStringLiteral("Small, Medium, Large\nor each size on a new line"));
    Look::lineEdit(m_text, theme, T::Type::body, 0);
    // Measured after the box is styled, so the height follows the font in use: four lines plus
    // padding. Longer input scrolls.
    const int lineHeight = QFontMetrics(m_text->font()).lineSpacing();
    m_text->setFixedHeight(4 * lineHeight + 2 * T::Space::xl + T::Space::md);
    layout->addWidget(m_text);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(T::Space::xl);
    foot->addStretch(1);
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("bulkVariantsCancel"));
    Look::button(cancel, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    foot->addWidget(cancel);
    auto* submit = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("submit"))), this);
    submit->setObjectName(QStringLiteral("bulkVariantsSubmit"));
    Look::button(submit, theme, Look::Button::primary, T::Size::touch, T::Type::body);
    // The text is read and parsed at the click, so the answer holds what the box shows at that
    // moment.
    connect(submit, &QPushButton::clicked, this,
            [this] { done(ItemEditorState::parseBulkVariantNames(m_text->toPlainText())); });
    foot->addWidget(submit);
    layout->addLayout(foot);
    m_text->setFocus();
}

// The width is fixed while the height follows the content; totalSizeHint already includes the
// layout's margins.
QSize BulkVariantsDialog::sizeHint() const { return {440, layout()->totalSizeHint().height()}; }

QCoro::Task<QStringList> BulkVariantsDialog::ask(QWidget* anchor, bool dark)
{
    LayerStack* stack = LayerStack::of(anchor);
    // Checked before the dialog is created, so nothing is left to free. The caller gets the same
    // empty list as for a cancel.
    if (!stack)
        co_return QStringList();
    const QVariant answer = co_await stack->openModal(new BulkVariantsDialog(dark), true);
    co_return answer.toStringList();
}
