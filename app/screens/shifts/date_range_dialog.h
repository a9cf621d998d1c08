#pragma once

#include "ui/layer_stack.h"

#include <QDate>
#include <optional>
#include <utility>

class QCalendarWidget;
class QLabel;

// Picks a range of days on one calendar: the first tap sets the start, the second the end (the
// two swap when the end comes first). Apply answers the pair; Cancel or a tap outside, none.
class DateRangeDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateRangeDialog)
public:
    using Range = std::pair<QDate, QDate>;
    DateRangeDialog(bool dark, Range initial, QDate first, QDate last, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<Range>> pick(QWidget* anchor, bool dark, Range initial, QDate first, QDate last);

private:
    void choose(QDate day);
    void showRange();

    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_summary = nullptr;
    Range m_range;
    bool m_awaitingEnd = false;
    bool m_dark = false;
};
