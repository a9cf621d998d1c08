#pragma once

#include <QByteArray>
#include <QVariant>
#include <functional>

class Messenger;
class PrinterBackend;

// The host's side of the printer channel: decodes each call, answers it through the OS layer
// and encodes exactly one reply. Every failure is an error reply with a fixed code and message;
// the handler logs nothing. Calls are answered one at a time, write included.
class PrinterChannelHandler {
public:
    // Minimises the host window; false when there is no window to minimise.
    using MinimizeWindow = std::function<bool()>;

    PrinterChannelHandler(PrinterBackend& backend, MinimizeWindow minimizeWindow);

    // Installs the handler on the printer channel of messenger.
    void registerOn(Messenger& messenger);

    // One encoded call in, one encoded reply out. An empty reply means "not implemented", which
    // is also the answer to a message that is not a method call.
    QByteArray handle(const QByteArray& message);

private:
    QByteArray print(const QVariant& arguments);
    QByteArray listPorts();

    PrinterBackend& m_backend;
    MinimizeWindow m_minimizeWindow;
};
