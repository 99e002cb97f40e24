#pragma once

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace kestrelbay {

// The SVG drawn antialiased into a size × size image with a transparent
// ground. Inline and free of widgets, so the build-time icon tool uses it too.
inline QImage renderSvg(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace kestrelbay
