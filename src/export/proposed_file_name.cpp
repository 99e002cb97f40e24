#include "proposed_file_name.h"

namespace kestrelbay {

QString proposedFileName(const DateFormatting& dates, double now) {
    // A "/" would read as a folder; every other character of the locale's
    // date (dots, blanks) is fine in a file name and stays.
    QString date = QString::fromStdString(dates.create(DateStyle::Short, DateStyle::None)->format(now));
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("Kestrelbay-Events-") + date + QStringLiteral(".csv");
}

} // namespace kestrelbay
