#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcorotask.h>

class QKeyEvent;

// A dialog shown inside the window. It ends by calling done(); destroying it unanswered ends it
// with an invalid result, so an awaiting caller never hangs.
class ModalDialog : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalDialog)
public:
    explicit ModalDialog(QWidget* parent = nullptr);
    ~ModalDialog() override;
    void done(const QVariant& result = {});
    bool isDone() const { return m_done; }
    // Where the dialog stands in the layer of size `area`: centred at its size hint by default;
    // a side panel takes an edge instead.
    virtual QRect placement(const QSize& area) const;
    // The size of what the dialog stands over (its layer, else its window), for dialogs that
    // size themselves from the window.
    QSize hostSize() const;
    // The control that has the keyboard when the dialog opens, so the keyboard's ring shows where
    // it is; without one (or once it is gone) the dialog holds the keyboard itself.
    void setFirstFocus(QWidget* control) { m_firstFocus = control; }
    QWidget* firstFocus() const { return m_firstFocus; }
    // Gives the keyboard to the first control, else to the dialog (or, while the keyboard is in
    // use, to its first stop of Tab when the dialog takes no keys itself): on opening, and when the
    // control that had it went while the dialog is on top (a row voided, a list refreshed), so the
    // ring shows again without a Tab.
    void takeKeys(Qt::FocusReason reason = Qt::OtherFocusReason);

signals:
    void finished(const QVariant& result);

protected:
    // A dialog of `size` centred in `area` and kept inside it. The default placement leaves a
    // margin round a dialog; one whose size is a share of the window already keeps its own.
    static QRect centredAt(const QSize& area, const QSize& size);
    // Tab and Backtab go round the dialog's own controls: the screen behind it is out of reach.
    bool focusNextPrevChild(bool next) override;
    // The keyboard's answers, for every dialog alike: Enter accepts, Esc rejects. A dialog says
    // what accepting and rejecting are; false leaves the key unanswered.
    void keyPressEvent(QKeyEvent* event) override;
    virtual bool acceptByKey() { return false; }
    virtual bool rejectByKey() { return false; }
    // For acceptByKey: presses the dialog's action button that has the keyboard, so Enter on
    // Cancel cancels; false when none has it. Only a dialog that asks: in another, Enter may
    // have moved the focus (a disabled field hands it on) before the key reaches the dialog.
    bool pressFocusedButton();

private:
    bool m_done = false;
    QPointer<QWidget> m_firstFocus;
};

class ModalBarrier;

class ModalRelay : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalRelay)
public:
    using QObject::QObject;
signals:
    void resolved(const QVariant& result);
};

// The window's layers, bottom to top: the page, modal dialogs (newest on top), notices, and the
// offline veil. Everything is a child widget of this one surface, so a grab shows it all.
class LayerStack : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LayerStack)
public:
    explicit LayerStack(QWidget* parent = nullptr);

    static LayerStack* of(const QWidget* widget);

    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

    // Where a dialog stands: with the other dialogs below notices and the offline veil, or above
    // the veil (the configuration reached by the hold must work while the terminal is offline).
    enum class Placement { belowVeil, aboveVeil };

    // Shows the dialog above the page and every earlier dialog and completes with its result.
    // A tap on the dimmed barrier ends it with an invalid result when dismissible.
    QCoro::Task<QVariant> openModal(ModalDialog* dialog, bool dismissible = false,
                                    Placement placement = Placement::belowVeil);
    int modalCount() const;
    ModalDialog* topModal() const;
    // Whether `object` (a widget) lies on the top-most layer of its window: the newest open
    // dialog, else the page. Outside any layer stack it counts as in front.
    static bool isInFront(const QObject* object);

    void addNotice(QWidget* notice);
    void setVeil(QWidget* veil);
    QWidget* veil() const { return m_veil; }
    // Whether the veil is up and `widget` is it or lies on it.
    bool isOnVeil(const QWidget* widget) const;

    // Keeps every layer in its place after a child was added or raised.
    void restack();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether `widget` lies on the page or a dialog under the top one.
    bool isBehindTop(const QWidget* widget) const;
    void keepFocusInFront();

    QPointer<QWidget> m_page;
    QList<QPointer<ModalBarrier>> m_modals;
    QList<QPointer<QWidget>> m_notices;
    QPointer<QWidget> m_veil;
};
