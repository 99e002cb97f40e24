#include "kwin_report.h"

#include <QMetaType>

#include <cmath>
#include <limits>

namespace kestrelbay {
namespace {

// KWin passes JavaScript numbers on as whatever D-Bus type they converted
// to; a pid is a whole number that fits in 32 bits or it is not one.
std::optional<std::uint32_t> pidFrom(const QVariant& value) {
    bool ok = false;
    double number = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double:
        number = value.toDouble(&ok);
        break;
    default:
        return std::nullopt;
    }
    if (!ok || !std::isfinite(number) || number < 0 || number > std::numeric_limits<std::uint32_t>::max() ||
        number != std::floor(number))
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

} // namespace

std::optional<KWinWindow> kwinWindowFrom(const QList<QVariant>& arguments) {
    if (arguments.size() != 6 || arguments[5].metaType().id() != QMetaType::Bool)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (arguments[i].metaType().id() != QMetaType::QString)
            return std::nullopt;
    const std::optional<std::uint32_t> pid = pidFrom(arguments[4]);
    if (!pid)
        return std::nullopt;
    // D-Bus strings are valid UTF-8; the naming still cleans and caps them.
    return KWinWindow{arguments[0].toString().toStdString(),
                      arguments[1].toString().toStdString(),
                      arguments[2].toString().toStdString(),
                      arguments[3].toString().toStdString(),
                      *pid,
                      arguments[5].toBool()};
}

} // namespace kestrelbay
