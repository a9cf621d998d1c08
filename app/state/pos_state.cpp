#include "state/pos_state.h"

PosState::PosState(QObject* parent) : QObject(parent) {}

void PosState::toggleTheme()
{
    isDarkMode = !isDarkMode;
    notify();
}

void PosState::setLanguage(const QString& code)
{
    selectedLanguage = code;
    notify();
}
