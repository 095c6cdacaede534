#pragma once

#include <QColor>
#include <QWidget>

namespace tarkelo {

// Shape1, the link lamp: a circle filled with its brush colour and drawn with a black pen.
class LampShape : public QWidget {
    Q_OBJECT
  public:
    explicit LampShape(QWidget* parent = nullptr);

    QColor Brush() const { return brush_; }
    void SetBrush(QColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor brush_{255, 0, 0};
};

}  // namespace tarkelo
