#pragma once

#include "shell/app_frame.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

class LayerStack;
class LoadingPage;
class PosState;
class ToastLayer;

// The root view: owns the one store for the life of the process and rebuilds the frame on every
// change notification. The first page is replaced only when the rule that picks it changes, so a
// page keeps its state across rebuilds.
class MyApp : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)
public:
    // Takes ownership of the store when one is given (tests pass a prepared store).
    explicit MyApp(PosState* state = nullptr, QWidget* parent = nullptr);
    ~MyApp() override;

    PosState& state() const { return *m_state; }
    LayerStack* layers() const { return m_layers; }
    FirstPage currentPage() const { return *m_page; }
    QString title() const { return m_title; }
    QString localeName() const { return m_locale; }

private:
    // Connects the client's and the hub's failures to the reachability watch and points its
    // probe at the client's address.
    void watchReachability();
    void rebuild();
    QWidget* createPage(FirstPage page);
    // What the loading page says: what a slow load waits for, or what the last one got no answer for.
    void sayOnLoadingPage();
    // Each paid sale whose receipt did not print (the terminal stopped before its success screen),
    // with its receipt one key away.
    QCoro::Task<void> sayUnprintedSales();

    PosState* m_state;
    LayerStack* m_layers;
    ToastLayer* m_toasts;
    std::optional<FirstPage> m_page;
    QPointer<LoadingPage> m_loadingPage;
    std::optional<bool> m_dark;
    QString m_title;
    QString m_locale;
    bool m_sayingUnprinted = false;
};
