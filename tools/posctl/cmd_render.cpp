/*
 * Renders a JSON document as a receipt or kitchen ticket, once as printer bytes and once as a
 * picture, and writes them to OUT.bin and OUT.png. runRender checks the options, fills one context
 * with language, money format and layout, and hands that same context to both renderings. Wrong
 * usage or an unknown layout ends with 2, while failures in reading, rendering or writing end with
 * 1.
 */
#include "posctl_command.h"
#include "printing/document_renderer.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace {
bool writeFile(const QString& path, const QByteArray& bytes, QTextStream& err)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an existing file at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "posctl render: cannot write " << path << "\n";
        return false;
    }
    return true;
}

int runRender(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    const QString kind = takeOption(args, QStringLiteral("--kind"), QStringLiteral("receipt"));
    const QString layout = takeOption(args, QStringLiteral("--layout"), QStringLiteral("photo_style"));
    const QString width = takeOption(args, QStringLiteral("--width"), QStringLiteral("576"));
    const QString base = takeOption(args, QStringLiteral("--base"), QStringLiteral("USD"));
    const QString rate = takeOption(args, QStringLiteral("--rate"), QStringLiteral("4000"));
    const QString language = takeOption(args, QStringLiteral("--language"), QStringLiteral("km"));
    // Order-pass tickets link to this address; the document itself picks its layout.
    const QString webOrderBase = takeOption(args, QStringLiteral("--web-order-base"), QString());
    if (args.size() != 2 || (kind != QLatin1String("receipt") && kind != QLatin1String("kitchen"))
        || (width != QLatin1String("384") && width != QLatin1String("576"))) {
        err << "usage: posctl render --kind receipt|kitchen --layout PRESET --width 384|576 DATA.json OUT\n";
        return 2;
    }

    DocumentRenderContext context;
    context.language = language;
    context.money = MoneyFormat::standard(baseCurrencyOf(base), rate.toDouble());
    context.webOrderBaseUrl = webOrderBase;
    const bool isReceipt = kind == QLatin1String("receipt");
    // The same --layout name is looked up among the presets of the chosen kind, and an unknown one
    // ends the command before the data file is opened.
    if (isReceipt) {
        const auto record = ReceiptTemplateConfig::preset(layout);
        if (!record) {
            err << "posctl render: no receipt layout named " << layout << "\n";
            return 2;
        }
        context.receiptTemplate = *record;
    } else {
        const auto record = KitchenOrderTemplateConfig::preset(layout);
        if (!record) {
            err << "posctl render: no kitchen layout named " << layout << "\n";
            return 2;
        }
        context.kitchenTemplate = *record;
    }

    QFile data(args.at(0));
    if (!data.open(QIODevice::ReadOnly)) {
        err << "posctl render: cannot read " << args.at(0) << "\n";
        return 1;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value. The check below also
    // refuses valid JSON that is not an object, such as an array.
    const ReceiptData document = ReceiptData::parse(data.readAll().toStdString(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        err << "posctl render: " << args.at(0) << " is not a JSON object\n";
        return 1;
    }

    // The width was limited to two texts above, so 384 means 58 mm and the remaining 576 does not.
    const bool is58mm = width == QLatin1String("384");
    const QString outBase = args.at(1);
    try {
        // Both renderings finish before a file is written, so an exception from either leaves no
        // output behind.
        const QByteArray bytes = DocumentRenderer::generateReceiptBytes(document, is58mm, isReceipt, context);
        const QImage picture = DocumentRenderer::renderImage(document, is58mm, isReceipt, context);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        // The files are committed one after the other: if the PNG fails, the new .bin stays.
        if (!writeFile(outBase + QStringLiteral(".bin"), bytes, err)
            || !writeFile(outBase + QStringLiteral(".png"), png, err))
            return 1;
        out << outBase << ".bin: " << bytes.size() << " bytes; " << outBase << ".png: " << picture.width() << "x"
            << picture.height() << "\n";
    } catch (const std::exception& e) {
        err << "posctl render: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

PosctlRegistry::Add
    reg({"render",
         "--kind receipt|kitchen --layout PRESET --width 384|576 [--base USD|KHR] [--rate N] "
         "[--language km|en|zh] [--web-order-base URL] DATA.json OUT  write OUT.bin (printer bytes) and OUT.png",
         runRender});
} // namespace
