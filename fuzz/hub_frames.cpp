// The hub link's frame reader on arbitrary socket text: record-separated JSON frames, the first
// taken as the handshake answer, the rest handled as hub messages. A fresh link per input; the
// input is cut into two texts at its first byte's value, so that frames also span texts.
#include "services/hub_connection.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t cut = 1 + data[0] % size;
    const auto text = [&](size_t from, size_t to) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data + from), qsizetype(to - from));
    };
    HubConnection hub(QStringLiteral("http://127.0.0.1:9/hub"), {});
    hub.on(QStringLiteral("OrderUpdated"), [](const nlohmann::ordered_json& arguments) { (void)arguments.dump(); });
    hub.onTextMessage(text(1, cut));
    hub.onTextMessage(text(cut, size));
    return 0;
}
