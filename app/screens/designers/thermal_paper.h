#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>

class PosState;
class QPainter;

// The picture of a strip of thermal paper that the layout designers show beside their options:
// what one preview reads of the store, the placed blocks its layout yields, and the painters
// that draw them. A layout is a plain list of blocks computed from the record and these facts,
// so what the preview shows can be checked without painting it.

// What a preview shows of the store besides its record, read once per rebuild.
struct ThermalFacts {
    QString storeName;
    QString storeAddress;
    QString storePhone;
    bool hasLogo = false;
    QString cashierId;
    QDateTime time; // the moment of the rebuild, as the machine's clock stands

    static ThermalFacts of(const PosState& state);
};

// One thing drawn on the paper, in strip coordinates (the top left of the top torn edge is 0, 0).
struct ThermalBlock {
    enum class Kind {
        text,
        logo,       // the grey placeholder circle with a shop front
        rule,       // a receipt divider; style "solid", "dashed" or dotted for any other
        ticketRule, // a kitchen divider, fitted to its width; same styles
        headerBar,  // the receipt's column heading bar; style as the record's headerBarStyle
        paymentBox, // style as the record's paymentBoxStyle
    };
    enum class Tone { ink, grey, white };

    Kind kind = Kind::text;
    QRectF rect{};
    QString text{};
    QString style{};
    double fontSize = 0;
    int weight = 400; // QFont::Weight
    Qt::Alignment alignment = Qt::AlignLeft;
    double letterSpacing = 0;
    double lineHeight = 0; // a multiple of the font size; 0 keeps the font's own
    bool italic = false;
    bool defaultFamily = false; // the application's font rather than the paper's
    Tone tone = Tone::ink;
    double radius = 0;

    bool operator==(const ThermalBlock&) const = default;

    static ThermalBlock textOf(const QString& body, double size, int weight = 400,
                               Qt::Alignment alignment = Qt::AlignLeft, Tone tone = Tone::ink);
};

// How the two torn edges are traced; the receipt and the kitchen ticket differ slightly.
enum class TornEdgeTrace { receipt, ticket };

// A whole preview: the strip's width, its height with both torn edges, and what it carries.
struct ThermalLayout {
    int width = 0;
    double height = 0;
    TornEdgeTrace trace = TornEdgeTrace::receipt;
    QList<ThermalBlock> blocks;

    bool operator==(const ThermalLayout&) const = default;
};

namespace ThermalPaper {
constexpr double edgeHeight = 6;
constexpr double topMargin = 14;
constexpr double cornerRadius = 4;
constexpr double shadowRoom = 8; // around the strip inside the widget, for its shadow

bool isNarrow(const QString& paperWidth);     // "58mm" only
int stripWidth(const QString& paperWidth);    // 290 or 360
double sideMargin(const QString& paperWidth); // 12 or 18

// Paints the strip (shadow, white body, torn edges) and its blocks with the strip's top left at
// `origin`.
void paint(QPainter& painter, const ThermalLayout& layout, QPointF origin);

// The colours of paper and print; fixed, since the paper looks the same in both themes.
QColor ink();
QColor grey();
} // namespace ThermalPaper

// Lays blocks out from the top of the strip's content down, the way a column of widgets would.
class ThermalSheet {
public:
    ThermalSheet(const QString& paperWidth, TornEdgeTrace trace);

    bool narrow() const { return m_narrow; }
    double left() const { return m_left; }
    double innerWidth() const { return m_innerWidth; }
    double y() const { return m_y; }

    void gap(double height) { m_y += height; }
    // A text over the inner width less `indent` on the left (its alignment decides where it sits).
    void line(ThermalBlock text, double indent = 0);
    // Texts at the left and right ends of one row, vertically centred in it.
    void ends(ThermalBlock left, ThermalBlock right, double x, double width);
    // Texts sharing a width by flex factors, vertically centred in the row; returns its height.
    double columns(QList<ThermalBlock> cells, const QList<int>& flex, double x, double width);
    // The store's logo placeholder (when asked and the store has a logo) and its name (or the
    // sample name), each with its gap below; both variants open the same way.
    void storeLogoAndName(bool showLogo, bool showName, const ThermalFacts& facts);
    // A centred, spaced-out title line.
    void title(const QString& text);
    // Adds a block as it stands and moves below it.
    void place(ThermalBlock block);
    // Adds a block without moving.
    void add(ThermalBlock block) { m_layout.blocks.append(std::move(block)); }
    // Where the next block goes in the list, and a block put there later: a box drawn under
    // texts whose height it takes from them.
    qsizetype mark() const { return m_layout.blocks.size(); }
    void insert(qsizetype at, ThermalBlock block) { m_layout.blocks.insert(at, std::move(block)); }

    ThermalLayout finish();

    // A text block's height when it wraps in `width`, and its width on one line.
    static double textHeight(const ThermalBlock& text, double width);
    static double naturalWidth(const ThermalBlock& text);

private:
    bool m_narrow;
    double m_left;
    double m_innerWidth;
    double m_y;
    ThermalLayout m_layout;
};

// The torn top or bottom of the paper: a row of white teeth 8 px wide and 4 px deep.
class TornEdgePainter {
public:
    TornEdgePainter(bool top, TornEdgeTrace trace) : m_top(top), m_trace(trace) { }
    // The polygon, point by point, for a band of `width` and `height`.
    static QPolygonF polygon(bool top, TornEdgeTrace trace, double width, double height = ThermalPaper::edgeHeight);
    void paint(QPainter& painter, const QRectF& band) const;

private:
    bool m_top;
    TornEdgeTrace m_trace;
};

// Grey dashes 6 px long every 10 px, along the band's top.
class DashedLinePainter {
public:
    void paint(QPainter& painter, const QRectF& band) const;
};

// Grey dots of radius 1 every 6 px from x = 2, one pixel below the band's top.
class DottedLinePainter {
public:
    void paint(QPainter& painter, const QRectF& band) const;
};

// The widget both previews are: transparent, with the strip centred at its top inside room for
// the shadow, as tall as the strip.
class ThermalStripView : public QWidget {
    Q_OBJECT
public:
    explicit ThermalStripView(const PosState& state, QWidget* parent = nullptr);

    // What the strip shows now.
    const ThermalLayout& layout() const { return m_layout; }
    // The strip's width in logical pixels: 290 for "58mm", 360 for any other paper width.
    static int stripWidth(const QString& paperWidth) { return ThermalPaper::stripWidth(paperWidth); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // What the store says now, for a rebuild.
    ThermalFacts facts() const { return ThermalFacts::of(m_state); }
    void display(ThermalLayout layout);
    void paintEvent(QPaintEvent* event) override;

private:
    const PosState& m_state;
    ThermalLayout m_layout;
};
