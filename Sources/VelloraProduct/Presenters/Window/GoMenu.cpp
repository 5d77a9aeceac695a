/*
 * Builds the table of Go menu entries once, on the first call, and hands out the same vector by
 * const reference, so callers share one copy.
 */
#include "VelloraProduct/Presenters/Window/GoMenu.h"

namespace vellora {

const std::vector<GoMenu::Item>& GoMenu::items() {
    static const std::vector<Item> table{
        {QStringLiteral("New Session"), QStringLiteral("capture"), QStringLiteral("1")},
        {QStringLiteral("Notes"), QStringLiteral("notes"), QStringLiteral("2")},
        {QStringLiteral("Sessions"), QStringLiteral("sessions"), QStringLiteral("3")},
        {QStringLiteral("Trash"), QStringLiteral("trash"), QStringLiteral("4")},
    };
    return table;
}

} // namespace vellora
