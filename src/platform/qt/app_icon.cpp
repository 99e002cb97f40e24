#include "app_icon.h"

#include "platform/qt/render_svg.h"

#include <QPixmap>

namespace kestrelbay {

QIcon applicationIcon() {
    QSvgRenderer renderer(QStringLiteral(":/kestrelbay/kestrelbay.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(renderSvg(renderer, size)));
    return icon;
}

} // namespace kestrelbay
