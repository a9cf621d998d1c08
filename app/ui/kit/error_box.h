#pragma once

#include <QFrame>

class QLabel;
struct AppTheme;

// The red box under a form: an error sign and the message. Hidden while the message is empty,
// unless it keeps its room (`reserveLines`), so that what lies below never moves under a finger.
class ErrorBox : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorBox)
public:
    explicit ErrorBox(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    void applyTheme(const AppTheme& theme);
    // Keeps the height of `lines` lines of text whether a message shows or not; 0 lets the box
    // come and go.
    void reserveLines(int lines);
    QLabel* label() const { return m_text; }

private:
    void updateReservedHeight();

    QLabel* m_icon;
    QLabel* m_text;
    int m_reservedLines = 0;
};
