#pragma once

#include "printing/sales_history_report_template_config.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class PosState;

// The sample sales-history report of the designer: a white strip of paper 380 px wide in a
// monospace face, laid out by a layout record with fixed sample figures. The strip keeps its
// width whatever paper the record names; only the store's texts and the cashier come from the
// store.
class SalesHistoryDesignerPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 380;

    // What the sample takes from the store.
    struct Store {
        QString name;
        QString address;
        QString phone;
        QString cashier; // the signed-in user's full name
        static Store of(const PosState& state);
    };

    struct Line {
        enum class Kind { centre, heading, row, separator };
        Kind kind = Kind::row;
        QStringList cells; // one for centre and heading lines, four for a row
        bool bold = false;
    };

    explicit SalesHistoryDesignerPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const SalesHistoryReportTemplateConfig& config);
    // The sample, top to bottom, for `config` and `store`.
    static QList<Line> linesFor(const SalesHistoryReportTemplateConfig& config, const Store& store);
    const QList<Line>& lines() const { return m_lines; }
    // Each line as it reads: the cells of a row joined by a tab.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight(const Line& line) const;

    const PosState& m_state;
    SalesHistoryReportTemplateConfig m_config;
    QList<Line> m_lines;
};
