#pragma once

#include "models/paper_width.h"
#include "models/stored_word.h"
#include "printing/document_render_context.h"
#include "printing/raster_canvas.h"
#include "printing/receipt_data.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

// A printed page on a strip of thermal paper, as the layout designers show it beside their
// options: the very picture the printer is sent, scaled to the strip's inner width, on white
// paper with torn top and bottom edges over the designer's ground. The widget draws nothing of
// the document itself, so the strip can differ from the paper only by its scale. The scaled
// picture is made once per page (and per screen ratio), so a slider can be followed.
class PaperPreview : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaperPreview)
public:
    static constexpr int edgeHeight = 6;   // each torn edge
    static constexpr int paperMargin = 14; // blank paper above and below the print
    static constexpr int shadowRoom = 8;   // around the strip, for its shadow

    // One page: the printer's picture, the strip it is shown on and the blank paper each side of
    // the print (logical pixels), and the texts the picture holds.
    struct Page {
        QImage picture;
        int stripWidth = 360;
        int sideMargin = 18;
        CanvasTranscript transcript;
    };

    explicit PaperPreview(QWidget* parent = nullptr);

    // The page a customer receipt (isReceipt) or a kitchen ticket prints on the paper a layout
    // record names: 58 mm for 58 mm only, on a strip 290 px wide, else 80 mm on 360 px.
    static Page printedDocument(const ReceiptData& document, const StoredWord<PaperWidth>& paperWidth, bool isReceipt,
                                const DocumentRenderContext& context);

    void showPage(Page page);
    // The picture as the printer gets it, one pixel a printer dot.
    const QImage& page() const { return m_page.picture; }
    // The picture as the strip shows it at the given ratio of device pixels to logical ones.
    QImage shownPage(qreal devicePixelRatio = 1) const;
    int stripWidth() const { return m_page.stripWidth; }
    // Where the picture sits in the widget, in logical pixels.
    QRect pageRect() const;
    // The page's texts top to bottom, one entry a line; the texts of one line (a row's cells)
    // joined by tabs.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int innerWidth() const { return m_page.stripWidth - 2 * m_page.sideMargin; }

    Page m_page;
    int m_shownHeight = 0;   // of the picture on the strip, logical pixels
    mutable QImage m_scaled; // the last picture painted, at its ratio
};
