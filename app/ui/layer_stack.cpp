#include "ui/layer_stack.h"

#include "services/rfid_nfc_service.h"
#include "shell/signal_wait.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look_ring.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

ModalDialog::ModalDialog(QWidget* parent) : QFrame(parent) { setObjectName(QStringLiteral("modalDialog")); }

ModalDialog::~ModalDialog()
{
    if (!m_done) {
        m_done = true;
        emit finished(QVariant());
    }
}

QRect ModalDialog::placement(const QSize& area) const
{
    return centredAt(area, sizeHint().expandedTo(minimumSizeHint()).boundedTo(area - QSize(32, 32)));
}

QRect ModalDialog::centredAt(const QSize& area, const QSize& size)
{
    const QSize shown = size.boundedTo(area).expandedTo(QSize(1, 1));
    return {QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown};
}

bool ModalDialog::focusNextPrevChild(bool next)
{
    QWidget* from = focusWidget();
    if (!from || !(from == this || isAncestorOf(from)))
        from = this;
    QWidget* at = from;
    // The focus chain runs through the whole window; the walk stops once round it.
    for (int steps = 0; steps < 10000; ++steps) {
        at = next ? at->nextInFocusChain() : at->previousInFocusChain();
        if (!at || at == from)
            break;
        if (isAncestorOf(at) && at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)) {
            at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true; // nothing to move to here: the focus stays
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    bool taken = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: taken = acceptByKey(); break;
    case Qt::Key_Escape: taken = rejectByKey(); break;
    default: break;
    }
    if (taken)
        event->accept();
    else
        QFrame::keyPressEvent(event);
}

bool ModalDialog::pressFocusedButton()
{
    // A checkable button is a choice, not an action: Enter on it still accepts.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (!button || !isAncestorOf(button) || !button->hasFocus() || button->isCheckable() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void ModalDialog::takeKeys(Qt::FocusReason reason)
{
    if (m_firstFocus && isAncestorOf(m_firstFocus) && m_firstFocus->isEnabled() && m_firstFocus->isVisibleTo(this)) {
        m_firstFocus->setFocus(reason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
    // A dialog that takes no keys itself hands them to its first control while the keyboard is
    // in use, so that the ring shows where they go.
    if (focusPolicy() == Qt::NoFocus && !focusProxy() && Look::keyboardInUse())
        focusNextPrevChild(true);
}

void ModalDialog::done(const QVariant& result)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(result);
}

// Dims what lies below and centres its dialog; it swallows every pointer event so the page
// below cannot be touched while a dialog is open.
class ModalBarrier : public QWidget {
public:
    ModalBarrier(QWidget* parent, ModalDialog* dialog, bool dismissible, bool aboveVeil)
        : QWidget(parent), m_dialog(dialog), m_dismissible(dismissible), m_aboveVeil(aboveVeil)
    {
        setObjectName(QStringLiteral("modalBarrier"));
        setAttribute(Qt::WA_NoMousePropagation);
        dialog->setParent(this);
        dialog->show();
    }

    ModalDialog* dialog() const { return m_dialog; }
    bool isAboveVeil() const { return m_aboveVeil; }

    void layoutDialog()
    {
        if (!m_dialog)
            return;
        m_dialog->setGeometry(m_dialog->placement(size()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::light().scrim);
    }
    void resizeEvent(QResizeEvent*) override { layoutDialog(); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_dismissible && m_dialog && !m_dialog->geometry().contains(event->position().toPoint()))
            m_dialog->done();
        event->accept();
    }

private:
    QPointer<ModalDialog> m_dialog;
    bool m_dismissible;
    bool m_aboveVeil;
};

LayerStack::LayerStack(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("layerStack"));
    // Card readers keep the keyboard only for a screen in front.
    RfidNfcService::setFrontTest(&LayerStack::isInFront);
    // The keyboard stays with the dialog on top: focus that falls behind it (a control destroyed
    // under the keyboard hands it on through the whole window) or to nothing goes back to it, and
    // with no dialog open focus that falls to nothing goes to the page. Later, as a focus change
    // may not be answered by another.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && of(now) != this)
            return;
        QMetaObject::invokeMethod(this, &LayerStack::keepFocusInFront, Qt::QueuedConnection);
    });
}

bool LayerStack::isBehindTop(const QWidget* widget) const
{
    const ModalDialog* top = topModal();
    if (!top || !widget || top == widget || top->isAncestorOf(widget))
        return false;
    if (m_page && (m_page == widget || m_page->isAncestorOf(widget)))
        return true;
    for (const auto& m : m_modals)
        if (m && m->dialog() != top && m->isAncestorOf(widget))
            return true;
    return false;
}

void LayerStack::keepFocusInFront()
{
    if (!isActiveWindow())
        return;
    QWidget* now = QApplication::focusWidget();
    ModalDialog* top = topModal();
    if (top && (!now || isBehindTop(now)))
        top->takeKeys();
    else if (!top && !now && m_page) // e.g. the screen that held it went: the new one takes it
        m_page->setFocus(Qt::OtherFocusReason);
}

bool LayerStack::isInFront(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    LayerStack* stack = widget ? of(widget) : nullptr;
    if (!stack)
        return true;
    QWidget* top = stack->topModal();
    if (!top)
        top = stack->page();
    return top && (top == widget || top->isAncestorOf(widget));
}

LayerStack* LayerStack::of(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<LayerStack*>(w))
            return stack;
    return nullptr;
}

void LayerStack::setPage(QWidget* page)
{
    if (m_page == page)
        return;
    if (m_page)
        m_page->deleteLater();
    m_page = page;
    if (page) {
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
    }
    restack();
}

QCoro::Task<QVariant> LayerStack::openModal(ModalDialog* dialog, bool dismissible, Placement placement)
{
    const QPointer<QWidget> before = QApplication::focusWidget();
    QPointer<ModalBarrier> barrier = new ModalBarrier(this, dialog, dismissible, placement == Placement::aboveVeil);
    barrier->setGeometry(rect());
    m_modals.append(barrier);
    barrier->show();
    barrier->layoutDialog();
    restack();
    // As if Tab had brought the keyboard to the dialog's first control: an entry's text is chosen,
    // so what is typed replaces it.
    dialog->takeKeys(Qt::TabFocusReason);

    // The wait is on a relay owned by the stack, so a dialog destroyed unanswered still ends it.
    auto* relay = new ModalRelay(this);
    connect(dialog, &ModalDialog::finished, relay, &ModalRelay::resolved);
    QPointer<LayerStack> self(this);
    // Never resumed once the stack, and the relay with it, has gone.
    const std::optional<QVariant> answer = co_await SignalWait(relay, &ModalRelay::resolved);
    const QVariant result = answer.value_or(QVariant());
    relay->deleteLater();
    QWidget* focused = QApplication::focusWidget();
    const bool focusLeaves = !focused || (barrier && barrier->isAncestorOf(focused));
    if (barrier) {
        barrier->hide();
        barrier->deleteLater();
    }
    if (self) {
        self->m_modals.removeAll(barrier);
        self->m_modals.removeAll(nullptr);
        // The keyboard goes back to the control it was on when the dialog opened while that
        // stands in front, else to the dialog now on top, so the next key lands where it was.
        if (focusLeaves) {
            if (before && before->isVisible() && before->isEnabled() && isInFront(before))
                before->setFocus(Qt::OtherFocusReason);
            else if (ModalDialog* top = self->topModal())
                top->takeKeys();
        }
    }
    co_return result;
}

int LayerStack::modalCount() const
{
    int count = 0;
    for (const auto& m : m_modals)
        if (m && m->dialog() && !m->dialog()->isDone())
            ++count;
    return count;
}

ModalDialog* LayerStack::topModal() const
{
    for (auto it = m_modals.crbegin(); it != m_modals.crend(); ++it)
        if (*it && (*it)->dialog() && !(*it)->dialog()->isDone())
            return (*it)->dialog();
    return nullptr;
}

void LayerStack::addNotice(QWidget* notice)
{
    notice->setParent(this);
    m_notices.append(notice);
    notice->show();
    restack();
}

void LayerStack::setVeil(QWidget* veil)
{
    m_veil = veil;
    veil->setParent(this);
    veil->setGeometry(rect());
    restack();
}

bool LayerStack::isOnVeil(const QWidget* widget) const
{
    return m_veil && widget && m_veil->isVisible() && (widget == m_veil || m_veil->isAncestorOf(widget));
}

void LayerStack::restack()
{
    m_notices.removeAll(nullptr);
    m_modals.removeAll(nullptr);
    for (const auto& m : m_modals)
        if (!m->isAboveVeil())
            m->raise();
    for (const auto& n : m_notices)
        n->raise();
    if (m_veil)
        m_veil->raise();
    for (const auto& m : m_modals)
        if (m->isAboveVeil())
            m->raise();
}

void LayerStack::resizeEvent(QResizeEvent* event)
{
    const QRect r(QPoint(0, 0), event->size());
    if (m_page)
        m_page->setGeometry(r);
    for (const auto& m : m_modals)
        if (m)
            m->setGeometry(r);
    if (m_veil)
        m_veil->setGeometry(r);
    QWidget::resizeEvent(event);
}

QSize ModalDialog::hostSize() const
{
    if (const QWidget* host = parentWidget())
        return host->size();
    if (const QWidget* window = this->window(); window && window != this)
        return window->size();
    return {1366, 768};
}
