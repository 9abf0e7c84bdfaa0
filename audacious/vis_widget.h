// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the visualization's Qt widget, docked by Audacious's Qt
// interface. A timer at kTickRate ticks the session; each new frame is
// painted scaled into the widget with its aspect ratio kept, centred on
// black. With a problem (no module, no tap) the widget says it instead.
#pragma once

#include <QTimer>
#include <QWidget>

#include "audacious/picture_fit.h"
#include "audacious/vis_session.h"

namespace vortiga {

class VisWidget : public QWidget {
 public:
  explicit VisWidget(VisSession& session, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {480, 360}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VisSession& session_;
  QTimer timer_;
};

}  // namespace vortiga
