#pragma once

#include <QWidget>
#include <qcorotask.h>

class ConnectivityService;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct AppTheme;

// The veil over every page and dialog while the back office cannot be reached. It takes every
// pointer event so nothing beneath reacts, but leaves the keyboard focus where it is, so the
// scanner input beneath keeps working. The screens beneath stay alive.
class ConnectivityBlockerWrapper : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityBlockerWrapper)
public:
    explicit ConnectivityBlockerWrapper(ConnectivityService* service, QWidget* parent = nullptr);

    bool isRetrying() const { return m_isRetrying; }
    QCoro::Task<void> handleRetry();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTexts(QVBoxLayout* layout, const AppTheme& theme);
    void buildHint(QVBoxLayout* layout, const AppTheme& theme);
    void buildRetry(QVBoxLayout* layout, const AppTheme& theme);
    void rebuild();
    void retranslate();

    ConnectivityService* m_service;
    bool m_isRetrying = false;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_retry = nullptr;
    int m_spin = 0;
    int m_spinTimer = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
};
