#pragma once

#include <QByteArrayList>
#include <QLibrary>
#include <QWidget>

class Messenger;

// The borderless window that covers the primary screen and embeds the app's root view.
class HostWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostWindow)
public:
    HostWindow(QByteArrayList arguments, QString initialRoute, Messenger* messenger);

    // Loads the app library from dataDir and embeds its view; false when either cannot be made.
    bool createWindow(const QString& dataDir);
    QString lastError() const { return m_error; }

private:
    QByteArrayList m_arguments;
    QString m_initialRoute;
    Messenger* m_messenger;
    QLibrary m_library;
    QString m_error;
};
