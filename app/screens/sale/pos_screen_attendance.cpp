// The attendance station in place of the selling layout, for stores that only clock staff.
#include "screens/sale/pos_screen.h"

#include "screens/membership/attendance_scanner_screen.h"
#include "screens/sale/sale_app_bar.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QWidget>

void PosScreen::applyAttendanceMode()
{
    const bool attendance =
        m_route == Route::sale && m_state.settings().businessType == BusinessType::attendanceTracker;
    m_appBar->setAttendance(attendance);
    if (!attendance) {
        // The station listens to the card reader for as long as it exists: it goes with its mode.
        delete m_attendance;
        m_attendance = nullptr;
        return;
    }
    if (!m_attendance) {
        m_attendance = new AttendanceScannerScreen(m_state, m_wide, m_body);
        m_attendance->show();
    }
    m_attendance->setWide(m_wide);
    m_attendance->raise();
}
