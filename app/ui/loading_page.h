#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A blank page with the brand-coloured progress ring at its centre. While a load is slow, or once
// it has stopped on what did not come, it says so under the ring and offers Retry.
class LoadingPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingPage)
public:
    explicit LoadingPage(QWidget* parent = nullptr);

    // What the page says; an empty title leaves the ring alone.
    struct Words {
        QString title;
        QString detail;
        QString hint;
        QString retry;
        bool retryEnabled = true;
        bool spinning = true; // false once nothing is under way
        bool operator==(const Words&) const = default;
    };
    void say(const Words& words);
    const Words& words() const { return m_words; }

signals:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* m_ringSpot = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_retry = nullptr;
    Words m_words;
    int m_angle = 0;
    int m_timer = 0;
};
