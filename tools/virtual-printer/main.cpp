/*
 * Starts the printer from the command line: it reads the port and folder, hands them to a
 * PrinterServer and then runs the event loop, which delivers the connections and their data. Exit
 * code 2 means a bad port, 1 a failed listen.
 */
#include "printer_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Text in jobs is drawn with QPainter, which needs a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A network receipt printer on 127.0.0.1 that writes each job "
                                                    "as a PNG and a JSON summary."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port (0 picks a free one)."), QStringLiteral("N"),
                      QStringLiteral("9100")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for job-NNNN.png and job-NNNN.json."),
                      QStringLiteral("DIR"), QStringLiteral("prints")});
    parser.process(app);

    QTextStream out(stdout);
    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    // The range check must precede the quint16 cast below: 65536 would wrap to 0, which asks for
    // any free port.
    if (!ok || port > 65535) {
        out << "virtual-printer: bad port " << parser.value(QStringLiteral("port")) << "\n";
        return 2;
    }
    PrinterServer server(parser.value(QStringLiteral("out")));
    if (!server.listen(quint16(port))) {
        out << "virtual-printer: cannot listen on 127.0.0.1:" << port << ": " << server.errorString() << "\n";
        return 1;
    }
    out << "listening on 127.0.0.1:" << server.port() << "\n";
    // exec() blocks, so without the flush a program waiting for this line through a pipe might not
    // see the chosen port.
    out.flush();
    return app.exec();
}
