#pragma once

#include "shell/toast_service.h"
#include "ui/kit/app_theme.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class LayerStack;
class QLabel;
class QPropertyAnimation;
class QToolButton;
class QGraphicsOpacityEffect;

// One notice on screen: icon, message and a close mark. Only the close mark reacts to taps.
class ToastWidget : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastWidget)
public:
    static constexpr int width = AppTheme::Size::notice;
    ToastWidget(const Toast& toast, QWidget* parent);
    int toastId() const { return m_id; }
    static QColor accentFor(ToastType type);
    // The notice goes: Tab passes it by from now, and a keyboard on its close mark goes on to
    // the next stop rather than vanish with it.
    void letKeyboardGo();

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_id;
    ToastType m_type;
    QToolButton* m_close = nullptr;
};

// Draws ToastService's notices in the window's notice layer: slides each in at the top right,
// glides notices to their slots as the stack changes, and lets them leave.
class ToastLayer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastLayer)
public:
    explicit ToastLayer(LayerStack* stack);
    // Where the notice in `slot` stands once the ones above it are in place.
    QPoint slotPosition(int slot) const;
    // The top of the first slot: 20 px below the window's top.
    static int top();
    // Marks a strip of buttons on a page (a panel's header, a tool row) that notices must not
    // cover: where it lies under the notices' column, a notice that would cover it stands below
    // it. Of a list, the row at its top is kept clear.
    static void keepClear(QWidget* strip);
    // The top of the first notice on the current page.
    int firstTop() const;
    ToastWidget* widgetFor(int id) const { return m_widgets.value(id); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAdded(const Toast& toast);
    void onLeaving(int id);
    void onRemoved(int id);
    void placeAll(bool animate);
    // What the current page keeps clear under the notices' column, top first, in this layer's
    // coordinates.
    QList<QRect> keptClear() const;

    LayerStack* m_stack;
    QHash<int, QPointer<ToastWidget>> m_widgets;
};
