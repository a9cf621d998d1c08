#pragma once

#include "ui/layer_stack.h"

#include <QPointer>
#include <QString>

class AdminTopBar;
class PosState;
class QScrollArea;
class QVBoxLayout;
struct AppTheme;

// A full-window administration screen: the brand top bar and one scrolling column of a readable
// width, drawn anew by rebuild() (which keeps the scroll position). Only a change of language or
// theme redraws it from the store, so a field is never taken from under the finger.
class AdminPage : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminPage)
public:
    // `name` prefixes the object names: <name>Screen, <name>Scroll, <name>Body, <name>Back.
    AdminPage(PosState& state, const QString& name, const QString& titleKey, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

protected:
    // Esc goes back, as the bar's back button does.
    bool rejectByKey() override;
    void rebuild();
    // Fills the column of the new body.
    virtual void fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme) = 0;
    // After the theme or language changed, for the screen's own parts of the bar.
    virtual void restyled(const AppTheme&) { }

    AdminTopBar* bar() const { return m_bar; }
    QScrollArea* scroll() const { return m_scroll; }

    PosState& m_state;

private:
    QString m_name;
    QString m_titleKey;
    QString m_drawnLanguage;
    int m_drawnDark = -1;
    AdminTopBar* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_body;
};
