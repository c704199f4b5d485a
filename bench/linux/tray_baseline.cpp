// The yardstick for the Linux program's start-up, memory and idle cost: a bare Qt 6 tray
// program showing what the program shows and nothing more — a tray icon, a 100 x 65 painted
// window and a timer that refreshes both once a minute.
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

class Dial : public QWidget {
 public:
  int value = 38;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkBlue, 1));
    p.drawArc(QRectF(5, 5, 90, 110), 0, 180 * 16);
    p.setPen(QPen(Qt::black, 2));
    const double angle = 3.14159265358979 * (1.0 - value / 100.0);
    p.drawLine(QPointF(50, 60), QPointF(50 + 40 * std::cos(angle), 60 - 40 * std::sin(angle)));
    p.drawText(QRect(0, 30, 100, 20), Qt::AlignCenter, QString::number(value));
  }
};

QIcon Square(const QColor& colour) {
  QPixmap picture(16, 16);
  picture.fill(colour);
  return QIcon(picture);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  QSystemTrayIcon tray(Square(Qt::green));
  tray.setToolTip(QStringLiteral("38℃"));
  tray.show();

  Dial dial;
  dial.setWindowTitle(QStringLiteral("Tray baseline"));
  dial.setFixedSize(100, 65);
  dial.show();

  QTimer minute;
  minute.setInterval(60000);
  QObject::connect(&minute, &QTimer::timeout, [&] {
    dial.value = dial.value == 38 ? 39 : 38;
    dial.update();
    tray.setIcon(Square(dial.value == 38 ? Qt::green : Qt::cyan));
    tray.setToolTip(QString::number(dial.value) + QStringLiteral("℃"));
  });
  minute.start();
  return QApplication::exec();
}
