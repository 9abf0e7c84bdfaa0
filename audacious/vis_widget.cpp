// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/vis_widget.h"

#include <QImage>
#include <QPainter>

namespace vortiga {

VisWidget::VisWidget(VisSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  // Qt then skips erasing the background, so paintEvent() has to cover the whole widget itself,
  // which its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(64, 48);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (session_.Tick()) update();
  });
  // Whole milliseconds: 1000 * 1 / 60 gives 16, slightly faster than 60 ticks a second. A tick
  // with no new frame returns false and causes no repaint.
  timer_.start(int(1000 * kTickRate.den / kTickRate.num));
}

void VisWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const qreal scale = devicePixelRatioF();
  const QPoint at = mapToGlobal(QPoint(0, 0));
  // Qt's coordinates are logical; the log gets device pixels. At a scale of 2, a 480 x 360 widget
  // is reported as 960 x 720.
  session_.Placed(int(at.x() * scale), int(at.y() * scale), int(width() * scale), int(height() * scale));
  const FramePipeline* picture = session_.Picture();
  if (picture == nullptr || !session_.Problem().empty()) {
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromStdString(session_.Problem()));
    return;
  }
  // The words are 0x00RRGGBB; Format_RGB32 ignores the top byte.
  const QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->size.width,
                     picture->size.height, picture->size.width * 4, QImage::Format_RGB32);
  // The fit is worked out in device pixels and divided by the scale again, because the painter
  // draws in logical units. The image only borrows the pipeline's pixels, so it must not outlive
  // this paint.
  const FitRect fit = FitPicture(picture->size, {int(width() * scale), int(height() * scale)});
  painter.drawImage(QRectF(fit.x / scale, fit.y / scale, fit.width / scale, fit.height / scale), image);
}

}  // namespace vortiga
