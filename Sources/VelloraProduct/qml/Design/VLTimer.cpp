/*
 * Cuts one leading zero from five-character times: "00:07" becomes "0:07", "12:34" stays.
 */
#include "VelloraProduct/qml/Design/VLTimer.h"

namespace vellora {

QString VLTimer::display(const QString& text) {
    if (text.size() == 5 && text.at(0) == QLatin1Char('0') && text.at(1).isNumber() && text.at(2) == QLatin1Char(':'))
        return text.mid(1);
    return text;
}

} // namespace vellora
