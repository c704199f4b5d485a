// Shared set-up of the Qt backend tests: the real widget set and desktop, an application
// object, and helpers that act as the user on windows that run their own event loop.
#pragma once

#include <gtest/gtest.h>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/system_services.h"
#include "ui/qt/qt_widgetset.h"
#include "vcl/Forms.h"
#include "vcl/desktop.h"

namespace qt_test {

/// The offscreen platform says so on every raise() and popup; nothing to learn from it.
inline void QuietOffscreenNotices() {
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support")))
          return;
        if (previous != nullptr)
          previous(type, context, message);
      });
}

class QtBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    QuietOffscreenNotices();
    services_.emplace(nullptr);
    qt_ = platform::qt::QtWidgetSet::From(services_->widget_set());
    app_ = std::make_unique<TApplication>();
    app_->SetTitle("Varnok");
  }
  void TearDown() override {
    app_.reset();
    // Peers hand their widgets to the event loop for deletion; let them go between tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    services_.reset();
  }

  /// A form owned by the application with its native window, client area w × h.
  TForm* NewForm(int w = 100, int h = 65) {
    auto* form = new TForm(app_.get());
    form->SetCaption("Varnok");
    form->SetClientWidth(w);
    form->SetClientHeight(h);
    form->Handle();
    return form;
  }
  QWidget* WidgetOf(TWinControl& c) { return qt_->FindWidget(c.Handle()); }
  template <class W>
  W* WidgetOf(TWinControl& c) {
    return dynamic_cast<W*>(WidgetOf(c));
  }

  std::optional<platform::SystemServices> services_;
  platform::qt::QtWidgetSet* qt_ = nullptr;
  std::unique_ptr<TApplication> app_;
};

/// Records and dismisses (with its OK button) every message box that comes up while it lives.
class BoxCloser {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
  };
  BoxCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible())
        return;
      boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        box->reject();
      }
    });
    timer_.start();
  }
  std::vector<Box> boxes;

 private:
  QTimer timer_;
};

/// Runs `act` once, from the event loop, as soon as `ready` holds (checked every few ms).
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> act)
      : ready_(std::move(ready)), act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!ready_())
        return;
      timer_.stop();
      act_();
    });
    timer_.start();
  }

 private:
  std::function<bool()> ready_;
  std::function<void()> act_;
  QTimer timer_;
};

}  // namespace qt_test
